// Conversion of ARIB STD-B24 8-unit coded strings to Shift_JIS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The most Shift_JIS bytes that count bytes of an 8-unit coded string convert to: a byte
// completes at most one character, which takes two.
constexpr size_t arib_shift_jis_size_limit(size_t count) {
    return 2 * count;
}

// Writes the Shift_JIS form of the 8-unit coded string into out and returns the bytes written;
// a character that would not fit ends the conversion, so that an out of
// arib_shift_jis_size_limit(bytes.size()) takes the whole string.
size_t arib_shift_jis_convert(std::span<const uint8_t> bytes, std::span<char> out);
