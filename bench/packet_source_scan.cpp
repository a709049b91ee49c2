// A full scan with the packet source: every packet delivered, those of PIDs 0x0010 and 0x0011
// pushed into a section_buffer each, the sections counted. "read" reads the file in 1 MiB
// blocks, "map" through a read-only mapping.
// Usage: satsi_bench_source FILE read|map
#include <cstdio>
#include <cstring>

#include "ts/packet_source.h"

int main(int argc, char** argv) {
    const bool read = argc == 3 && std::strcmp(argv[2], "read") == 0;
    const bool map = argc == 3 && std::strcmp(argv[2], "map") == 0;
    if (!(read || map)) {
        std::fprintf(stderr, "usage: %s FILE read|map\n", argc > 0 ? argv[0] : "source");
        return 2;
    }
    packet_source_options options;
    options.checked_pids = {0x0010, 0x0011};
    options.allow_mapping = map;
    packet_source source;
    if (!packet_source_open(source, argv[1], options)) {
        std::fprintf(stderr, "%s: %s\n", source.error.path.c_str(), source.error.message.c_str());
        return 1;
    }
    unsigned long long errors = 0;
    int32_t result = 0;
    while ((result = packet_source_next(source)) == 1) {
        errors += static_cast<unsigned long long>(source.checks.continuity_error);
    }
    std::printf("%llu packets of %d bytes, %llu continuity errors\n",
                static_cast<unsigned long long>(source.packets_delivered), source.packet_size,
                errors);
    return result < 0 ? 1 : 0;
}
