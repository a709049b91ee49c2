// The command line: usage text and the run mode argument.
#pragma once

#include <cstdint>
#include <cstdio>

#include "satsi/run_mode.h"

// The mode's number when the command line gives none, or none that reads as a number.
inline constexpr int32_t run_mode_default = run_mode_number(run_mode::network_text);

// Writes the seven lines of the usage text, program_name in the first.
void print_usage(FILE* out, const char* program_name);

// The number that text holds as sscanf's "%d" reads it (leading white space, optional sign,
// digits up to the first other character), or fallback when it holds none. Numbers beyond the
// range of long long saturate, so that a number too large for the mode stays out of range.
long long run_mode_argument_value(const char* text, long long fallback);
