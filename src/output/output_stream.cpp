#include "output/output_stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Writes all size bytes of data to the stream's descriptor, or nothing once a write has failed.
// glibc's own stdout gives up at an interrupted write and drops what its buffer held, and after
// a failed write goes on writing later buffers behind the gap, so both rules live here.
ssize_t output_stream_write(void* cookie, const char* data, size_t size) {
    output_stream& stream = *static_cast<output_stream*>(cookie);
    size_t done = 0;
    while (stream.error == 0 && done < size) {
        const ssize_t wrote = write(stream.fd, data + done, size - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            // A write of nothing to a descriptor that takes bytes is a device's failure.
            stream.error = wrote < 0 ? errno : EIO;
            break;
        }
        done += static_cast<size_t>(wrote);
    }
    return stream.error == 0 ? static_cast<ssize_t>(done) : -1;
}

} // namespace

FILE* output_stream_open(output_stream& stream, std::span<char> buffer,
                         output_buffering buffering) {
    const cookie_io_functions_t functions{nullptr, output_stream_write, nullptr, nullptr};
    FILE* file = fopencookie(&stream, "w", functions);
    if (file == nullptr) {
        return nullptr;
    }
    int mode = _IOFBF;
    size_t size = buffer.size();
    if (buffering == output_buffering::as_standard_output) {
        // So that the output comes in the writes that stdout would make: 4 KiB into a pipe.
        struct stat status {};
        if (fstat(stream.fd, &status) == 0 && status.st_blksize > 0 &&
            static_cast<size_t>(status.st_blksize) < size) {
            size = static_cast<size_t>(status.st_blksize);
        }
        mode = isatty(stream.fd) == 1 ? _IOLBF : _IOFBF;
    }
    std::setvbuf(file, buffer.data(), mode, size);
    return file;
}
