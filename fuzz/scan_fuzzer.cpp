// libFuzzer entry point for the whole scan: reader, network and service stages and the table,
// run over one input held in memory.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "discarding_sink.h"
#include "satsi/run.h"

// The first byte picks the run mode (1 to 5), the rest is the file: every mode sees every stream.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FILE* const sink = discarding_sink_open();
    if (size == 0) {
        return 0;
    }
    const run_mode mode = *run_mode_of_number(1 + data[0] % 5);
    // Mode "r" never writes, so the fuzzer's read-only input can back the stream.
    FILE* file = fmemopen(const_cast<uint8_t*>(data + 1), size - 1, "rb");
    if (file == nullptr) {
        return 0;
    }
    satsi_scan(file, mode, sink);
    std::fclose(file);
    std::fflush(sink);
    return 0;
}
