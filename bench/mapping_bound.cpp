// The lower bound of the benchmark: a read-only mapping of the whole file, with read-ahead
// advice, that visits each 188-byte packet's header (sync byte and PID) and nothing else. No
// reader of every packet header does less.
// Usage: satsi_bench_bound FILE
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
    const int fd = argc == 2 ? ::open(argv[1], O_RDONLY) : -1;
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        std::fprintf(stderr, "usage: %s FILE\n", argc > 0 ? argv[0] : "bound");
        return 2;
    }
    const size_t size = static_cast<size_t>(status.st_size);
    if (size == 0) {
        std::printf("0 packets\n");
        return 0;
    }
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED) {
        std::perror("mmap");
        return 1;
    }
    ::madvise(map, size, MADV_SEQUENTIAL);
    const auto* bytes = static_cast<const uint8_t*>(map);
    unsigned long long packets = 0;
    unsigned long long table_packets = 0;
    for (size_t at = 0; at + 188 <= size; at += 188) {
        packets += bytes[at] == 0x47 ? 1 : 0;
        const unsigned pid = (static_cast<unsigned>(bytes[at + 1] & 0x1F) << 8) | bytes[at + 2];
        table_packets += pid == 0x10 || pid == 0x11 ? 1 : 0;
    }
    std::printf("%llu packets, %llu of PIDs 0x0010/0x0011\n", packets, table_packets);
    ::munmap(map, size);
    ::close(fd);
    return 0;
}
