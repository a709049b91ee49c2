/*
 * Turns the arguments of satsi-scan into a filled scan_options, or into an exit status when there
 * is nothing to run. Tables of rows tie an option's spelling and help text to a function that
 * stores its value and returns false for a value it refuses. The same tables feed both print_help
 * and scan_options_parse, which puts the list options between the two tables of this program. Rows
 * are applied as the arguments are read, so an option can depend on an earlier one, as
 * --tuner-types does on --tuner. Checks that need the whole command line, such as the choice of
 * terrestrial or satellite, follow once reading has ended.
 */
#include "scan/scan_options.h"

#include <algorithm>
#include <charconv>
#include <span>
#include <sstream>
#include <string_view>

#include "cli/quoted_name.h"
#include "scan/scan_messages.h"
#include "scan/scan_plan.h"
#include "scan/tuners_files.h"

namespace {

// The whole text as a number from low to high, or false.
bool number_parse(std::string_view text, int32_t low, int32_t high, int32_t& out) {
    int32_t value = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that does not fit, so the test of stop is what
    // refuses "13x" or "20 ". Empty text gives an error code. out is written only after all the
    // tests pass.
    if (error != std::errc() || stop != text.data() + text.size() || value < low || value > high) {
        return false;
    }
    out = value;
    return true;
}

// The template split on blanks: the tuner command is run without a shell.
std::vector<std::string> split_words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream stream(text);
    std::string word;
    // A run of blanks counts as one separator, and quotes have no meaning: a "b c" becomes the
    // three words a, "b and c". Blank text gives no words, which apply_tuner then refuses for want
    // of {channel}.
    while (stream >> word) {
        words.push_back(word);
    }
    return words;
}

// Appends at the back, which is where apply_tuner_types looks for the tuner it restricts. Until
// then the new tuner receives all three types, the default of scan_tuner.
bool apply_tuner(scan_options& options, const char* value) {
    scan_tuner tuner;
    tuner.arguments = split_words(value);
    // A command that is not told the channel tunes the same one every time: its stream would be
    // listed under every channel of the scan.
    const bool names_channel =
        std::any_of(tuner.arguments.begin(), tuner.arguments.end(),
                    [](const std::string& word) { return word.find("{channel}") != word.npos; });
    if (!names_channel) {
        return false;
    }
    options.tuners.push_back(tuner);
    return true;
}

// Acts on the last tuner read so far, so it fails when no --tuner came before it. Given twice
// behind one tuner, the second list replaces the first instead of adding to it.
bool apply_tuner_types(scan_options& options, const char* value) {
    return !options.tuners.empty() && tuner_types_parse(value, options.tuners.back().receives);
}

bool apply_terrestrial(scan_options& options, const char* value) {
    options.terrestrial = true;
    // The argument is optional and value is null without one; the null test must come first
    // because the parser takes a std::string. A bare --terrestrial keeps the list already there,
    // which scan_options_parse presets to 13-62.
    return value == nullptr || terrestrial_channels_parse(value, options.terrestrial_channels);
}

bool apply_timeout(int64_t& timeout_ms, const char* value) {
    const std::optional<int64_t> ms = timeout_parse(value);
    // A value that does not parse leaves the timeout as it was.
    timeout_ms = ms.value_or(timeout_ms);
    return ms.has_value();
}

bool apply_output_dir(scan_options& options, const char* value) {
    options.output_dir = value;
    // An empty output_dir means that no folder was asked for, so an empty argument is refused
    // rather than taken as if -d were absent.
    return !options.output_dir.empty();
}

bool apply_log(scan_options& options, const char* value) {
    options.log = scan_log::json;
    return std::string_view(value) == "json";
}

bool apply_device_dir(scan_options& options, const char* value) {
    options.device_dir = value;
    return !options.device_dir.empty();
}

