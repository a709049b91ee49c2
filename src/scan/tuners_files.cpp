#include "scan/tuners_files.h"

#include <set>
#include <string_view>

#include "channels/output_escapes.h"
#include "cli/quoted_name.h"
#include "scan/scan_messages.h"
#include "scan/scan_plan.h"
#include "text/utf8_code_point.h"

namespace {

constexpr std::string_view channel_holder = "{channel}";
constexpr std::string_view type_holder = "{type}";

// How often holder stands in text.
size_t count_of(std::string_view text, std::string_view holder) {
    size_t count = 0;
    for (size_t at = text.find(holder); at != std::string_view::npos;
         at = text.find(holder, at + holder.size())) {
        ++count;
    }
    return count;
}

// text with every holder replaced by value.
std::string replaced(std::string text, std::string_view holder, std::string_view value) {
    for (size_t at = text.find(holder); at != std::string::npos;
         at = text.find(holder, at + value.size())) {
        text.replace(at, holder.size(), value);
    }
    return text;
}

// The types the tuner receives, and how many.
int type_count(const scan_tuner& tuner) {
    return int{tuner.receives[0]} + int{tuner.receives[1]} + int{tuner.receives[2]};
}

// The one type the tuner receives; GR when it receives several.
scan_tuner_type only_type(const scan_tuner& tuner) {
    for (int type = 0; type < 3; ++type) {
        if (tuner.receives[type]) {
            return static_cast<scan_tuner_type>(type);
        }
    }
    return scan_tuner_type::GR;
}

// The types as a YAML flow sequence: "[GR, BS, CS]".
std::string types_flow(const scan_tuner& tuner) {
    std::string out = "[";
    for (int type = 0; type < 3; ++type) {
        if (tuner.receives[type]) {
            out += (out.size() > 1 ? ", " : "") +
                   std::string(scan_tuner_type_name(static_cast<scan_tuner_type>(type)));
        }
    }
    return out + "]";
}

// The words of the command the servers run.
const std::vector<std::string>& server_words(const scan_tuner& tuner) {
    return tuner.server_arguments.empty() ? tuner.arguments : tuner.server_arguments;
}

// True when text is well-formed UTF-8 without control characters: what a YAML scalar carries
// as it is, where it would replace other bytes and escape the controls.
bool yaml_plain_text(std::string_view text) {
    while (!text.empty()) {
        const utf8_code_point point = utf8_code_point_first(text);
        if (point.length == 0 || point.code_point < 0x20 ||
            (point.code_point >= 0x7F && point.code_point < 0xA0)) {
            return false;
        }
        text.remove_prefix(point.length);
    }
    return true;
}

// The program's file name without its directory.
std::string_view program_of(const scan_tuner& tuner) {
    if (server_words(tuner).empty()) {
        return "";
    }
    const std::string_view program = server_words(tuner)[0];
    const size_t slash = program.rfind('/');
    return slash == std::string_view::npos ? program : program.substr(slash + 1);
}

// The word as a POSIX shell reads it back as one word: as it is when it holds only characters
// that no shell treats apart, else between single quotes (a quote itself as '\'').
std::string shell_word(const std::string& word) {
    const bool plain =
        !word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                "abcdefghijklmnopqrstuvwxyz"
                                                "0123456789_@%+=:,./-{}") == std::string::npos;
    if (plain) {
        return word;
    }
    return "'" + replaced(word, "'", "'\\''") + "'";
}

// True when text holds what Mirakurun 4 takes for a placeholder: "<", letters, digits, ".",
// "_" or "-", and ">".
bool has_mirakurun_holder(std::string_view text) {
    for (size_t open = text.find('<'); open != std::string_view::npos;
         open = text.find('<', open + 1)) {
        const size_t end = text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                  "abcdefghijklmnopqrstuvwxyz0123456789._-",
                                                  open + 1);
        if (end != std::string_view::npos && end > open + 1 && text[end] == '>') {
            return true;
        }
    }
    return false;
}

} // namespace

