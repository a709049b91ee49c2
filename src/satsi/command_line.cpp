/*
 * Writes the usage text and turns the run mode argument into a number, without checking that the
 * number names a mode.
 */
#include "satsi/command_line.h"

#include <cstdlib>

void print_usage(FILE* out, const char* program_name) {
    std::fprintf(out, "usage: %s <file> [mode]\n", program_name);
    std::fputs("  mode: default is 1\n", out);
    std::fputs("    1: NIT only output\n", out);
    std::fputs("    2: NIT only numeric output\n", out);
    std::fputs("    3: SDT only output\n", out);
    std::fputs("    4: NIT & SDT output\n", out);
    std::fputs("    5: NIT & SDT numeric output\n", out);
}

long long run_mode_argument_value(const char* text, long long fallback) {
    // strtoll with base 10 reads exactly what "%d" reads and, unlike sscanf, defines overflow.
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    // end stays at text when no digits were read: "abc" gives fallback, "3x" gives 3.
    return end == text ? fallback : value;
}
