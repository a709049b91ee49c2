// Writing Unicode scalar values as UTF-8.
#pragma once

#include <string>

// True for a Unicode scalar value: a code point that is not a surrogate.
constexpr bool is_unicode_scalar(char32_t code_point) {
    return code_point <= 0x10FFFF && (code_point < 0xD800 || code_point > 0xDFFF);
}

// Appends the UTF-8 bytes of a Unicode scalar value to out; U+FFFD for anything else.
inline void utf8_append(std::string& out, char32_t code_point) {
    if (!is_unicode_scalar(code_point)) {
        code_point = 0xFFFD;
    }
    const auto byte = [](char32_t value) { return static_cast<char>(value); };
    if (code_point < 0x80) {
        out += byte(code_point);
    } else if (code_point < 0x800) {
        out += byte(0xC0 | code_point >> 6);
        out += byte(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += byte(0xE0 | code_point >> 12);
        out += byte(0x80 | (code_point >> 6 & 0x3F));
        out += byte(0x80 | (code_point & 0x3F));
    } else {
        out += byte(0xF0 | code_point >> 18);
        out += byte(0x80 | (code_point >> 12 & 0x3F));
        out += byte(0x80 | (code_point >> 6 & 0x3F));
        out += byte(0x80 | (code_point & 0x3F));
    }
}
