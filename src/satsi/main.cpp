#include <cstdio>
#include <stdio_ext.h>
#include <unistd.h>

#include "satsi/output_stream.h"
#include "satsi/run.h"

int main(int argc, char** argv) {
    // Standard output through a stream that retries interrupted writes; plain stdout only when
    // that stream cannot be had.
    FILE* opened = output_stream_open(STDOUT_FILENO);
    FILE* out = opened != nullptr ? opened : stdout;
    __fsetlocking(out, FSETLOCKING_BYCALLER); // one thread: no lock per printed piece
    const int status = satsi_exit_status(satsi_run(argc, argv, out));
    if (opened != nullptr) {
        std::fclose(opened); // already flushed by the run, whose outcome counts that
    }
    return status;
}
