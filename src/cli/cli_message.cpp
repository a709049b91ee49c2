#include "cli/cli_message.h"

void cli_message_vput(FILE* err, const char* program, const char* format, std::va_list arguments) {
    // One format for the whole line: glibc writes an unbuffered stream's vfprintf in one
    // write(2), so that lines of programs sharing a terminal or a log do not interleave.
    char line[256];
    const int length = std::snprintf(line, sizeof line, "%s: %s\n", program, format);
    if (length > 0 && static_cast<size_t>(length) < sizeof line) {
        std::vfprintf(err, line, arguments);
    } else {
        std::fprintf(err, "%s: ", program);
        std::vfprintf(err, format, arguments);
        std::fputc('\n', err);
    }
}

std::string cli_message_vtext(const char* format, std::va_list arguments) {
    std::va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    std::string out(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) {
        std::vsnprintf(out.data(), out.size() + 1, format, again);
    }
    va_end(again);
    return out;
}
