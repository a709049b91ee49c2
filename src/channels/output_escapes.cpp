#include "channels/output_escapes.h"

#include <cstdint>
#include <cstdio>

#include "text/utf8_code_point.h"

namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

// True for the C0 controls, DEL and the C1 controls.
constexpr bool is_control(uint32_t code_point) {
    return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
}

// True for what YAML 1.2 (5.1, c-printable) lets a double-quoted scalar hold as it is, less
// the characters that YAML 1.1 parsers read as line breaks (NEL, LS, PS) and the byte order
// mark, which a parser may take as the start of a stream.
constexpr bool yaml_plain_in_quotes(uint32_t code_point) {
    if (code_point == 0x85 || code_point == 0x2028 || code_point == 0x2029 ||
        code_point == 0xFEFF) {
        return false;
    }
    return (code_point >= 0x20 && code_point <= 0x7E) ||
           (code_point >= 0xA0 && code_point <= 0xD7FF) ||
           (code_point >= 0xE000 && code_point <= 0xFFFD) || code_point >= 0x10000;
}

} // namespace

std::string yaml_double_quoted(std::string_view text) {
    std::string out = "\"";
    while (!text.empty()) {
        const utf8_code_point next = utf8_code_point_first(text);
        if (next.length == 0) {
            out += replacement_character;
            text.remove_prefix(1);
            continue;
        }
        const uint32_t code_point = next.code_point;
        if (code_point == '"' || code_point == '\\') {
            out += '\\';
            out += static_cast<char>(code_point);
        } else if (code_point == '\n') {
            out += "\\n";
        } else if (code_point == '\t') {
            out += "\\t";
        } else if (yaml_plain_in_quotes(code_point)) {
            out.append(text.substr(0, next.length));
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", code_point);
            out += escape;
        }
        text.remove_prefix(next.length);
    }
    out += '"';
    return out;
}

std::string tsv_field(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string terminal_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const utf8_code_point next = utf8_code_point_first(text);
        if (next.length == 0 || is_control(next.code_point)) {
            out += replacement_character;
            text.remove_prefix(next.length == 0 ? 1 : next.length);
            continue;
        }
        out.append(text.substr(0, next.length));
        text.remove_prefix(next.length);
    }
    return out;
}
