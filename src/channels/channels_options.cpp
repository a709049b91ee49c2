/*
 * Turns the command line into a channels_options, or into an exit status when there is nothing to
 * run. The parser gets one combined set of options, the shared list options and the rows defined
 * here, and hands each value to the apply function of its row. Those functions store into the
 * options and return false for a value they refuse. Once parsing is over, the quiet and progress
 * settings are reconciled and the remaining arguments become the files.
 */
#include "channels/channels_options.h"

#include <charconv>
#include <span>
#include <string>
#include <string_view>

#include "channels/channels_messages.h"

namespace {

bool apply_max_bytes(channels_options& options, const char* value) {
    const std::optional<uint64_t> bytes = byte_count_parse(value);
    // A refused value leaves the earlier bound in place; the returned false is what reports the
    // refusal.
    options.max_bytes = bytes.value_or(options.max_bytes);
    return bytes.has_value();
}

bool apply_timeout(channels_options& options, const char* value) {
    const std::optional<int64_t> timeout_ms = timeout_parse(value);
    options.timeout_ms = timeout_ms.value_or(options.timeout_ms);
    return timeout_ms.has_value();
}

// The options of satsi-channels beside the list options, in the order of --help.
const cli_row<channels_options> own_rows[] = {
    {{"max-bytes", '\0', cli_argument::required, "N",
      "read at most N bytes of each FILE (N may end in K, M\n"
      "or G: KiB, MiB, GiB)"},
     apply_max_bytes,
     "a byte count above 0"},
    {{"timeout", '\0', cli_argument::required, "SECONDS",
      "read each FILE for at most SECONDS (below 31536000,\n"
      "a year)"},
     apply_timeout,
     cli_seconds_expected},
    {{"quiet", 'q', cli_argument::none, nullptr,
      "no progress line and no account of what is missing"},
     cli_flag<&channels_options::quiet>,
     nullptr},
    {{"progress", '\0', cli_argument::none, nullptr,
      "a progress line on standard error, whatever it is"},
     [](channels_options& options, const char*) {
         options.progress = progress_choice::on;
         return true;
     },
     nullptr},
    {{"no-progress", '\0', cli_argument::none, nullptr, "no progress line"},
     [](channels_options& options, const char*) {
         options.progress = progress_choice::off;
         return true;
     },
     nullptr},
};

// Writes the usage error message; returns the status of a usage error.
int usage_error(FILE* err, const std::string& message) {
    return cli_usage_error(err, channels_program_name, message);
}

} // namespace

std::optional<uint64_t> byte_count_parse(const char* text) {
    const std::string_view view(text);
    uint64_t value = 0;
    // from_chars takes no leading space or sign for an unsigned value, so " 5", "+5" and "-1" all
    // fail here, as does a number too large for 64 bits.
    const auto [stop, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    if (error != std::errc() || stop == view.data()) {
        return std::nullopt;
    }
    // Everything behind the digits has to match a suffix as a whole, so "10KB" and "10k" are
    // refused.
    const std::string_view suffix(stop, static_cast<size_t>(view.data() + view.size() - stop));
    int shift = 0;
    if (suffix == "K") {
        shift = 10;
    } else if (suffix == "M") {
        shift = 20;
    } else if (suffix == "G") {
        shift = 30;
    } else if (!suffix.empty()) {
        return std::nullopt;
    }
    // Comparing with the shifted maximum before shifting keeps high bits from being lost: with G
    // the largest count is 17179869183. "4M" passes and gives 4 << 20 = 4194304.
    if (value == 0 || value > (UINT64_MAX >> shift)) {
        return std::nullopt;
    }
    return value << shift;
}

void channels_options_print_help(FILE* out) {
    std::fputs(
        "Usage: satsi-channels [OPTION]... FILE...\n"
        "Print the channel list of recorded MPEG-2 transport streams of Japanese digital\n"
        "broadcasting (BS, 110\xC2\xB0 CS, terrestrial, cable) in UTF-8. Several FILEs make\n"
        "one list; FILE - is standard input.\n"
        "\n",
        out);
    list_options_print_help(out);
    for (const cli_row<channels_options>& row : own_rows) {
        cli_option_print_help(out, row.option);
    }
    cli_option_print_help(out, cli_help_option);
    cli_option_print_help(out, cli_version_option);
    std::fputs("\n"
               "Exit status: 0 when the list is complete; 1 for a usage, open, read or write\n"
               "error, a lack of memory, and a complete but empty list that -o did not write;\n"
               "2 when the input ended, or a bound was reached, before the list was complete.\n",
               out);
}

channels_command_line channels_options_parse(int argc, char** argv, FILE* out, FILE* err) {
    channels_command_line result;
    channels_options& options = result.options;
    // Holds pointers to the option rows, not copies, so the rows must outlive the parsing. The
    // order matches that of the help text: list options, own options, help, version.
    std::vector<const cli_option*> taken;
    cli_options_append(taken, list_option_rows());
    cli_options_append(taken, std::span<const cli_row<channels_options>>(own_rows));
    taken.push_back(&cli_help_option);
    taken.push_back(&cli_version_option);
    cli_parser parser;
    cli_parser_init(parser, argc, argv, taken);
    const std::optional<int> ended =
        cli_parser_read(parser, channels_program_name, SATSI_VERSION, channels_options_print_help,
                        out, err, [&](std::string& error) {
                            // The list option rows are tried first, and the own rows only when
                            // that call returns false. Both write to the same error string,
                            // through which a refused value gets back to the parser.
                            if (!cli_rows_apply(list_option_rows(), parser, options, error)) {
                                cli_rows_apply(std::span<const cli_row<channels_options>>(own_rows),
                                               parser, options, error);
                            }
                        });
    // A status from the parser ends the run here, before the check for files, so such a command
    // line is not also told that it lacks a FILE.
    if (ended) {
        result.status = *ended;
        return result;
    }
    // --progress and --no-progress win over what --quiet implies, wherever they stand.
    if (options.quiet && options.progress == progress_choice::automatic) {
        options.progress = progress_choice::off;
    }
    // optind is getopt's global index of the first argument that is not an option, so it is
    // meaningful only after the parser has read everything.
    for (int index = optind; index < argc; ++index) {
        options.files.emplace_back(argv[index]);
    }
    if (options.files.empty()) {
        result.status = usage_error(err, message_no_file);
        return result;
    }
    // Set last, so that neither early return above reaches it.
    result.run = true;
    return result;
}
