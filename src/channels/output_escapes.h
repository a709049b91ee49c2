// The forms of a name that each output format can carry whatever the name holds.
#pragma once

#include <string>
#include <string_view>

// text as a YAML double-quoted scalar, quotes included: every character outside YAML's
// printable set, the line breaks NEL, LS and PS, the byte order mark, the quote and the
// backslash escaped, so that any name stays one valid scalar; bytes that are not well-formed
// UTF-8 become U+FFFD.
std::string yaml_double_quoted(std::string_view text);

// text as one field of a tab-separated row: backslash, tab, line feed and carriage return
// written as \\, \t, \n and \r, so that a field never splits a row or a line.
std::string tsv_field(std::string_view text);

// text for a terminal: control characters (C0, DEL, C1) and bytes that are not well-formed
// UTF-8 replaced by U+FFFD, so that a name cannot move the cursor or break a line.
std::string terminal_text(std::string_view text);
