#include "scan/scan_options.h"

#include <algorithm>
#include <charconv>
#include <getopt.h>
#include <sstream>
#include <string_view>

#include "channels/channels_options.h"
#include "scan/scan_messages.h"
#include "scan/scan_output.h"

namespace {

// The leading colon makes getopt_long tell a missing value apart from an unknown option.
constexpr const char* short_options = ":f:o:qh";

// Codes of the options that have no short form.
enum long_only : int {
    option_tuner = 256,
    option_tuner_types,
    option_terrestrial,
    option_satellite,
    option_channel_timeout,
    option_no_signal_timeout,
    option_channel_style,
    option_log,
    option_version,
};

constexpr option long_options[] = {
    {"tuner", required_argument, nullptr, option_tuner},
    {"tuner-types", required_argument, nullptr, option_tuner_types},
    {"terrestrial", optional_argument, nullptr, option_terrestrial},
    {"satellite", no_argument, nullptr, option_satellite},
    {"channel-timeout", required_argument, nullptr, option_channel_timeout},
    {"no-signal-timeout", required_argument, nullptr, option_no_signal_timeout},
    {"channel-style", required_argument, nullptr, option_channel_style},
    {"format", required_argument, nullptr, 'f'},
    {"output-dir", required_argument, nullptr, 'o'},
    {"quiet", no_argument, nullptr, 'q'},
    {"log", required_argument, nullptr, option_log},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, option_version},
    {nullptr, 0, nullptr, 0},
};

// Writes "satsi-scan: " and the message, then the pointer to --help; returns the status of a
// usage error.
int usage_error(FILE* err, const std::string& message) {
    scan_message_put(err, "%s", message.c_str());
    std::fprintf(err, "%s\n", scan_message_usage_hint);
    return 1;
}

// The option's name as the user wrote it, for messages.
std::string option_name(int code) {
    for (const option& entry : long_options) {
        if (entry.name != nullptr && entry.val == code) {
            return std::string("--") + entry.name;
        }
    }
    return "-" + std::string(1, static_cast<char>(code));
}

// The whole text as a number from low to high, or false.
bool number_parse(std::string_view text, int32_t low, int32_t high, int32_t& out) {
    int32_t value = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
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
    while (stream >> word) {
        words.push_back(word);
    }
    return words;
}

void print_help(FILE* out) {
    std::fputs("Usage: satsi-scan [OPTION]... --tuner=COMMAND [--tuner=COMMAND]...\n"
               "Scan every receivable channel of Japanese digital broadcasting (terrestrial, BS,\n"
               "110\xC2\xB0 CS) through the user's own tuner commands and write the channel list.\n"
               "\n"
               "      --tuner=COMMAND          a tuner: run once per channel without a shell,\n"
               "                               {channel} and {type} (GR, BS, CS) replaced; its\n"
               "                               standard output is the stream. Repeat it for\n"
               "                               tuners that scan in parallel\n"
               "      --tuner-types=TYPES      the preceding --tuner receives only TYPES (GR,\n"
               "                               BS, CS, separated by commas)\n"
               "      --terrestrial[=LIST]     scan the terrestrial channels of LIST (default\n"
               "                               13-62; channels and ranges, e.g. 20-28,30)\n"
               "      --satellite              scan BS and 110\xC2\xB0 CS (default: both kinds)\n"
               "      --channel-timeout=SEC    give a channel up after SEC seconds (default 20)\n"
               "      --no-signal-timeout=SEC  give a channel up when its tuner writes nothing\n"
               "                               for SEC seconds (default 5)\n"
               "      --channel-style=STYLE    {channel} as recpt1 (the default: 27, BS01_0,\n"
               "                               CS2) or recisdb (T27, BS01_0, CS02) spells it\n"
               "  -f, --format=FORMAT          print the channel list to standard output in\n"
               "                               FORMAT:",
               out);
    // The names of the table of formats, wrapped within 80 columns.
    constexpr size_t indent = 31;
    constexpr size_t width = 79;
    size_t column = indent + 7;
    const std::string names = output_format_names();
    std::istringstream words(names);
    for (std::string word; words >> word;) {
        if (column + 1 + word.size() > width) {
            std::fprintf(out, "\n%*s", static_cast<int>(indent), "");
            column = indent;
        } else {
            std::fputc(' ', out);
            ++column;
        }
        std::fputs(word.c_str(), out);
        column += word.size();
    }
    std::fputs("\n"
               "  -o, --output-dir=DIR         write every format into DIR under its own file\n"
               "                               name, each replaced at once and only when\n"
               "                               something was found\n"
               "  -q, --quiet                  no live view, no line per channel and no note\n"
               "                               of an incomplete scan (--log=json still writes)\n"
               "      --log=json               one JSON line per channel on standard error\n"
               "  -h, --help                   this help\n"
               "      --version                the version\n"
               "\n"
               "Exit status: 0 every network found is complete, 1 a usage error, an output\n"
               "directory that cannot be written or no tuner command could run, 2 some channel\n"
               "was cut short, nothing was found, or the scan was interrupted.\n",
               out);
}

} // namespace

