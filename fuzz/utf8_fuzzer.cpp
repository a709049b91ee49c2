// libFuzzer entry point for the ARIB STD-B24 to UTF-8 conversion: whatever the bytes, under
// every combination of options, the text is well-formed UTF-8 and the count of replacements
// is the number of U+FFFD in it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "text/arib_utf8.h"

namespace {

// The length of the well-formed UTF-8 sequence at the start of text (RFC 3629: no overlong
// forms, no surrogates, nothing above U+10FFFF), 0 when there is none.
size_t utf8_sequence_length(std::string_view text) {
    const auto byte = [&](size_t index) { return static_cast<uint8_t>(text[index]); };
    const uint8_t lead = byte(0);
    size_t length = 0;
    uint8_t low = 0x80; // the bounds of the second byte, which rule out the excluded forms
    uint8_t high = 0xBF;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (size_t index = 2; index < length; ++index) {
        if (byte(index) < 0x80 || byte(index) > 0xBF) {
            return 0;
        }
    }
    return length;
}

// Aborts unless text is well-formed UTF-8 holding exactly replaced U+FFFD.
void check_text(std::string_view text, int32_t replaced) {
    int32_t found = 0;
    while (!text.empty()) {
        const size_t length = utf8_sequence_length(text);
        if (length == 0) {
            std::abort();
        }
        found += text.substr(0, length) == "\uFFFD" ? 1 : 0;
        text.remove_prefix(length);
    }
    if (found != replaced) {
        std::abort();
    }
}

} // namespace

// The whole input is one 8-unit coded string; libFuzzer's exact-size copy lets AddressSanitizer
// catch a read of the byte after it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    for (const bool halfwidth : {false, true}) {
        for (const arib_symbols symbols : {arib_symbols::unicode, arib_symbols::brackets}) {
            const arib_utf8_result result =
                arib_text_to_utf8(bytes, {.halfwidth = halfwidth, .symbols = symbols});
            check_text(result.text, result.replaced);
        }
    }
    return 0;
}
