#include "cli/cli_options.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "cli/cli_message.h"
#include "cli/quoted_name.h"

namespace {

// The message of format and its arguments.
[[gnu::format(printf, 1, 2)]] std::string message_text(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::string out = cli_message_vtext(format, arguments);
    va_end(arguments);
    return out;
}

// The option of the short name letter, or nullptr.
const cli_option* option_of_letter(const cli_parser& parser, int letter) {
    for (const cli_option* option : parser.options) {
        if (option->letter != '\0' && option->letter == letter) {
            return option;
        }
    }
    return nullptr;
}

// The message for an option given without its value; word is the argument that held it.
std::string missing_argument(std::string_view word, int letter) {
    if (word.substr(0, 2) == "--") {
        return message_text(cli_message_requires_argument, quoted_word(word).c_str());
    }
    return message_text(cli_message_requires_argument_short,
                        quoted_word(std::string(1, static_cast<char>(letter))).c_str());
}

// The message for an option that getopt_long refused: unknown (code 0 for a long one, the
// letter for a short one), or a long option without a value given one ("--quiet=yes", code its
// index). word is the argument last read.
std::string refused_option(const cli_parser& parser, std::string_view word, int code) {
    if (code == 0) {
        // getopt_long refuses a prefix of several long options as it refuses an unknown one;
        // the message tells them apart, as getopt_long's own does.
        std::string possibilities;
        const std::string_view name =
            word.substr(0, 2) == "--" ? word.substr(2, word.find('=') - 2) : "";
        if (!name.empty()) { // "--=x" abbreviates nothing
            for (const cli_option* option : parser.options) {
                if (std::string_view(option->name).substr(0, name.size()) == name) {
                    possibilities +=
                        std::string(possibilities.empty() ? "" : " ") + "'--" + option->name + "'";
                }
            }
        }
        if (possibilities.find(' ') != std::string::npos) {
            return message_text(cli_message_ambiguous_option, quoted_word(word).c_str(),
                                possibilities.c_str());
        }
        return message_text(cli_message_unrecognized_option, quoted_word(word).c_str());
    }
    if (code >= 256 || option_of_letter(parser, code) != nullptr) {
        return message_text(cli_message_no_argument_allowed,
                            quoted_word(word.substr(0, word.find('='))).c_str());
    }
    return message_text(cli_message_invalid_option,
                        quoted_word(std::string(1, static_cast<char>(code))).c_str());
}

} // namespace

void cli_parser_init(cli_parser& parser, int argc, char** argv,
                     std::vector<const cli_option*> options) {
    parser.argc = argc;
    parser.argv = argv;
    parser.options = std::move(options);
    parser.long_options.clear();
    // The leading colon makes getopt_long tell a missing value apart from an unknown option.
    parser.short_options = ":";
    for (size_t index = 0; index < parser.options.size(); ++index) {
        const cli_option& entry = *parser.options[index];
        const int has_arg = entry.argument == cli_argument::none       ? no_argument
                            : entry.argument == cli_argument::required ? required_argument
                                                                       : optional_argument;
        // Codes above any letter: the index of the option, so that a short and a long name
        // of one option come back as the same option.
        parser.long_options.push_back(
            {entry.name, has_arg, nullptr, 256 + static_cast<int>(index)});
        if (entry.letter != '\0') {
            parser.short_options += entry.letter;
            parser.short_options += entry.argument == cli_argument::required   ? ":"
                                    : entry.argument == cli_argument::optional ? "::"
                                                                               : "";
        }
    }
    parser.long_options.push_back({nullptr, 0, nullptr, 0});
    parser.found = nullptr;
    parser.value = nullptr;
    parser.error.clear();
    opterr = 0; // messages of our own, with the program's name rather than argv[0]
    optind = 0; // a fresh scan: getopt_long keeps its state between calls
}

bool cli_parser_next(cli_parser& parser) {
    parser.found = nullptr;
    parser.value = nullptr;
    const int code = getopt_long(parser.argc, parser.argv, parser.short_options.c_str(),
                                 parser.long_options.data(), nullptr);
    if (code == -1) {
        return false;
    }
    if (code == ':') {
        parser.error = missing_argument(parser.argv[optind - 1], optopt);
        return false;
    }
    if (code == '?') {
        parser.error = refused_option(parser, parser.argv[optind - 1], optopt);
        return false;
    }
    parser.found = code >= 256 ? parser.options[static_cast<size_t>(code - 256)]
                               : option_of_letter(parser, code);
    parser.value = optarg;
    return true;
}

std::string cli_invalid_value(const cli_option& option, const char* value, const char* expected) {
    return message_text(cli_message_invalid_value, quoted_word(value).c_str(),
                        (std::string("--") + option.name).c_str(), expected);
}

void cli_option_print_help(FILE* out, const cli_option& option) {
    constexpr int help_column = 25;
    std::string names =
        option.letter != '\0' ? std::string("  -") + option.letter + ", " : "      ";
    names += std::string("--") + option.name;
    if (option.value_name != nullptr) {
        names += option.argument == cli_argument::optional
                     ? std::string("[=") + option.value_name + "]"
                     : std::string("=") + option.value_name;
    }
    std::string_view help(option.help);
    if (names.size() >= help_column) {
        std::fprintf(out, "%s\n", names.c_str());
        names.clear();
    }
    for (;;) {
        const size_t end = help.find('\n');
        std::fprintf(out, "%-*s%.*s\n", help_column, names.c_str(),
                     static_cast<int>(help.substr(0, end).size()), help.data());
        names.clear();
        if (end == std::string_view::npos) {
            break;
        }
        help.remove_prefix(end + 1);
    }
}

int cli_usage_error(FILE* err, const char* program, const std::string& message) {
    std::fprintf(err, "%s: %s\n", program, message.c_str());
    std::fprintf(err, cli_message_usage_hint, program);
    std::fputc('\n', err);
    return 1;
}

std::optional<int64_t> timeout_parse(const char* text) {
    const std::string_view view(text);
    double seconds = 0;
    const auto [stop, error] =
        std::from_chars(view.data(), view.data() + view.size(), seconds, std::chars_format::fixed);
    constexpr double year_seconds = 365.0 * 24 * 3600;
    if (error != std::errc() || stop != view.data() + view.size() || !(seconds > 0) ||
        seconds >= year_seconds) {
        return std::nullopt;
    }
    return static_cast<int64_t>(std::ceil(seconds * 1000));
}
