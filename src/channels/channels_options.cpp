#include "channels/channels_options.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <getopt.h>
#include <span>
#include <string>
#include <string_view>

#include "channels/channels_messages.h"
#include "channels/quoted_name.h"

namespace {

// The leading colon makes getopt_long tell a missing value apart from an unknown option.
constexpr const char* short_options = ":f:o:qh";

// Codes of the options that have no short form.
enum long_only : int {
    option_all_networks = 256,
    option_channel_style,
    option_per_service,
    option_halfwidth,
    option_symbols,
    option_types,
    option_max_bytes,
    option_timeout,
    option_progress,
    option_no_progress,
    option_version,
    option_free_only,
    option_network,
    option_allow_incomplete,
};

constexpr option long_options[] = {
    {"format", required_argument, nullptr, 'f'},
    {"all-networks", no_argument, nullptr, option_all_networks},
    {"channel-style", required_argument, nullptr, option_channel_style},
    {"per-service", no_argument, nullptr, option_per_service},
    {"halfwidth", no_argument, nullptr, option_halfwidth},
    {"symbols", required_argument, nullptr, option_symbols},
    {"types", required_argument, nullptr, option_types},
    {"max-bytes", required_argument, nullptr, option_max_bytes},
    {"timeout", required_argument, nullptr, option_timeout},
    {"free-only", no_argument, nullptr, option_free_only},
    {"network", required_argument, nullptr, option_network},
    {"output", required_argument, nullptr, 'o'},
    {"allow-incomplete", no_argument, nullptr, option_allow_incomplete},
    {"quiet", no_argument, nullptr, 'q'},
    {"progress", no_argument, nullptr, option_progress},
    {"no-progress", no_argument, nullptr, option_no_progress},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, option_version},
    {nullptr, 0, nullptr, 0},
};

// Writes "satsi-channels: " and the message, then the pointer to --help; returns the status of
// a usage error.
int usage_error(FILE* err, const std::string& message) {
    channels_message_put(err, "%s", message.c_str());
    std::fprintf(err, "%s\n", message_usage_hint);
    return 1;
}

// The symbol style that name names, or none.
std::optional<arib_symbols> symbols_parse(std::string_view name) {
    if (name == "unicode") {
        return arib_symbols::unicode;
    }
    if (name == "brackets") {
        return arib_symbols::brackets;
    }
    return std::nullopt;
}

// The option as the user wrote it, for a message about it: "--format" or "-f".
std::string option_spelling(int code) {
    for (const option& entry : long_options) {
        if (entry.name != nullptr && entry.val == code) {
            return std::string("--") + entry.name;
        }
    }
    return std::string("-") + static_cast<char>(code);
}

// The message for a value that the option does not take.
std::string invalid_value(int code, const char* value, const char* expected) {
    return channels_message_text(message_invalid_value, quoted_word(value).c_str(),
                                 option_spelling(code).c_str(), expected);
}

// The message for an option given without its value; word is the argument that held it.
std::string missing_argument(std::string_view word, int code) {
    if (word.substr(0, 2) == "--") {
        return channels_message_text(message_requires_argument, quoted_word(word).c_str());
    }
    return channels_message_text(message_requires_argument_short,
                                 quoted_word(std::string(1, static_cast<char>(code))).c_str());
}

// The message for an option that getopt_long refused: unknown (code 0 for a long one, the
// letter for a short one), or a long option without a value given one ("--quiet=yes", code its
// value). word is the argument last read.
std::string refused_option(std::string_view word, int code) {
    if (code == 0) {
        // getopt_long refuses a prefix of several long options as it refuses an unknown one;
        // the message tells them apart, as getopt_long's own does.
        std::string possibilities;
        const std::string_view name =
            word.substr(0, 2) == "--" ? word.substr(2, word.find('=') - 2) : "";
        if (!name.empty()) { // "--=x" abbreviates nothing
            for (const option& entry : long_options) {
                if (entry.name != nullptr &&
                    std::string_view(entry.name).substr(0, name.size()) == name) {
                    possibilities +=
                        std::string(possibilities.empty() ? "" : " ") + "'--" + entry.name + "'";
                }
            }
        }
        if (possibilities.find(' ') != std::string::npos) {
            return channels_message_text(message_ambiguous_option, quoted_word(word).c_str(),
                                         possibilities.c_str());
        }
        return channels_message_text(message_unrecognized_option, quoted_word(word).c_str());
    }
    const bool known_short = code < 256 && std::strchr(short_options, code) != nullptr;
    if (code >= 256 || known_short) {
        return channels_message_text(message_no_argument_allowed,
                                     quoted_word(word.substr(0, word.find('='))).c_str());
    }
    return channels_message_text(message_invalid_option,
                                 quoted_word(std::string(1, static_cast<char>(code))).c_str());
}

} // namespace

