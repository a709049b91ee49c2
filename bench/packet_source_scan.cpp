// A full scan with the packet source: every packet delivered, those of PIDs 0x0010 and 0x0011
// pushed into a section_buffer each, the sections counted. "read" reads the file in 1 MiB
// blocks, "map" through a read-only mapping.
// Usage: satsi_bench_source FILE read|map
#include <cstdio>
#include <cstring>

#include "psi/section_buffer.h"
#include "ts/packet_source.h"

namespace {

section_buffer nit_buffer;
section_buffer sdt_buffer;

// Pushes the packet into the record of pid as the catalogue does; counts the sections.
unsigned long long gather(int32_t pid, section_buffer& buffer, const packet_source& source) {
    unsigned long long sections = 0;
    while (section_buffer_push(pid, buffer, source.packet, source.checks) == 1) {
        sections += section_buffer_section(buffer).empty() ? 0 : 1;
    }
    return sections;
}

} // namespace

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
    section_buffer_init(nit_buffer);
    section_buffer_init(sdt_buffer);
    unsigned long long sections = 0;
    int32_t result = 0;
    while ((result = packet_source_next(source)) == 1) {
        sections += gather(0x0010, nit_buffer, source);
        sections += gather(0x0011, sdt_buffer, source);
    }
    std::printf("%llu packets of %d bytes, %llu sections\n",
                static_cast<unsigned long long>(source.packets_delivered), source.packet_size,
                sections);
    return result < 0 ? 1 : 0;
}
