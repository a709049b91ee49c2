// Conversion of ARIB STD-B24 8-unit coded strings to UTF-8, with every graphic set of the code.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// How the additional symbols of rows 90 to 94 are written: as the characters Unicode 5.2 added
// for them, or, for the enclosed letters and ideographs, as bracket text such as "[字]".
enum class arib_symbols { unicode, brackets };

// Choices of one conversion.
struct arib_utf8_options {
    bool halfwidth = false; // full-width ASCII forms and the ideographic space as ASCII
    arib_symbols symbols = arib_symbols::unicode;
};

// A converted string: always valid UTF-8, and the number of U+FFFD written in it for DRCS,
// mosaic and macro characters and for cells without a known character.
struct arib_utf8_result {
    std::string text;
    int32_t replaced = 0;
};

// The UTF-8 form of one 8-unit coded string, decoded from the initial state of service
// information text (Kanji in G0, Alphanumeric in G1, Hiragana in G2, Katakana in G3, G0 in GL,
// G2 in GR); reads exactly the bytes of the span.
arib_utf8_result arib_text_to_utf8(std::span<const uint8_t> bytes,
                                   const arib_utf8_options& options);