std::optional<uint64_t> byte_count_parse(const char* text) {
    const std::string_view view(text);
    uint64_t value = 0;
    const auto [stop, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    if (error != std::errc() || stop == view.data()) {
        return std::nullopt;
    }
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
    if (value == 0 || value > (UINT64_MAX >> shift)) {
        return std::nullopt;
    }
    return value << shift;
}

std::optional<int32_t> network_id_parse(const char* text) {
    std::string_view view(text);
    int base = 10;
    if (view.substr(0, 2) == "0x" || view.substr(0, 2) == "0X") {
        view.remove_prefix(2);
        base = 16;
    }
    uint32_t value = 0;
    const auto [stop, error] = std::from_chars(view.data(), view.data() + view.size(), value, base);
    if (error != std::errc() || view.empty() || stop != view.data() + view.size() ||
        value > 0xFFFF) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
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

void channels_options_print_help(FILE* out) {
    std::fputs(
        "Usage: satsi-channels [OPTION]... FILE...\n"
        "Print the channel list of recorded MPEG-2 transport streams of Japanese digital\n"
        "broadcasting (BS, 110\xC2\xB0 CS, terrestrial, cable) in UTF-8. Several FILEs make\n"
        "one list; FILE - is standard input.\n"
        "\n"
        "  -f, --format=FORMAT    the listing's format (default text):\n",
        out);
    for (const output_format& format : output_formats()) {
        std::fprintf(out, "%27s%-11s%s", "", format.name, format.description);
        if (format.alias != nullptr) {
            std::fprintf(out, " (also %s)", format.alias);
        }
        std::fputc('\n', out);
    }
    std::fputs("      --channel-style=STYLE\n"
               "                         channel ids as recpt1 spells them (default: 27,\n"
               "                         BS01_0, CS2) or as recisdb does (T27, BS01_0, CS02)\n"
               "      --per-service      mirakurun: an entry per service with its serviceId;\n"
               "                         mirakc: each channel's services listed\n"
               "      --all-networks     also the other networks that the NIT announces\n"
               "      --halfwidth        full-width letters, digits and signs in names as ASCII\n"
               "      --symbols=STYLE    ARIB's additional symbols as unicode (default) or\n"
               "                         brackets\n"
               "      --types=LIST       only these service types, separated by commas: numbers\n"
               "                         (1, 0xA1) or television (tv), radio, data, all\n"
               "                         (default all; for mirakurun, mirakc and dvbv5\n"
               "                         television,radio)\n"
               "      --free-only        only services that are not scrambled (free_CA_mode 0)\n"
               "      --network=ID       only network ID (decimal or 0x hexadecimal); repeatable\n"
               "  -o, --output=FILE      write the list to FILE, replacing it only with a whole,\n"
               "                         complete, non-empty list\n"
               "      --allow-incomplete with -o, write an incomplete list too\n"
               "      --max-bytes=N      read at most N bytes of each FILE (N may end in K, M\n"
               "                         or G: KiB, MiB, GiB)\n"
               "      --timeout=SECONDS  read each FILE for at most SECONDS (below 31536000,\n"
               "                         a year)\n"
               "  -q, --quiet            no progress line and no account of what is missing\n"
               "      --progress         a progress line on standard error, whatever it is\n"
               "      --no-progress      no progress line\n"
               "  -h, --help             print this help and exit\n"
               "      --version          print the version and exit\n"
               "\n"
               "Exit status: 0 when the list is complete; 1 for a usage, open, read or write\n"
               "error, a lack of memory, and a complete but empty list that -o did not write;\n"
               "2 when the input ended, or a bound was reached, before the list was complete.\n",
               out);
}

channels_command_line channels_options_parse(int argc, char** argv, FILE* out, FILE* err) {
    channels_command_line result;
    channels_options& options = result.options;
    bool progress_given = false;
    opterr = 0; // messages of our own, with the program's name rather than argv[0]
    optind = 0; // a fresh scan: getopt_long keeps its state between calls
    while (true) {
        const int code = getopt_long(argc, argv, short_options, long_options, nullptr);
        if (code == -1) {
            break;
        }
        switch (code) {
        case 'f':
            options.format = output_format_find(optarg);
            if (options.format == nullptr) {
                result.status =
                    usage_error(err, invalid_value(code, optarg, output_format_names().c_str()));
                return result;
            }
            break;
        case option_channel_style:
            if (const std::optional<channel_style> style = channel_style_parse(optarg)) {
                options.style = *style;
            } else {
                result.status = usage_error(err, invalid_value(code, optarg, "recpt1 or recisdb"));
                return result;
            }
            break;
        case option_per_service:
            options.per_service = true;
            break;
        case option_all_networks:
            options.all_networks = true;
            break;
        case option_halfwidth:
            options.halfwidth = true;
            break;
        case option_symbols:
            if (const std::optional<arib_symbols> symbols = symbols_parse(optarg)) {
                options.symbols = *symbols;
            } else {
                result.status =
                    usage_error(err, invalid_value(code, optarg, "unicode or brackets"));
                return result;
            }
            break;
        case option_types:
            if (const std::optional<service_type_set> types = service_type_set_parse(optarg)) {
                options.types = *types;
            } else {
                result.status = usage_error(
                    err, invalid_value(code, optarg,
                                       "service_type numbers or television, radio, data, all"));
                return result;
            }
            options.types_given = true;
            break;
        case option_free_only:
            options.free_only = true;
            break;
        case option_network:
            if (const std::optional<int32_t> network_id = network_id_parse(optarg)) {
                options.network_ids.push_back(*network_id);
            } else {
                result.status =
                    usage_error(err, invalid_value(code, optarg, "a network_id from 0 to 65535"));
                return result;
            }
            break;
        case 'o':
            if (*optarg == '\0') {
                result.status = usage_error(err, invalid_value(code, optarg, "a file name"));
                return result;
            }
            options.output = optarg;
            break;
        case option_allow_incomplete:
            options.allow_incomplete = true;
            break;
        case option_max_bytes:
            if (const std::optional<uint64_t> bytes = byte_count_parse(optarg)) {
                options.max_bytes = *bytes;
            } else {
                result.status =
                    usage_error(err, invalid_value(code, optarg, "a byte count above 0"));
                return result;
            }
            break;
        case option_timeout:
            if (const std::optional<int64_t> timeout_ms = timeout_parse(optarg)) {
                options.timeout_ms = *timeout_ms;
            } else {
                result.status = usage_error(
                    err, invalid_value(code, optarg, "seconds above 0 and below 31536000, a year"));
                return result;
            }
            break;
        case 'q':
            options.quiet = true;
            break;
        case option_progress:
            options.progress = progress_choice::on;
            progress_given = true;
            break;
        case option_no_progress:
            options.progress = progress_choice::off;
            progress_given = true;
            break;
        case 'h':
            channels_options_print_help(out);
            return result;
        case option_version:
            std::fprintf(out, "%s %s\n", channels_program_name, SATSI_VERSION);
            return result;
        case ':':
            result.status = usage_error(err, missing_argument(argv[optind - 1], optopt));
            return result;
        default:
            result.status = usage_error(err, refused_option(argv[optind - 1], optopt));
            return result;
        }
    }
    if (options.quiet && !progress_given) {
        options.progress = progress_choice::off;
    }
    for (int index = optind; index < argc; ++index) {
        options.files.emplace_back(argv[index]);
    }
    if (options.files.empty()) {
        result.status = usage_error(err, message_no_file);
        return result;
    }
    result.run = true;
    return result;
}
