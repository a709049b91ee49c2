// Writes the benchmark's worst-case recording. Usage: satsi_bench_stream OUTPUT SIZE_MIB
#include <cstdio>
#include <cstdlib>
#include <string>

#include "worst_case_stream.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT SIZE_MIB\n",
                     argc > 0 ? argv[0] : "satsi_bench_stream");
        return 2;
    }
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
        worst_case_stream_next_block(recording);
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
