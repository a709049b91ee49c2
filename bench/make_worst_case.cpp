// Writes the benchmark's recordings. Usage: satsi_bench_stream OUTPUT SIZE_MIB [packed]
//   without "packed": the worst-case recording (worst_case_stream.h);
//   with "packed": NIT packets that each carry 61 sections of 3 bytes behind one pointer_field,
//   the most sections a packet can hold, for the cost of sections packed behind one another.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "broadcast_pids.h"
#include "worst_case_stream.h"

namespace {

// The next packets of the packed recording: a block of NIT packets, counters running on.
void packed_sections_next_block(stream_builder::stream& stream) {
    stream.data.clear();
    // Short-header sections with section_length 0 (ISO/IEC 13818-1, 2.4.4.11): table_id 0x72 is
    // the stuffing table, which a reader assembles and passes over.
    stream_builder::bytes sections;
    for (int index = 0; index < 61; ++index) {
        sections.insert(sections.end(), {0x72, 0x00, 0x00});
    }
    for (int index = 0; index < worst_case_block_packets; ++index) {
        stream.add(stream_builder::packetise_pointed(
            network_information_pid, stream.continuity[network_information_pid], 0, sections));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 4 && std::string(argv[3]) == "packed")) {
        std::fprintf(stderr, "usage: %s OUTPUT SIZE_MIB [packed]\n",
                     argc > 0 ? argv[0] : "satsi_bench_stream");
        return 2;
    }
    const bool packed = argc == 4;
    const unsigned long long size_mib = std::strtoull(argv[2], nullptr, 10);
    // Whole packets only, as a recorder writes them: the size rounds down to a multiple of 188.
    const unsigned long long packets = (size_mib << 20) / 188;
    FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr || size_mib == 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    worst_case_stream recording;
    unsigned long long written = 0;
    bool failed = false;
    while (written < packets && !failed) {
        if (packed) {
            packed_sections_next_block(recording.stream);
        } else {
            worst_case_stream_next_block(recording);
        }
        const unsigned long long block = recording.stream.data.size() / 188;
        const unsigned long long take = block < packets - written ? block : packets - written;
        failed = std::fwrite(recording.stream.data.data(), 188, take, out) != take;
        written += take;
    }
    if (std::fclose(out) != 0 || failed) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
