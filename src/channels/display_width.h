// Display width of UTF-8 text on a terminal, for the text listing's columns.
#pragma once

#include <cstdint>
#include <string_view>

// True when the code point is East Asian Wide or Fullwidth (Unicode 14.0, UAX #11), so that a
// terminal gives it two columns.
bool code_point_is_wide(uint32_t code_point);

// The number of terminal columns that text takes: none for a combining mark or variation
// selector, two for each wide code point, one for every other code point and for each byte that
// is not part of a well-formed UTF-8 sequence.
int64_t utf8_display_width(std::string_view text);
