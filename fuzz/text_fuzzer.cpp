// libFuzzer entry point for the ARIB STD-B24 to Shift_JIS conversion alone.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "discarding_sink.h"
#include "text/arib_text.h"

// The whole input is one 8-unit coded string; libFuzzer's exact-size copy lets AddressSanitizer
// catch a read of the byte after it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FILE* const sink = discarding_sink_open();
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        return 0;
    }
    print_arib_text_to(sink, static_cast<int32_t>(size), data);
    std::fflush(sink);
    return 0;
}
