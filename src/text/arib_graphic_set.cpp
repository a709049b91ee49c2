#include "text/arib_graphic_set.h"

#include <cstddef>

#include "text/arib_additional_symbols.h"
#include "text/jis_tables.h"

namespace {

// A single code point as a decoded cell; 0 gives the empty cell.
constexpr arib_character single(char32_t code_point) {
    arib_character out;
    if (code_point != 0) {
        out.code_points[0] = code_point;
        out.count = 1;
    }
    return out;
}

// The index of row and cell (1 to 94 each) in a 94 × 94 table.
constexpr size_t jis_cell_index(int32_t row, int32_t cell) {
    return static_cast<size_t>((row - 1) * 94 + (cell - 1));
}

// A JIS X 0213 table entry as a decoded cell.
arib_character jis_x0213_character(char32_t entry) {
    if ((entry & jis_pair_flag) == 0) {
        return single(entry);
    }
    arib_character out;
    out.code_points = jis_pairs[entry & ~jis_pair_flag];
    out.count = 2;
    return out;
}

// The Alphanumeric set: ASCII letters and digits, with the yen sign and the overline of
// JIS X 0201 at 0x5C and 0x7E; full-width forms in normal size.
constexpr char32_t alphanumeric_character(uint8_t b, bool normal_size) {
    if (b == 0x5C) {
        return normal_size ? 0xFFE5 : 0x00A5;
    }
    if (b == 0x7E) {
        return normal_size ? 0xFFE3 : 0x203E;
    }
    return normal_size ? char32_t{b} + 0xFEE0 : char32_t{b};
}

// The cells 0x77 to 0x7E that the kana sets add after their letters; the first two are the
// iteration marks of the set's own script.
constexpr char32_t kana_extra_character(uint8_t b, char32_t iteration_mark) {
    constexpr std::array<char32_t, 6> shared{0x30FC, 0x3002, 0x300C, 0x300D, 0x3001, 0x30FB};
    if (b < 0x79) {
        return iteration_mark + (b - 0x77u);
    }
    return shared[b - 0x79u];
}

// The Hiragana set: JIS X 0208 row 4 (0x21 to 0x73), then the extra cells.
constexpr char32_t hiragana_character(uint8_t b) {
    if (b <= 0x73) {
        return 0x3041 + (b - 0x21u);
    }
    return b >= 0x77 ? kana_extra_character(b, 0x309D) : 0;
}

// The Katakana set: JIS X 0208 row 5 (0x21 to 0x76), then the extra cells.
constexpr char32_t katakana_character(uint8_t b) {
    if (b <= 0x76) {
        return 0x30A1 + (b - 0x21u);
    }
    return kana_extra_character(b, 0x30FD);
}

// The Kanji set: JIS X 0208, with the additional kanji and symbols in rows 85 to 94.
char32_t kanji_character(int32_t row, int32_t cell) {
    if (arib_is_additional_row(row)) {
        return arib_additional_character(row, cell);
    }
    return jis_x0208_unicode[jis_cell_index(row, cell)];
}

} // namespace

arib_graphic_set arib_graphic_set_designated(uint8_t final_byte, bool two_byte, bool drcs) {
    if (drcs) {
        if (two_byte) {
            return {final_byte == 0x40 ? arib_set_kind::drcs : arib_set_kind::unknown, 2};
        }
        if (final_byte >= 0x41 && final_byte <= 0x4F) {
            return {arib_set_kind::drcs, 1};
        }
        return {final_byte == 0x70 ? arib_set_kind::macro : arib_set_kind::unknown, 1};
    }
    if (two_byte) {
        switch (final_byte) {
        case 0x42: // Kanji
        case 0x3B: // Additional symbols: the same cells as the Kanji set has in rows 85 to 94
            return {arib_set_kind::kanji, 2};
        case 0x39:
            return {arib_set_kind::jis_kanji_plane_1, 2};
        case 0x3A:
            return {arib_set_kind::jis_kanji_plane_2, 2};
        default:
            return {arib_set_kind::unknown, 2};
        }
    }
    switch (final_byte) {
    case 0x4A: // Alphanumeric
    case 0x36: // Proportional alphanumeric
        return {arib_set_kind::alphanumeric, 1};
    case 0x30: // Hiragana
    case 0x37: // Proportional hiragana
        return {arib_set_kind::hiragana, 1};
    case 0x31: // Katakana
    case 0x38: // Proportional katakana
        return {arib_set_kind::katakana, 1};
    case 0x49:
        return {arib_set_kind::jis_x0201_katakana, 1};
    case 0x32: // Mosaic A to D
    case 0x33:
    case 0x34:
    case 0x35:
        return {arib_set_kind::mosaic, 1};
    default:
        return {arib_set_kind::unknown, 1};
    }
}

arib_character arib_graphic_set_character(arib_set_kind kind, uint8_t first, uint8_t second,
                                          bool normal_size) {
    const int32_t row = first - 0x20;
    const int32_t cell = second - 0x20;
    switch (kind) {
    case arib_set_kind::kanji:
        return single(kanji_character(row, cell));
    case arib_set_kind::jis_kanji_plane_1:
        return jis_x0213_character(jis_x0213_plane1_unicode[jis_cell_index(row, cell)]);
    case arib_set_kind::jis_kanji_plane_2:
        return jis_x0213_character(jis_x0213_plane2_unicode[jis_cell_index(row, cell)]);
    case arib_set_kind::alphanumeric:
        return single(alphanumeric_character(first, normal_size));
    case arib_set_kind::hiragana:
        return single(hiragana_character(first));
    case arib_set_kind::katakana:
        return single(katakana_character(first));
    case arib_set_kind::jis_x0201_katakana:
        return single(first <= 0x5F ? 0xFF61 + (first - 0x21u) : 0);
    case arib_set_kind::mosaic:
    case arib_set_kind::drcs:
    case arib_set_kind::macro:
    case arib_set_kind::unknown:
        return {};
    }
    return {};
}
