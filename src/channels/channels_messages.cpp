#include "channels/channels_messages.h"

#include <cstdarg>
#include <cstring>

void channels_message_put(FILE* err, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    // One format for the whole line: glibc writes an unbuffered stream's vfprintf in one
    // write(2), so that lines of programs sharing a terminal or a log do not interleave.
    char line[256];
    const int length = std::snprintf(line, sizeof line, "%s: %s\n", channels_program_name, format);
    if (length > 0 && static_cast<size_t>(length) < sizeof line) {
        std::vfprintf(err, line, arguments);
    } else {
        std::fprintf(err, "%s: ", channels_program_name);
        std::vfprintf(err, format, arguments);
        std::fputc('\n', err);
    }
    va_end(arguments);
}

std::string channels_message_text(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    std::string out(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) {
        std::vsnprintf(out.data(), out.size() + 1, format, again);
    }
    va_end(again);
    va_end(arguments);
    return out;
}