// The options of satsi-scan before the list options in --help: the tuners and what to scan.
const cli_row<scan_options> tuner_rows[] = {
    {{"tuner", '\0', cli_argument::required, "COMMAND",
      "a tuner: run once per channel without a shell,\n"
      "{channel} (which it must have) and {type} (GR, BS,\n"
      "CS) replaced; its standard output is the stream.\n"
      "Repeat it for tuners that scan in parallel"},
     apply_tuner,
     "a command with {channel} in it"},
    {{"tuner-types", '\0', cli_argument::required, "TYPES",
      "the preceding --tuner receives only TYPES (GR,\n"
      "BS, CS, separated by commas)"},
     apply_tuner_types,
     "GR, BS or CS, separated by commas, behind the --tuner it is for"},
    {{"list-tuners", '\0', cli_argument::none, nullptr,
      "list the tuner devices, their types, whether\n"
      "they are free and a recorder's command; without\n"
      "--tuner, the free ones are the scan's"},
     cli_flag<&scan_options::list_tuners>,
     nullptr},
    {{"device-dir", '\0', cli_argument::required, "DIR",
      "look for tuner devices in DIR (default /dev)"},
     apply_device_dir,
     "a directory"},
    {{"list-dvbv5-channels", '\0', cli_argument::none, nullptr,
      "print the dvbv5-zap channel file of every\n"
      "channel the scan tunes"},
     cli_flag<&scan_options::list_dvbv5_plan>,
     nullptr},
    {{"terrestrial", '\0', cli_argument::optional, "LIST",
      "scan the terrestrial channels of LIST (default\n"
      "13-62; channels and ranges, e.g. 20-28,30)"},
     apply_terrestrial,
     "channels 13 to 62 and ranges, separated by commas"},
    {{"satellite", '\0', cli_argument::none, nullptr,
      "scan BS and 110\xC2\xB0 CS (default: both kinds)"},
     cli_flag<&scan_options::satellite>,
     nullptr},
    {{"channel-timeout", '\0', cli_argument::required, "SECONDS",
      "give a channel up after SECONDS (default 20)"},
     [](scan_options& options, const char* value) {
         // Binds the shared apply_timeout to one field, since a row's function is handed the whole
         // scan_options.
         return apply_timeout(options.channel_timeout_ms, value);
     },
     cli_seconds_expected},
    {{"no-signal-timeout", '\0', cli_argument::required, "SECONDS",
      "give a channel up when its tuner writes nothing\n"
      "for SECONDS (default 5)"},
     [](scan_options& options, const char* value) {
         return apply_timeout(options.no_signal_timeout_ms, value);
     },
     cli_seconds_expected},
};

// The options of satsi-scan behind the list options in --help: the folder and what it says.
const cli_row<scan_options> output_rows[] = {
    {{"output-dir", 'd', cli_argument::required, "DIR",
      "write every format into DIR under its own file\n"
      "name, all replaced at once and only by a complete\n"
      "scan (or with --allow-incomplete); else into\n"
      "DIR/incomplete. Without -f, nothing goes to standard\n"
      "output"},
     apply_output_dir,
     "a directory"},
    {{"quiet", 'q', cli_argument::none, nullptr,
      "no live view, no line per channel, no note of an\n"
      "incomplete scan nor of the changes since the last\n"
      "(--log=json still writes)"},
     cli_flag<&scan_options::quiet>,
     nullptr},
    {{"log", '\0', cli_argument::required, "json", "one JSON line per channel on standard error"},
     apply_log,
     "json"},
};

void print_help(FILE* out) {
    std::fputs("Usage: satsi-scan [OPTION]... [--tuner=COMMAND]...\n"
               "Scan every receivable channel of Japanese digital broadcasting (terrestrial, BS,\n"
               "110\xC2\xB0 CS) through the user's own tuner commands and write the channel list.\n"
               "\n",
               out);
    // A row added to a table appears here and is parsed as well, with no second list to keep in
    // step.
    for (const cli_row<scan_options>& row : tuner_rows) {
        cli_option_print_help(out, row.option);
    }
    list_options_print_help(out);
    for (const cli_row<scan_options>& row : output_rows) {
        cli_option_print_help(out, row.option);
    }
    cli_option_print_help(out, cli_help_option);
    cli_option_print_help(out, cli_version_option);
    std::fputs("\n"
               "Exit status: 0 every network found is complete, 1 a usage error, a file or\n"
               "directory that cannot be written or no tuner command could run, 2 some channel\n"
               "was cut short, nothing was found, or the scan was interrupted.\n",
               out);
}

// Writes the usage error message; returns the status of a usage error.
int usage_error(FILE* err, const std::string& message) {
    return cli_usage_error(err, scan_program_name, message);
}

} // namespace

