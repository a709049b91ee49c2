// The command lines of satsi-channels and satsi-scan: a table of options, each with its names,
// its value and its lines of help, read with getopt_long, and the usage errors both word alike.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <getopt.h>

// The usage errors, each followed by cli_message_usage_hint (the program's name in it) on a
// line of its own; what the user typed (an option, a value) in them is quoted_word's form of it.
inline constexpr char cli_message_usage_hint[] = "Try '%s --help' for more information.";
inline constexpr char cli_message_invalid_value[] = "invalid value %s for %s (%s)";
inline constexpr char cli_message_requires_argument[] = "option %s requires an argument";
inline constexpr char cli_message_requires_argument_short[] = "option requires an argument -- %s";
inline constexpr char cli_message_unrecognized_option[] = "unrecognized option %s";
inline constexpr char cli_message_ambiguous_option[] = "option %s is ambiguous; possibilities: %s";
inline constexpr char cli_message_no_argument_allowed[] = "option %s doesn't allow an argument";
inline constexpr char cli_message_invalid_option[] = "invalid option -- %s";

// Every usage error above: both programs write them, beside those of their own tables.
inline constexpr const char* cli_usage_messages[] = {
    cli_message_usage_hint,          cli_message_invalid_value,
    cli_message_requires_argument,   cli_message_requires_argument_short,
    cli_message_unrecognized_option, cli_message_ambiguous_option,
    cli_message_no_argument_allowed, cli_message_invalid_option,
};

// Whether an option takes a value.
enum class cli_argument { none, required, optional };

// One option of a command line, as --help shows it.
struct cli_option {
    const char* name;       // the long name, without "--"
    char letter;            // the short name, or '\0'
    cli_argument argument;  // its value
    const char* value_name; // what --help calls the value (FILE, DIR, SECONDS), or nullptr
    const char* help;       // lines of help, separated by '\n', for the help's second column
};

// An option of a table of Record's options: what it does with its value (nullptr for a value
// the command reads itself), and what the value must be, for the message when it is refused.
template <typename Record> struct cli_row {
    cli_option option;
    bool (*apply)(Record& options, const char* value); // false: the value is refused
    const char* expected;
};

// The apply of an option without a value that sets a bool member of the options.
template <auto member, typename Record> bool cli_flag(Record& options, const char*) {
    options.*member = true;
    return true;
}

// Help and version, the same in every command, which tells them by their address.
inline constexpr cli_option cli_help_option = {"help", 'h', cli_argument::none, nullptr,
                                               "print this help and exit"};
inline constexpr cli_option cli_version_option = {"version", '\0', cli_argument::none, nullptr,
                                                  "print the version and exit"};

// A command line read one option at a time.
struct cli_parser {
    int argc = 0;
    char** argv = nullptr;
    std::vector<const cli_option*> options; // what the command takes, in the order of its help
    std::vector<option> long_options;       // for getopt_long, the index of options as code
    std::string short_options;
    const cli_option* found = nullptr; // the option delivered
    const char* value = nullptr;       // its value, or nullptr
    std::string error;                 // after the last option: the usage error, or empty
};

// Starts reading argv with the options given, which outlive the parser.
void cli_parser_init(cli_parser& parser, int argc, char** argv,
                     std::vector<const cli_option*> options);

// Delivers the next option and its value into found and value; false after the last one, with
// error set when an option is unknown, ambiguous, or lacks or refuses a value. The operands
// (the arguments that are no options) stand from argv[optind] on.
bool cli_parser_next(cli_parser& parser);

// The message for value, which option does not take: "invalid value 'x' for --name (expected)".
std::string cli_invalid_value(const cli_option& option, const char* value, const char* expected);

// Gives the value of the option parser delivered to its row's apply when the option is one of
// rows: true then, with error set to the usage error when the value is refused; false for an
// option of another table.
template <typename Record, typename Options>
bool cli_rows_apply(std::span<const cli_row<Record>> rows, const cli_parser& parser,
                    Options& options, std::string& error) {
    for (const cli_row<Record>& row : rows) {
        if (&row.option != parser.found) {
            continue;
        }
        if (row.apply != nullptr && !row.apply(options, parser.value)) {
            error = cli_invalid_value(row.option, parser.value != nullptr ? parser.value : "",
                                      row.expected);
        }
        return true;
    }
    return false;
}

// The options of rows, for cli_parser_init.
template <typename Record>
void cli_options_append(std::vector<const cli_option*>& out,
                        std::span<const cli_row<Record>> rows) {
    for (const cli_row<Record>& row : rows) {
        out.push_back(&row.option);
    }
}

// Writes the option's lines of --help: its names, then its help from column 26 (on a line of
// its own when the names reach that far).
void cli_option_print_help(FILE* out, const cli_option& option);

// Writes "PROGRAM: ", the message, and the line that points to --help to err; returns 1, the
// status of a usage error.
int cli_usage_error(FILE* err, const char* program, const std::string& message);

// Reads the options of parser to the last: --help is print_help's to out, --version the program
// and its version on out, any other option goes to apply(error), which sets error when it refuses
// the value. The status the command exits with when reading ends it (0 after --help or --version,
// a usage error's), or none when the run goes on with the operands from argv[optind].
template <typename Apply>
std::optional<int> cli_parser_read(cli_parser& parser, const char* program, const char* version,
                                   void (*print_help)(FILE*), FILE* out, FILE* err, Apply apply) {
    while (cli_parser_next(parser)) {
        if (parser.found == &cli_help_option) {
            print_help(out);
            return 0;
        }
        if (parser.found == &cli_version_option) {
            std::fprintf(out, "%s %s\n", program, version);
            return 0;
        }
        std::string error;
        apply(error);
        if (!error.empty()) {
            return cli_usage_error(err, program, error);
        }
    }
    if (!parser.error.empty()) {
        return cli_usage_error(err, program, parser.error);
    }
    return std::nullopt;
}

// The option text's seconds (decimal, a fraction allowed) in milliseconds, rounded up, or none
// when it is not a number above 0 and below a year.
std::optional<int64_t> timeout_parse(const char* text);

// What timeout_parse takes, for the message when it refuses a value.
inline constexpr char cli_seconds_expected[] = "seconds above 0 and below 31536000, a year";
