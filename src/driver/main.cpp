#include <cstdio>
#include <stdio_ext.h>

#include "driver/run.h"

int main(int argc, char** argv) {
    __fsetlocking(stdout, FSETLOCKING_BYCALLER); // one thread: no lock per printed piece
    const int status = satsi_main(argc, argv, stdout);
    // Output that could not be written is a failure, not a result (a full device, a closed pipe).
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        return 1;
    }
    return status;
}