// Channels keep the order in which the text first names them and are not sorted: "30,20-22,21"
// gives 30, 20, 21, 22. They are gathered in a local list, so out is unchanged when a later item
// is refused.
bool terrestrial_channels_parse(const std::string& text, std::vector<int32_t>& out) {
    std::vector<int32_t> channels;
    // Indexed by the channel number itself, hence 63 entries for a highest channel of 62. The
    // bounds given to number_parse keep the index inside; raising them means enlarging this array.
    bool seen[63] = {};
    std::string_view rest(text);
    while (true) {
        const size_t comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        const size_t dash = item.find('-');
        int32_t first = 0;
        int32_t last = 0;
        // Without a dash, substr takes the whole item. An empty item fails here, so empty text,
        // "27,," and a trailing comma are all refused.
        if (!number_parse(item.substr(0, dash), 13, 62, first)) {
            return false;
        }
        last = first;
        // The second bound is read only if there is a dash. "20-" fails on its empty end,
        // "20-30-40" because "30-40" is not a whole number, and "30-28" because it runs backwards;
        // "30-30" is one channel.
        if (dash != std::string_view::npos &&
            (!number_parse(item.substr(dash + 1), 13, 62, last) || last < first)) {
            return false;
        }
        for (int32_t channel = first; channel <= last; ++channel) {
            if (!seen[channel]) {
                seen[channel] = true;
                channels.push_back(channel);
            }
        }
        if (comma == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(comma + 1);
    }
    out = std::move(channels);
    return true;
}

// Sets the complete array, false for types not named: "BS,CS" gives false, true, true. Naming a
// type twice does no harm.
bool tuner_types_parse(const std::string& text, bool (&receives)[3]) {
    bool types[3] = {false, false, false};
    std::string_view rest(text);
    while (true) {
        const size_t comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        int type = 0;
        // Looks the item up by comparing it with each type's name exactly, case and blanks
        // included. The index doubles as the scan_tuner_type value, and reaching 3 means that no
        // name matched.
        while (type < 3 && item != scan_tuner_type_name(static_cast<scan_tuner_type>(type))) {
            ++type;
        }
        if (type == 3) {
            return false;
        }
        types[type] = true;
        if (comma == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(comma + 1);
    }
    // Copied only after the last item is accepted, so a refused list leaves the tuner's types
    // alone.
    for (int type = 0; type < 3; ++type) {
        receives[type] = types[type];
    }
    return true;
}

scan_command_line scan_options_parse(int argc, char** argv, FILE* out, FILE* err) {
    scan_command_line result;
    scan_options& options = result.options;
    // Neither kind chosen is both; choosing one leaves the other out.
    options.terrestrial = false;
    options.satellite = false;
    // Must precede the reading of options: it is the list for a bare --terrestrial and for a
    // command line that chooses neither kind, and a given LIST overwrites it.
    terrestrial_channels_parse("13-62", options.terrestrial_channels);
    const std::span<const cli_row<scan_options>> tuners(tuner_rows);
    const std::span<const cli_row<scan_options>> outputs(output_rows);
    // One list of pointers into the tables, so that a single parser knows the options of all of
    // them.
    std::vector<const cli_option*> taken;
    cli_options_append(taken, tuners);
    cli_options_append(taken, list_option_rows());
    cli_options_append(taken, outputs);
    taken.push_back(&cli_help_option);
    taken.push_back(&cli_version_option);
    cli_parser parser;
    cli_parser_init(parser, argc, argv, taken);
    const std::optional<int> ended = cli_parser_read(
        parser, scan_program_name, SATSI_VERSION, print_help, out, err, [&](std::string& error) {
            // A channel style given picks the recorder of the tuners found.
            if (std::string_view(parser.found->name) == "channel-style") {
                options.style_given = true;
            }
            // The tables are offered the option in turn, and the next one is tried only when the
            // one before returns false.
            if (!cli_rows_apply(tuners, parser, options, error) &&
                !cli_rows_apply(list_option_rows(), parser, options, error)) {
                cli_rows_apply(outputs, parser, options, error);
            }
        });
    // A value here means that the program is to exit with it, as after --help or a usage error;
    // run stays false.
    if (ended) {
        result.status = *ended;
        return result;
    }
    // getopt_long leaves optind at the first argument that is not an option. The scan takes none,
    // and the message names the first one.
    if (optind < argc) {
        result.status = usage_error(err, scan_message_text(scan_message_unexpected_operand,
                                                           quoted_word(argv[optind]).c_str()));
        return result;
    }
    // A tuners file that would run another command than the scan does is refused before the
    // scan, not found out when the server tunes.
    if (!options.output_dir.empty()) {
        // The check needs the complete list of tuners, so it waits until all options are read. It
        // applies only with -d, since the tuners files are written into that folder; an empty
        // string means no objection.
        if (const std::string why = tuners_files_check(options.tuners); !why.empty()) {
            result.status = usage_error(err, why);
            return result;
        }
    }
    // With --satellite alone, terrestrial stays false although terrestrial_channels still holds
    // 13-62: the flag, not the list, tells whether that kind is wanted.
    if (!options.terrestrial && !options.satellite) {
        options.terrestrial = true;
        options.satellite = true;
    }
    // Set last, so that every earlier return leaves run false and the caller has a status to exit
    // with.
    result.run = true;
    return result;
}

bool scan_options_print_to_standard_output(const scan_options& options) {
    // With -o the answer is false whatever else is given. With -d and -f together it is true: the
    // folder gets its files and standard output the chosen format.
    return options.output.empty() && (options.format_given || options.output_dir.empty());
}
