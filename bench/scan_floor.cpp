// The lower layers of a scan alone, to tell what bounds the full one: "blocks" makes the
// reader's block reads and nothing else, "reader" delivers every packet with ts_reader_next and
// offers it to no stage, "table-pids" does the same with the checks kept to PIDs 0x0010 and
// 0x0011 as satsi's scan keeps them. All read through a 512 KiB stdio buffer.
// Usage: satsi_bench_floor FILE blocks|reader|table-pids
#include <cstdio>
#include <cstring>
#include <stdio_ext.h>

#include "ts/ts_reader.h"

namespace {

// As satsi's own.
char stdio_buffer[size_t{512} << 10];

// The reader's refill pattern without the reader: the tail of under 188 bytes to the front,
// then one block read of the rest of 2048 bytes.
unsigned long long read_blocks(FILE* file) {
    static unsigned char block[ts_reader_buffer_size];
    unsigned long long total = 0;
    size_t kept = 0;
    for (;;) {
        std::memmove(block, block + ts_reader_buffer_size - kept, kept);
        const size_t got = std::fread(block + kept, 1, ts_reader_buffer_size - kept, file);
        if (got == 0) {
            return total;
        }
        total += got;
        kept = (kept + got) % ts_packet_size;
    }
}

unsigned long long deliver_packets(FILE* file, bool table_pids) {
    static ts_reader reader;
    ts_reader_init(reader);
    const int32_t checked[] = {0x0010, 0x0011};
    if (table_pids) {
        ts_reader_check_only(reader, checked);
    }
    unsigned long long packets = 0;
    while (ts_reader_next(reader, file) >= ts_packet_size) {
        ++packets;
    }
    return packets;
}

} // namespace

int main(int argc, char** argv) {
    const bool blocks = argc == 3 && std::strcmp(argv[2], "blocks") == 0;
    const bool table_pids = argc == 3 && std::strcmp(argv[2], "table-pids") == 0;
    const bool packets = table_pids || (argc == 3 && std::strcmp(argv[2], "reader") == 0);
    FILE* file = argc == 3 ? std::fopen(argv[1], "rb") : nullptr;
    if (file == nullptr || !(blocks || packets)) {
        std::fprintf(stderr, "usage: %s FILE blocks|reader|table-pids\n",
                     argc > 0 ? argv[0] : "floor");
        return 2;
    }
    std::setvbuf(file, stdio_buffer, _IOFBF, sizeof stdio_buffer);
    __fsetlocking(file, FSETLOCKING_BYCALLER);
    std::printf("%llu\n", blocks ? read_blocks(file) : deliver_packets(file, table_pids));
    std::fclose(file);
    return 0;
}
