// The additional kanji (rows 85 and 86) and additional symbols (rows 90 to 94) that ARIB
// STD-B24 adds to the Kanji set, as Unicode characters.
#pragma once

#include <cstdint>
#include <string>

// True for the rows of the additional kanji and symbols, 85 to 94 (with the empty 87 to 89).
constexpr bool arib_is_additional_row(int32_t row) {
    return row >= 85 && row <= 94;
}

// The Unicode character of the additional kanji or symbol at row and cell (1 to 94), 0 where
// ARIB STD-B24 assigns none.
char32_t arib_additional_character(int32_t row, int32_t cell);

// Appends the bracket text ("[字]", "[HV]", "(A)") of an enclosed letter or ideograph of the
// additional symbols to out; false, with nothing appended, for any other character.
bool arib_symbol_brackets_append(std::string& out, char32_t code_point);
