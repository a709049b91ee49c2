// Conversion of ARIB STD-B24 8-unit coded strings to Shift_JIS.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

// Writes the Shift_JIS form of the 8-unit coded string to sink.
void print_arib_shift_jis(FILE* sink, std::span<const uint8_t> bytes);
