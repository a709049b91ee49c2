// Conversion of ARIB STD-B24 8-unit coded strings to Shift_JIS.
#pragma once

#include <cstdint>
#include <cstdio>

// Writes the Shift_JIS form of the length bytes at bytes to standard output; returns 0.
int32_t print_arib_text(int32_t length, const uint8_t* bytes);

// Writes the Shift_JIS form of the length bytes at bytes to sink; returns 0.
int32_t print_arib_text_to(FILE* sink, int32_t length, const uint8_t* bytes);
