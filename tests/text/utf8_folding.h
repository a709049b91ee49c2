// Folding of full-width ASCII forms in UTF-8 text, for comparing with decoders that do not
// follow the character size.
#pragma once

#include <string>
#include <string_view>

// The text with U+FF01 to U+FF5E written as ASCII and U+3000 as the space.
inline std::string fold_ascii_forms(std::string_view text) {
    std::string out;
    for (size_t at = 0; at < text.size(); ++at) {
        const auto byte = [&](size_t offset) {
            return static_cast<unsigned char>(text[at + offset]);
        };
        if (at + 2 < text.size() && byte(0) == 0xE3 && byte(1) == 0x80 && byte(2) == 0x80) {
            out += ' ';
            at += 2;
            continue;
        }
        if (at + 2 < text.size() && byte(0) == 0xEF && (byte(1) == 0xBC || byte(1) == 0xBD)) {
            const unsigned code = (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu);
            const unsigned full = 0xF000 | code; // U+FF00 + low bits
            if (full >= 0xFF01 && full <= 0xFF5E) {
                out += static_cast<char>(full - 0xFEE0);
                at += 2;
                continue;
            }
        }
        out += text[at];
    }
    return out;
}
