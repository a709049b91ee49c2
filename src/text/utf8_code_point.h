// Reading UTF-8 one code point at a time, for the printers that measure or escape text and the
// quoting of names in messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct utf8_code_point {
    size_t length = 0; // bytes of the sequence; 0 when it is not well formed
    uint32_t code_point = 0;
};

// The code point of the UTF-8 sequence at the start of text, or a length of 0 when text is
// empty or the sequence is not well formed (RFC 3629: no overlong forms, no surrogates, nothing
// beyond U+10FFFF).
constexpr utf8_code_point utf8_code_point_first(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const auto byte = [&](size_t index) { return static_cast<uint8_t>(text[index]); };
    const uint32_t lead = byte(0);
    if (lead < 0x80) {
        return {1, lead};
    }
    size_t length = 0;
    uint32_t code_point = 0;
    uint32_t lowest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code_point = lead & 0x1F;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code_point = lead & 0x0F;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code_point = lead & 0x07;
        lowest = 0x10000;
    } else {
        return {};
    }
    if (text.size() < length) {
        return {};
    }
    for (size_t index = 1; index < length; ++index) {
        if ((byte(index) & 0xC0) != 0x80) {
            return {};
        }
        code_point = code_point << 6 | (byte(index) & 0x3F);
    }
    const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
    if (code_point < lowest || code_point > 0x10FFFF || surrogate) {
        return {};
    }
    return {length, code_point};
}
