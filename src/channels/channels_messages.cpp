/*
 * Both functions wrap their variadic arguments in a va_list for the cli_message functions; the
 * text is held in a string until va_end has run.
 */
#include "channels/channels_messages.h"

#include "cli/cli_message.h"

void channels_message_put(FILE* err, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    cli_message_vput(err, channels_program_name, format, arguments);
    va_end(arguments);
}

std::string channels_message_text(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::string out = cli_message_vtext(format, arguments);
    va_end(arguments);
    return out;
}
