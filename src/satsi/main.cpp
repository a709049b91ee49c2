#include <cstdio>
#include <stdio_ext.h>
#include <unistd.h>

#include "output/output_stream.h"
#include "satsi/run.h"

namespace {

// Standard output and its buffer, as large as glibc would give stdout.
output_stream standard_output{STDOUT_FILENO, 0};
char standard_output_buffer[BUFSIZ];

} // namespace

int main(int argc, char** argv) {
    // Standard output through a stream that retries interrupted writes and stops at the first
    // failed one; plain stdout only when that stream cannot be had.
    FILE* opened = output_stream_open(standard_output, standard_output_buffer,
                                      output_buffering::as_standard_output);
    FILE* out = opened != nullptr ? opened : stdout;
    __fsetlocking(out, FSETLOCKING_BYCALLER); // one thread: no lock per printed piece
    const int status = satsi_exit_status(satsi_run(argc, argv, out));
    if (opened != nullptr) {
        std::fclose(opened); // already flushed by the run, whose outcome counts that
    }
    return status;
}
