// A full scan with the packet source, as the channel list makes it: "checked" takes the packets
// of PIDs 0x0010 and 0x0011 by packet_source_next_checked, "all" takes every packet by
// packet_source_next; both push those of the two PIDs into a section_buffer each and count the
// sections. READ_SIZE sets the bytes of one read (default: the source's own).
// Usage: satsi_bench_source FILE checked|all [READ_SIZE]
#include <cstdio>
#include <cstdlib>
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
    const bool checked = argc >= 3 && std::strcmp(argv[2], "checked") == 0;
    const bool all = argc >= 3 && std::strcmp(argv[2], "all") == 0;
    if (!(checked || all) || argc > 4) {
        std::fprintf(stderr, "usage: %s FILE checked|all [READ_SIZE]\n",
                     argc > 0 ? argv[0] : "source");
        return 2;
    }
    packet_source_options options;
    options.checked_pids = {0x0010, 0x0011};
    options.read_size = argc == 4 ? static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 0)) : 0;
    packet_source source;
    if (!packet_source_open(source, argv[1], options)) {
        std::fprintf(stderr, "%s: %s\n", source.error.path.c_str(), source.error.message.c_str());
        return 1;
    }
    section_buffer_init(nit_buffer);
    section_buffer_init(sdt_buffer);
    unsigned long long sections = 0;
    while (checked ? packet_source_next_checked(source) : packet_source_next(source)) {
        sections += gather(0x0010, nit_buffer, source);
        sections += gather(0x0011, sdt_buffer, source);
    }
    std::printf("%llu packets of %d bytes, %llu sections\n",
                static_cast<unsigned long long>(source.packets_delivered), source.packet_size,
                sections);
    return source.end_reason == packet_source_end::read_error ? 1 : 0;
}