server_command mirakurun_command(const scan_tuner& tuner) {
    // Mirakurun 4 fills every <name> it finds, an unknown one with nothing; versions before it
    // fill the first <channel> only, split at every space and know no <type>.
    size_t channels = 0;
    std::string command;
    for (const std::string& argument : server_words(tuner)) {
        channels += count_of(argument, channel_holder);
        if (!yaml_plain_text(argument)) {
            return {"", quoted_word(argument) +
                            " holds control characters or bytes that are not UTF-8 text"};
        }
        if (has_mirakurun_holder(argument)) {
            return {"", quoted_word(argument) + " holds a <name> that Mirakurun would replace"};
        }
        if (argument.find('"') != std::string::npos || argument.find('\'') != std::string::npos) {
            return {"", quoted_word(argument) + " holds a quote, which Mirakurun 4 removes"};
        }
        if (argument.find(' ') != std::string::npos) {
            return {"", quoted_word(argument) + " holds a space, at which Mirakurun 3 splits"};
        }
        std::string word = replaced(argument, channel_holder, "<channel>");
        if (word.find(type_holder) != std::string::npos) {
            if (type_count(tuner) != 1) {
                return {"", "{type} in a tuner of several types: Mirakurun 3 has no "
                            "placeholder for the type (give the tuner one type with "
                            "--tuner-types)"};
            }
            // A tuner of one type is always tuned to it.
            word = replaced(word, type_holder, scan_tuner_type_name(only_type(tuner)));
        }
        command += (command.empty() ? "" : " ") + word;
    }
    if (channels != 1) {
        return {"", channels == 0 ? "no {channel} to tune by"
                                  : "{channel} more than once: Mirakurun 3 fills only the first"};
    }
    return {command, ""};
}

server_command mirakc_command(const scan_tuner& tuner) {
    // recisdb tunes a BS stream by its transport_stream_id with --tsid, which the BS entries of
    // the channels carry in extra-args; recpt1 and dvbv5-zap take no such option.
    const bool takes_tsid = program_of(tuner) == "recisdb";
    std::string command;
    bool channel_seen = false;
    for (const std::string& argument : server_words(tuner)) {
        // mirakc renders the command as a Mustache template before it splits it.
        if (argument.find("{{") != std::string::npos || argument.find("}}") != std::string::npos) {
            return {"", quoted_word(argument) + " holds braces that mirakc's template would read"};
        }
        const bool has_channel = argument.find(channel_holder) != std::string::npos;
        std::string word = shell_word(argument);
        word = replaced(replaced(word, channel_holder, "{{{channel}}}"), type_holder,
                        "{{{channel_type}}}");
        command += (command.empty() ? "" : " ") + word;
        if (has_channel && takes_tsid && !channel_seen) {
            command += " {{{extra_args}}}";
        }
        channel_seen = channel_seen || has_channel;
    }
    if (!channel_seen) {
        return {"", "no {channel} to tune by"};
    }
    return {command, ""};
}

std::vector<std::string> tuner_names(const std::vector<scan_tuner>& tuners) {
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (size_t index = 0; index < tuners.size(); ++index) {
        const scan_tuner& tuner = tuners[index];
        std::string name = tuner.name;
        for (size_t word = 1; name.empty() && word < tuner.arguments.size(); ++word) {
            const std::string& argument = tuner.arguments[word];
            if (argument.rfind("/dev/", 0) == 0 && argument.size() > 5) {
                name = replaced(argument.substr(5), "/", "-");
            }
        }
        if (name.empty()) {
            name = "tuner" + std::to_string(index + 1);
        }
        // Both servers refuse two tuners of one name; the second of a device gets its place,
        // and that again while another tuner has the name so made.
        while (taken.contains(name)) {
            name += "-" + std::to_string(index + 1);
        }
        taken.insert(name);
        names.push_back(std::move(name));
    }
    return names;
}

std::string tuners_files_check(const std::vector<scan_tuner>& tuners) {
    const std::vector<std::string> names = tuner_names(tuners);
    for (size_t index = 0; index < tuners.size(); ++index) {
        const std::string& why = mirakurun_command(tuners[index]).error;
        if (!why.empty()) {
            return scan_message_text(scan_message_tuner_unwritable, names[index].c_str(),
                                     "Mirakurun", why.c_str());
        }
        const std::string& mirakc_why = mirakc_command(tuners[index]).error;
        if (!mirakc_why.empty()) {
            return scan_message_text(scan_message_tuner_unwritable, names[index].c_str(), "mirakc",
                                     mirakc_why.c_str());
        }
    }
    return "";
}

std::vector<server_file> tuners_files(const std::string& mirakc_channels,
                                      const std::vector<scan_tuner>& tuners) {
    if (tuners.empty() || !tuners_files_check(tuners).empty()) {
        return {};
    }
    std::string mirakc = mirakc_channels;
    const std::vector<std::string> names = tuner_names(tuners);
    std::string mirakurun;
    mirakc += "tuners:\n";
    for (size_t index = 0; index < tuners.size(); ++index) {
        const std::string name = yaml_double_quoted(names[index]);
        const std::string types = types_flow(tuners[index]);
        mirakurun += "- name: " + name + "\n  types: " + types + "\n  command: " +
                     yaml_double_quoted(mirakurun_command(tuners[index]).command) +
                     "\n  isDisabled: false\n";
        mirakc += "  - name: " + name + "\n    types: " + types +
                  "\n    command: " + yaml_double_quoted(mirakc_command(tuners[index]).command) +
                  "\n    disabled: false\n";
    }
    return {{"tuners.yml", mirakurun}, {"mirakc-config.yml", mirakc}};
}
