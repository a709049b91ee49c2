#include "driver/output_stream.h"

#include <cerrno>
#include <cstdint>
#include <unistd.h>

namespace {

// The descriptor a stream writes to; the cookie is the descriptor's number itself.
int cookie_fd(void* cookie) {
    return static_cast<int>(reinterpret_cast<intptr_t>(cookie));
}

// Writes all size bytes of data to the stream's descriptor. glibc's own stdout gives up at an
// interrupted write and drops what its buffer held, so the retry has to live here.
ssize_t write_whole(void* cookie, const char* data, size_t size) {
    const int fd = cookie_fd(cookie);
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

// The descriptor belongs to the caller (standard output): closing the stream leaves it open.
int leave_open(void*) {
    return 0;
}

} // namespace

FILE* output_stream_open(int fd) {
    const cookie_io_functions_t functions{nullptr, write_whole, nullptr, leave_open};
    FILE* stream = fopencookie(reinterpret_cast<void*>(static_cast<intptr_t>(fd)), "w", functions);
    if (stream == nullptr) {
        return nullptr;
    }
    // A stream without a descriptor of its own would be fully buffered everywhere; on a
    // terminal each line is to show as it is found, as with stdout.
    if (isatty(fd) == 1) {
        std::setvbuf(stream, nullptr, _IOLBF, BUFSIZ);
    }
    return stream;
}
