/*
 * Turns the text of the listing options into a list_options and prints their help. One table pairs
 * each option's description with the function that applies its value and the words naming what it
 * accepts, so parsing and --help draw on the same rows. The apply functions share one contract:
 * they write into the list_options they are given and return false for a value they refuse. The
 * network_id parser stands outside the unnamed namespace because it is also declared in the
 * header.
 */
#include "channels/list_options.h"

#include <charconv>
#include <string_view>

namespace {

// The symbol style that name names, or none.
std::optional<arib_symbols> symbols_parse(std::string_view name) {
    // The match is exact and case-sensitive: "Unicode" or an empty text falls through to none.
    if (name == "unicode") {
        return arib_symbols::unicode;
    }
    if (name == "brackets") {
        return arib_symbols::brackets;
    }
    return std::nullopt;
}

// The lookup's result is stored before it is checked, so a refused name leaves format null. After
// false, the options must not be used for printing.
bool apply_format(list_options& options, const char* value) {
    options.format = output_format_find(value);
    options.format_given = true;
    return options.format != nullptr;
}

bool apply_style(list_options& options, const char* value) {
    const std::optional<channel_style> style = channel_style_parse(value);
    // value_or keeps the style already held when the text is refused, so a failed parse changes
    // nothing here.
    options.style = style.value_or(options.style);
    return style.has_value();
}

bool apply_symbols(list_options& options, const char* value) {
    const std::optional<arib_symbols> symbols = symbols_parse(value);
    options.symbols = symbols.value_or(options.symbols);
    return symbols.has_value();
}

bool apply_types(list_options& options, const char* value) {
    const std::optional<service_type_set> types = service_type_set_parse(value);
    options.types = types.value_or(options.types);
    // Records that the user chose the types, since the set alone cannot tell an explicit choice
    // from the default it starts with.
    options.types_given = true;
    return types.has_value();
}

bool apply_network(list_options& options, const char* value) {
    const std::optional<int32_t> network_id = network_id_parse(value);
    if (network_id) {
        // Each accepted ID is appended, which makes the option repeatable, where the other options
        // with a value overwrite the earlier one. Duplicates stay in the list.
        options.network_ids.push_back(*network_id);
    }
    return network_id.has_value();
}

bool apply_output(list_options& options, const char* value) {
    options.output = value;
    // An empty name is refused because an empty output already means stdout.
    return !options.output.empty();
}

// The formats' names for the message of a refused -f, made once.
const char* format_names() {
    // Static because the caller gets a pointer into the string: the table row keeps it long after
    // this call returns.
    static const std::string names = output_format_names();
    return names.c_str();
}

} // namespace

// The span refers to a static array, so it stays valid after the return and every call yields the
// same rows. The format row must stay first, as the help printer finds it by position.
std::span<const cli_row<list_options>> list_option_rows() {
    // Made at the first call, not before main: the names of the formats in a message take memory,
    // whose lack the program's new-handler reports only once main has set it.
    static const cli_row<list_options> rows[] = {
        {{"format", 'f', cli_argument::required, "FORMAT", "the listing's format (default text):"},
         apply_format,
         format_names()},
        {{"channel-style", '\0', cli_argument::required, "STYLE",
          "channel ids as recpt1 spells them (default: 27,\n"
          "BS01_0, CS2) or as recisdb does (T27, BS01_0, CS02)"},
         apply_style,
         "recpt1 or recisdb"},
        {{"per-service", '\0', cli_argument::none, nullptr,
          "mirakurun: an entry per service with its serviceId;\n"
          "mirakc: each channel's services listed"},
         cli_flag<&list_options::per_service>,
         nullptr},
        {{"all-networks", '\0', cli_argument::none, nullptr,
          "also the other networks that the NIT announces"},
         cli_flag<&list_options::all_networks>,
         nullptr},
        {{"halfwidth", '\0', cli_argument::none, nullptr,
          "full-width letters, digits and signs in names as ASCII"},
         cli_flag<&list_options::halfwidth>,
         nullptr},
        {{"symbols", '\0', cli_argument::required, "STYLE",
          "ARIB's additional symbols as unicode (default) or\n"
          "brackets"},
         apply_symbols,
         "unicode or brackets"},
        {{"types", '\0', cli_argument::required, "LIST",
          "only these service types, separated by commas: numbers\n"
          "(1, 0xA1) or television (tv), radio, data, all\n"
          "(default all; for mirakurun, mirakc and dvbv5\n"
          "television,radio)"},
         apply_types,
         "service_type numbers or television, radio, data, all"},
        {{"free-only", '\0', cli_argument::none, nullptr,
          "only services that are not scrambled (free_CA_mode 0)"},
         cli_flag<&list_options::free_only>,
         nullptr},
        {{"network", '\0', cli_argument::required, "ID",
          "only network ID (decimal or 0x hexadecimal); repeatable"},
         apply_network,
         "a network_id from 0 to 65535"},
        {{"output", 'o', cli_argument::required, "FILE",
          "write the list to FILE, replacing it only with a whole,\n"
          "complete, non-empty list"},
         apply_output,
         "a file name"},
        {{"allow-incomplete", '\0', cli_argument::none, nullptr,
          "with -o, write an incomplete list too"},
         cli_flag<&list_options::allow_incomplete>,
         nullptr},
    };
    return rows;
}

void list_options_print_help(FILE* out) {
    const std::span<const cli_row<list_options>> rows = list_option_rows();
    // Taken by reference: the address comparison below needs the row in the table itself, and a
    // copy would never match the first one.
    for (const cli_row<list_options>& row : rows) {
        cli_option_print_help(out, row.option);
        // The formats under -f, the first row.
        if (&row != &rows.front()) {
            continue;
        }
        for (const output_format& format : output_formats()) {
            // The empty string padded to 27 columns makes the indent, and the name is padded to 11
            // so that the descriptions line up.
            std::fprintf(out, "%27s%-11s%s", "", format.name, format.description);
            if (format.alias != nullptr) {
                std::fprintf(out, " (also %s)", format.alias);
            }
            std::fputc('\n', out);
        }
    }
}

std::optional<int32_t> network_id_parse(const char* text) {
    std::string_view view(text);
    int base = 10;
    // from_chars does not accept a "0x" prefix even in base 16, so it is cut off here. substr is
    // safe on a text shorter than two characters, as it just returns what there is.
    if (view.substr(0, 2) == "0x" || view.substr(0, 2) == "0X") {
        view.remove_prefix(2);
        base = 16;
    }
    uint32_t value = 0;
    const auto [stop, error] = std::from_chars(view.data(), view.data() + view.size(), value, base);
    // The whole text must be consumed: "12a" stops at the "a" and is refused, as are "0x" with no
    // digits, and a sign or leading space. "0x4010" gives 16400, while "65536" parses but exceeds
    // the 16-bit range.
    if (error != std::errc() || view.empty() || stop != view.data() + view.size() ||
        value > 0xFFFF) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}
