#include <cstdio>
#include <stdio_ext.h>

#include "driver/run.h"

int main(int argc, char** argv) {
    __fsetlocking(stdout, FSETLOCKING_BYCALLER); // one thread: no lock per printed piece
    return satsi_exit_status(satsi_run(argc, argv, stdout));
}
