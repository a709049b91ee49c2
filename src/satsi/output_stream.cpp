#include "satsi/output_stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// The descriptor a stream writes to and the stream's buffer, which glibc would otherwise size as
// BUFSIZ for a stream without a descriptor of its own.
struct output_stream_cookie {
    int fd;
    char buffer[BUFSIZ];
};

// Writes all size bytes of data to the stream's descriptor. glibc's own stdout gives up at an
// interrupted write and drops what its buffer held, so the retry has to live here.
ssize_t output_stream_write(void* cookie, const char* data, size_t size) {
    const int fd = static_cast<output_stream_cookie*>(cookie)->fd;
    size_t done = 0;
    while (done < size) {
        const ssize_t wrote = write(fd, data + done, size - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return -1;
        }
        done += static_cast<size_t>(wrote);
    }
    return static_cast<ssize_t>(done);
}

// Frees the cookie; the descriptor belongs to the caller (standard output) and stays open.
int output_stream_close(void* cookie) {
    std::free(cookie);
    return 0;
}

} // namespace

FILE* output_stream_open(int fd) {
    // malloc, not nothrow new: libstdc++'s nothrow new catches a bad_alloc, and with too little
    // memory for the exception itself that ends the process in std::terminate.
    auto* cookie = static_cast<output_stream_cookie*>(std::malloc(sizeof(output_stream_cookie)));
    if (cookie == nullptr) {
        return nullptr;
    }
    cookie->fd = fd;
    const cookie_io_functions_t functions{nullptr, output_stream_write, nullptr,
                                          output_stream_close};
    FILE* stream = fopencookie(cookie, "w", functions);
    if (stream == nullptr) {
        std::free(cookie);
        return nullptr;
    }
    // Buffered as glibc buffers stdout, so that the output comes in the same writes: by line on
    // a terminal, else in blocks of the descriptor's st_blksize up to BUFSIZ (4 KiB into a pipe).
    size_t size = BUFSIZ;
    struct stat status {};
    if (fstat(fd, &status) == 0 && status.st_blksize > 0 &&
        static_cast<size_t>(status.st_blksize) < size) {
        size = static_cast<size_t>(status.st_blksize);
    }
    std::setvbuf(stream, cookie->buffer, isatty(fd) == 1 ? _IOLBF : _IOFBF, size);
    return stream;
}
