// The read floor of the benchmark: a bare loop of 1 MiB read(2)s into a page-aligned buffer
// that loads each 188-byte packet's sync byte and PID, the work per packet that no reader of
// a file avoids. A packet whose header straddles two reads is counted from a copy of its first
// bytes.
// Usage: satsi_bench_read_floor FILE
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    constexpr size_t read_size = size_t{1} << 20;
    constexpr size_t packet = 188;
    const int fd = argc == 2 ? ::open(argv[1], O_RDONLY) : -1;
    if (fd < 0) {
        std::fprintf(stderr, "usage: %s FILE\n", argc > 0 ? argv[0] : "read_floor");
        return 2;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    auto* buffer = static_cast<uint8_t*>(std::aligned_alloc(4096, read_size));
    unsigned long long packets = 0;
    unsigned long long table_packets = 0;
    // The offset of the next packet's sync byte in the bytes of the next read, and the header
    // bytes of a packet begun in the read before.
    size_t next = 0;
    uint8_t header[3] = {};
    size_t header_bytes = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, read_size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        const size_t size = static_cast<size_t>(got);
        size_t at = next;
        if (header_bytes != 0) {
            for (size_t k = 0; header_bytes < 3 && k < size; ++k) {
                header[header_bytes++] = buffer[k];
            }
            packets += header[0] == 0x47 ? 1 : 0;
            const unsigned pid = (static_cast<unsigned>(header[1] & 0x1F) << 8) | header[2];
            table_packets += pid == 0x10 || pid == 0x11 ? 1 : 0;
            header_bytes = 0;
        }
        for (; at + 3 <= size; at += packet) {
            packets += buffer[at] == 0x47 ? 1 : 0;
            const unsigned pid =
                (static_cast<unsigned>(buffer[at + 1] & 0x1F) << 8) | buffer[at + 2];
            table_packets += pid == 0x10 || pid == 0x11 ? 1 : 0;
        }
        if (at < size) {
            for (; at < size; ++at) {
                header[header_bytes++] = buffer[at];
            }
            next = packet - header_bytes;
        } else {
            next = at - size;
        }
    }
    std::printf("%llu packets, %llu of PIDs 0x0010/0x0011\n", packets, table_packets);
    std::free(buffer);
    ::close(fd);
    return 0;
}
