// libFuzzer entry point for the channel catalogue: sections, given their CRC_32, packed into
// packets on their PIDs, gathered, and the catalogue built from them.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "catalog/catalog_build.h"
#include "catalog/catalog_gatherer.h"
#include "psi/section_crc32.h"
#include "stream_builder.h"

namespace sb = stream_builder;

namespace {

// The PID a section of table_id travels on: the NIT's for 0x40 and 0x41, the SDT's otherwise.
int pid_of(uint8_t table_id) {
    return table_id == 0x40 || table_id == 0x41 ? 0x0010 : 0x0011;
}

// The stream of the input read as sections one after another, as a table dump holds them: each
// as long as its section_length says (cut at the input's end), a long one's last four bytes
// replaced by its CRC_32 so that the gatherer takes it. Runs on one PID are packed.
sb::bytes stream_of(std::span<const uint8_t> input) {
    sb::stream stream;
    std::vector<sb::bytes> run;
    int run_pid = -1;
    size_t at = 0;
    while (at + 3 <= input.size()) {
        const size_t length = (static_cast<size_t>(input[at + 1] & 0x0F) << 8) | input[at + 2];
        const size_t size = std::min(length + 3, input.size() - at);
        sb::bytes section(input.begin() + static_cast<std::ptrdiff_t>(at),
                          input.begin() + static_cast<std::ptrdiff_t>(at + size));
        if ((section[1] & 0x80) != 0 && size >= 12) {
            const uint32_t crc = section_crc32(std::span<const uint8_t>(section).first(size - 4));
            for (size_t i = 0; i < 4; ++i) {
                section[size - 4 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
            }
        }
        const int pid = pid_of(section[0]);
        if (pid != run_pid && !run.empty()) {
            stream.add_sections(run_pid, run, sb::section_packing::packed);
            run.clear();
        }
        run_pid = pid;
        run.push_back(std::move(section));
        at += size;
    }
    if (!run.empty()) {
        stream.add_sections(run_pid, run, sb::section_packing::packed);
    }
    return stream.data;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static catalog_gatherer gatherer; // too large for the stack
    catalog_gatherer_init(gatherer, catalog_options{.nit_other = true});
    const sb::bytes stream = stream_of(std::span<const uint8_t>(data, size));
    catalog_gatherer_begin_recording(gatherer, "fuzz");
    uint64_t packets = 0;
    for (size_t at = 0; at + 188 <= stream.size(); at += 188) {
        ++packets;
        const ts_packet packet =
            ts_packet_parse(std::span<const uint8_t, 188>(stream.data() + at, 188));
        if (catalog_gatherer_push(gatherer, packet, ts_packet_checks{0, 0, packets})) {
            break;
        }
    }
    catalog_gatherer_end_recording(gatherer, 188, packets, packets * 188);
    const catalog built = catalog_build(gatherer);
    // The verdict and the account of what is missing agree.
    if (built.complete != catalog_gatherer_complete(gatherer, catalog_scope::gathered)) {
        __builtin_trap();
    }
    return 0;
}
