// File names as messages write them, safe for a terminal and unambiguous in a log.
#pragma once

#include <string>
#include <string_view>

// name as coreutils quotes file names in its messages, read as UTF-8: a name without blanks,
// shell signs, control characters or bad bytes as it is; any other between single quotes (or
// double quotes when single quotes and blanks are all it has of those), with control
// characters (C0, DEL, C1, U+2028, U+2029) and bytes that are not well-formed UTF-8 written as
// $'\n', $'\033', $'\377' pieces, so that it stays on one line and can be pasted into a shell.
std::string quoted_name(std::string_view name);

// word, such as an option or its value as the user typed it, as quoted_name writes it but
// always quoted: 'yaml', 'a b', 'a'$'\n''b'.
std::string quoted_word(std::string_view word);
