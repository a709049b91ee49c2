// The lines that satsi-channels and satsi-scan write on standard error: the program's name, the
// message of a printf format of the program's table of messages, and a line feed.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

// Writes "PROGRAM: ", the message of format and its arguments, and a line feed to err.
void cli_message_vput(FILE* err, const char* program, const char* format, std::va_list arguments);

// The message of format and its arguments, for a caller that puts it together with more.
std::string cli_message_vtext(const char* format, std::va_list arguments);
