#include "cli/quoted_name.h"

#include <cstdint>

#include "text/utf8_code_point.h"

namespace {

// True for a character that a shell reads as more than itself wherever it stands in a word.
bool shell_special(char c) {
    switch (c) {
    case ' ':
    case '!':
    case '"':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case ';':
    case '<':
    case '=':
    case '>':
    case '?':
    case '[':
    case '\\':
    case '^':
    case '`':
    case '|':
        return true;
    default:
        return false;
    }
}

// True for a code point that moves the cursor or breaks a line instead of showing a glyph.
bool control(uint32_t code_point) {
    return code_point < 0x20 || (code_point >= 0x7F && code_point < 0xA0) || code_point == 0x2028 ||
           code_point == 0x2029;
}

// The letter of the C escape that ANSI-C quoting ($'...') has for byte, or 0 for none.
char escape_letter(uint8_t byte) {
    switch (byte) {
    case '\a':
        return 'a';
    case '\b':
        return 'b';
    case '\f':
        return 'f';
    case '\n':
        return 'n';
    case '\r':
        return 'r';
    case '\t':
        return 't';
    case '\v':
        return 'v';
    default:
        return 0;
    }
}

// Appends byte inside $'...': its letter escape, or three octal digits.
void append_escaped(std::string& out, uint8_t byte) {
    out += '\\';
    if (const char letter = escape_letter(byte); letter != 0) {
        out += letter;
        return;
    }
    out += static_cast<char>('0' + (byte >> 6));
    out += static_cast<char>('0' + ((byte >> 3) & 7));
    out += static_cast<char>('0' + (byte & 7));
}

// How a name needs quoting: not at all, in double quotes, or in single quotes.
enum class quoting { none, double_quotes, single_quotes };

// The quoting that name needs, from its characters.
quoting quoting_of(std::string_view name) {
    if (name.empty()) {
        return quoting::single_quotes;
    }
    bool special = false;
    bool single_quote = false;
    bool only_quotes_and_blanks = true;
    for (size_t at = 0; at < name.size();) {
        const utf8_code_point first = utf8_code_point_first(name.substr(at));
        if (first.length == 0 || control(first.code_point)) {
            return quoting::single_quotes;
        }
        const char c = name[at];
        // '#' and '~' are special at the start of a word only, '{' and '}' alone.
        const bool leading = at == 0 && (c == '#' || c == '~');
        const bool alone = name.size() == 1 && (c == '{' || c == '}');
        if (first.length == 1 && (shell_special(c) || leading || alone)) {
            special = true;
            single_quote = single_quote || c == '\'';
            only_quotes_and_blanks = only_quotes_and_blanks && (c == '\'' || c == ' ');
        }
        at += first.length;
    }
    if (!special) {
        return quoting::none;
    }
    return single_quote && only_quotes_and_blanks ? quoting::double_quotes : quoting::single_quotes;
}

} // namespace

std::string quoted_name(std::string_view name) {
    const quoting style = quoting_of(name);
    if (style == quoting::none) {
        return std::string(name);
    }
    if (style == quoting::double_quotes) {
        return '"' + std::string(name) + '"';
    }
    // Inside single quotes every byte stands for itself but the quote, written '\''; escapes
    // need a $'...' piece, which the quotes are closed for and opened again after.
    std::string out = "'";
    bool escaping = false;
    for (size_t at = 0; at < name.size();) {
        const utf8_code_point first = utf8_code_point_first(name.substr(at));
        const bool escaped = first.length == 0 || control(first.code_point);
        const size_t length = first.length == 0 ? 1 : first.length;
        if (escaped && !escaping) {
            out += "'$'";
        } else if (!escaped && escaping) {
            out += "''";
        }
        escaping = escaped;
        for (size_t index = at; index < at + length; ++index) {
            const char c = name[index];
            if (escaped) {
                append_escaped(out, static_cast<uint8_t>(c));
            } else if (c == '\'') {
                out += "'\\''";
            } else {
                out += c;
            }
        }
        at += length;
    }
    out += '\'';
    return out;
}

std::string quoted_word(std::string_view word) {
    return quoting_of(word) == quoting::none ? "'" + std::string(word) + "'" : quoted_name(word);
}
