// libFuzzer entry point for the ARIB STD-B24 to Shift_JIS conversion alone.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "discarding_sink.h"
#include "text/arib_shift_jis.h"

// The whole input is one 8-unit coded string; libFuzzer's exact-size copy lets AddressSanitizer
// catch a read of the byte after it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FILE* const sink = discarding_sink_open();
    std::vector<char> out(arib_shift_jis_size_limit(size));
    std::fwrite(out.data(), 1, arib_shift_jis_convert(std::span<const uint8_t>(data, size), out),
                sink);
    std::fflush(sink);
    return 0;
}
