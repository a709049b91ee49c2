// The graphic sets of the ARIB STD-B24 8-unit code, as designated to G0 to G3, and the Unicode
// characters of their cells.
#pragma once

#include <array>
#include <cstdint>

// What a designated set is; the proportional sets are designated as their fixed-width twins, the
// additional symbols set as the Kanji set, which holds its cells.
enum class arib_set_kind : uint8_t {
    kanji, // JIS X 0208 rows 1 to 84 with the additional kanji and symbols of rows 85 to 94
    alphanumeric,
    hiragana,
    katakana,
    jis_x0201_katakana,
    jis_kanji_plane_1, // JIS X 0213 plane 1
    jis_kanji_plane_2, // JIS X 0213 plane 2
    mosaic,            // mosaic A to D: no characters of Unicode
    drcs,              // dynamically redefinable characters, DRCS-0 to DRCS-15
    macro,             // the macro set
    unknown,           // a final byte that ARIB STD-B24 does not assign
};

// A set designated to one of G0 to G3, with the bytes each of its characters takes.
struct arib_graphic_set {
    arib_set_kind kind;
    int32_t bytes;
};

// The set an escape sequence designates by its final byte, for a one-byte or two-byte
// graphic set or, when drcs, a dynamically redefinable one.
arib_graphic_set arib_graphic_set_designated(uint8_t final_byte, bool two_byte, bool drcs);

// One decoded cell: up to two code points (a JIS X 0213 kana with its semi-voiced mark), none
// when the cell has no known character.
struct arib_character {
    std::array<char32_t, 2> code_points{};
    int32_t count = 0;
};

// The character at first (and second, for a two-byte set), both 0x21 to 0x7E, of the set; the
// Alphanumeric set is full-width in normal size and ASCII otherwise, as it is displayed.
arib_character arib_graphic_set_character(arib_set_kind kind, uint8_t first, uint8_t second,
                                          bool normal_size);