bool terrestrial_channels_parse(const std::string& text, std::vector<int32_t>& out) {
    std::vector<int32_t> channels;
    bool seen[63] = {};
    std::string_view rest(text);
    while (true) {
        const size_t comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        const size_t dash = item.find('-');
        int32_t first = 0;
        int32_t last = 0;
        if (!number_parse(item.substr(0, dash), 13, 62, first)) {
            return false;
        }
        last = first;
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

bool tuner_types_parse(const std::string& text, bool (&receives)[3]) {
    bool types[3] = {false, false, false};
    std::string_view rest(text);
    while (true) {
        const size_t comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        if (item == "GR") {
            types[static_cast<int>(scan_tuner_type::GR)] = true;
        } else if (item == "BS") {
            types[static_cast<int>(scan_tuner_type::BS)] = true;
        } else if (item == "CS") {
            types[static_cast<int>(scan_tuner_type::CS)] = true;
        } else {
            return false;
        }
        if (comma == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(comma + 1);
    }
    for (int type = 0; type < 3; ++type) {
        receives[type] = types[type];
    }
    return true;
}

scan_command_line scan_options_parse(int argc, char** argv, FILE* out, FILE* err) {
    scan_command_line result;
    scan_options& options = result.options;
    bool terrestrial_given = false;
    bool satellite_given = false;
    std::vector<int32_t> terrestrial_channels;
    terrestrial_channels_parse("13-62", terrestrial_channels);
    // getopt_long keeps its place between calls; a fresh parse starts at the first argument.
    optind = 0;
    opterr = 0;
    int code = 0;
    while ((code = getopt_long(argc, argv, short_options, long_options, nullptr)) != -1) {
        const std::string value = optarg != nullptr ? optarg : "";
        const auto invalid = [&](const char* expected) {
            result.status =
                usage_error(err, scan_message_text(scan_message_invalid_value, value.c_str(),
                                                   option_name(code).c_str(), expected));
            return result;
        };
        switch (code) {
        case option_tuner: {
            scan_tuner tuner;
            tuner.arguments = split_words(value);
            if (tuner.arguments.empty()) {
                return invalid("a command");
            }
            // A command that is not told the channel tunes the same one every time: the scan
            // would list whatever it carries under every channel asked for.
            if (std::none_of(tuner.arguments.begin(), tuner.arguments.end(),
                             [](const std::string& word) {
                                 return word.find("{channel}") != std::string::npos;
                             })) {
                return invalid("a command with {channel}");
            }
            options.tuners.push_back(tuner);
            break;
        }
        case option_tuner_types:
            if (options.tuners.empty()) {
                result.status = usage_error(err, scan_message_tuner_types_first);
                return result;
            }
            if (!tuner_types_parse(value, options.tuners.back().receives)) {
                return invalid("GR, BS, CS separated by commas");
            }
            break;
        case option_terrestrial:
            terrestrial_given = true;
            if (optarg != nullptr && !terrestrial_channels_parse(value, terrestrial_channels)) {
                return invalid("channels 13 to 62 and ranges, separated by commas");
            }
            break;
        case option_satellite:
            satellite_given = true;
            break;
        case option_channel_timeout:
            if (const std::optional<int64_t> ms = timeout_parse(optarg)) {
                options.channel_timeout_ms = *ms;
            } else {
                return invalid("seconds above 0 and below 31536000, a year");
            }
            break;
        case option_no_signal_timeout:
            if (const std::optional<int64_t> ms = timeout_parse(optarg)) {
                options.no_signal_timeout_ms = *ms;
            } else {
                return invalid("seconds above 0 and below 31536000, a year");
            }
            break;
        case option_channel_style:
            if (const std::optional<channel_style> style = channel_style_parse(value)) {
                options.style = *style;
            } else {
                return invalid("recpt1 or recisdb");
            }
            break;
        case 'f':
            options.format = output_format_find(value);
            if (options.format == nullptr) {
                return invalid(output_format_names().c_str());
            }
            break;
        case 'o':
            if (value.empty()) {
                return invalid("a directory");
            }
            options.output_dir = value;
            break;
        case 'q':
            options.quiet = true;
            break;
        case option_log:
            if (value != "json") {
                return invalid("json");
            }
            options.log = scan_log::json;
            break;
        case 'h':
            print_help(out);
            return result;
        case option_version:
            std::fprintf(out, "%s %s\n", scan_program_name, SATSI_VERSION);
            return result;
        case ':':
            result.status =
                usage_error(err, scan_message_text(scan_message_needs_value, argv[optind - 1]));
            return result;
        default:
            result.status =
                usage_error(err, scan_message_text(scan_message_unknown_option, argv[optind - 1]));
            return result;
        }
    }
    if (optind < argc) {
        result.status =
            usage_error(err, scan_message_text(scan_message_unexpected_argument, argv[optind]));
        return result;
    }
    if (options.tuners.empty()) {
        result.status = usage_error(err, scan_message_no_tuner);
        return result;
    }
    if (terrestrial_given || satellite_given) {
        options.terrestrial = terrestrial_given;
        options.satellite = satellite_given;
    }
    options.terrestrial_channels = terrestrial_channels;
    if (options.format == nullptr && options.output_dir.empty()) {
        options.format = output_format_find("text");
    }
    result.run = true;
    return result;
}
