#include "scan/tuner_setup.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "cli/quoted_name.h"
#include "scan/dvbv5_plan.h"
#include "scan/scan_messages.h"
#include "scan/tuner_discovery.h"
#include "scan/tuners_files.h"

namespace {

// The command as one line, its words separated by spaces.
std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words) {
        out += (out.empty() ? "" : " ") + word;
    }
    return out;
}

// The discovery options of the command line, with dvbv5-zap given channels.
discovery_options discovery_of(const scan_options& options, const std::string& channels) {
    discovery_options discovery;
    discovery.device_dir = options.device_dir;
    const char* path = std::getenv("PATH");
    discovery.path = path != nullptr ? path : "";
    discovery.style = options.style;
    discovery.style_given = options.style_given;
    discovery.dvbv5_channels = channels;
    return discovery;
}

// Writes the table of tuners found: device, types, state and command, columns aligned.
void print_tuners(const tuner_discovery& found, const std::string& device_dir, FILE* out) {
    if (found.tuners.empty()) {
        std::fprintf(out, "no tuner device in %s\n", device_dir.c_str());
        return;
    }
    size_t device_width = 6;
    size_t state_width = 5;
    for (const found_tuner& tuner : found.tuners) {
        device_width = std::max(device_width, tuner.device.size());
        state_width = std::max(state_width, device_state_words(tuner).size());
    }
    const int device_column = static_cast<int>(device_width);
    const int state_column = static_cast<int>(state_width);
    std::fprintf(out, "%-*s  %-8s  %-*s  %s\n", device_column, "DEVICE", "TYPES", state_column,
                 "STATE", "COMMAND");
    bool zap = false;
    for (const found_tuner& tuner : found.tuners) {
        const std::string command =
            tuner.tuner.arguments.empty()
                ? std::string(tuner.driver == "DVB adapter" ? "no dvbv5-zap on PATH"
                                                            : "no recisdb or recpt1 on PATH")
                : joined(tuner.tuner.arguments);
        zap = zap || tuner.recorder == "dvbv5-zap";
        std::fprintf(out, "%-*s  %-8s  %-*s  %s\n", device_column, tuner.device.c_str(),
                     tuner_types_words(tuner.receives).c_str(), state_column,
                     device_state_words(tuner).c_str(), command.c_str());
    }
    if (zap) {
        std::fputs("FILE: the channel file that satsi-scan --list-dvbv5-channels prints\n", out);
    }
}

} // namespace

tuner_setup tuner_setup_prepare(scan_options& options, FILE* out, FILE* err) {
    tuner_setup setup;
    if (options.list_dvbv5_plan) {
        std::fputs(dvbv5_plan_file(options.style).c_str(), out);
        setup.run = false;
        return setup;
    }
    if (options.list_tuners) {
        const tuner_discovery found = tuner_discovery_run(discovery_of(options, "FILE"));
        print_tuners(found, options.device_dir, out);
        setup.run = false;
        // A listing without a tuner a scan could use fails, so that a script notices.
        setup.status = tuner_discovery_usable(found).empty() ? 1 : 0;
        return setup;
    }
    if (!options.tuners.empty()) {
        return setup;
    }
    // The channel file is made before the tuners are chosen, so that their commands name it.
    const char* temporary = std::getenv("TMPDIR");
    std::string path =
        std::string(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") +
        "/satsi-scan-dvbv5-XXXXXX";
    const tuner_discovery found = tuner_discovery_run(discovery_of(options, path));
    std::vector<scan_tuner> usable = tuner_discovery_usable(found);
    std::string names;
    for (const found_tuner& tuner : found.tuners) {
        const bool receives = tuner.receives[0] || tuner.receives[1] || tuner.receives[2];
        if (tuner.state == device_state::free && !tuner.tuner.arguments.empty() && receives) {
            // The recorder too: it decides how the channel ids of every listing are spelt.
            names += (names.empty() ? "" : ", ") + quoted_name(tuner.device) + " (" +
                     tuner_types_words(tuner.receives) + " by " + tuner.recorder + ")";
            continue;
        }
        const std::string why = tuner.state != device_state::free ? device_state_words(tuner)
                                : !receives ? "it receives no ISDB delivery system"
                                            : "no recorder on PATH";
        scan_message_put(err, scan_message_tuner_left_out, quoted_name(tuner.device).c_str(),
                         why.c_str());
    }
    if (usable.empty()) {
        scan_message_put(err, scan_message_no_tuner, quoted_name(options.device_dir).c_str());
        setup.run = false;
        setup.status = 1;
        return setup;
    }
    if (!options.style_given) {
        options.style = found.style;
    }
    const bool zap = std::any_of(usable.begin(), usable.end(), [](const scan_tuner& tuner) {
        return tuner.arguments[0] == "dvbv5-zap";
    });
    if (zap) {
        std::vector<char> name(path.begin(), path.end());
        name.push_back('\0');
        const int fd = mkstemp(name.data());
        const std::string plan = dvbv5_plan_file(options.style);
        if (fd < 0 || write(fd, plan.data(), plan.size()) != static_cast<ssize_t>(plan.size())) {
            scan_message_put(err, scan_message_file_error, quoted_name(name.data()).c_str(),
                             std::strerror(errno));
            if (fd >= 0) {
                close(fd);
                unlink(name.data());
            }
            setup.run = false;
            setup.status = 1;
            return setup;
        }
        close(fd);
        setup.dvbv5_file = name.data();
        // The servers tune by the scan's own listing, in the folder the files are written to.
        char folder[PATH_MAX];
        const bool absolute =
            !options.output_dir.empty() && realpath(options.output_dir.c_str(), folder) != nullptr;
        tuner_setup_point_dvbv5(usable, path, setup.dvbv5_file, absolute ? folder : "");
    }
    // A found tuner's command names the device folder, and dvbv5-zap's the output folder: a
    // tuners file that cannot carry it is refused before the scan, as a --tuner is, rather
    // than left out of the folder beside the new channel lists.
    if (!options.output_dir.empty()) {
        if (const std::string why = tuners_files_check(usable); !why.empty()) {
            scan_message_put(err, "%s", why.c_str());
            tuner_setup_finish(setup);
            setup.dvbv5_file.clear();
            setup.run = false;
            setup.status = 1;
            return setup;
        }
    }
    scan_message_put(err, scan_message_tuners_found, usable.size(), usable.size() == 1 ? "" : "s",
                     quoted_name(options.device_dir).c_str(), names.c_str());
    options.tuners = std::move(usable);
    return setup;
}

void tuner_setup_point_dvbv5(std::vector<scan_tuner>& tuners, const std::string& placeholder,
                             const std::string& file, const std::string& folder) {
    for (scan_tuner& tuner : tuners) {
        for (std::string& argument : tuner.arguments) {
            if (argument != placeholder) {
                continue;
            }
            argument = file;
            // The listing's stream ids are those the NIT gives, where the scan's file has the
            // slots of the band plan.
            if (!folder.empty()) {
                tuner.server_arguments = tuner.arguments;
                std::replace(tuner.server_arguments.begin(), tuner.server_arguments.end(), file,
                             folder + "/dvbv5-channels.conf");
            }
        }
    }
}

void tuner_setup_finish(const tuner_setup& setup) {
    if (!setup.dvbv5_file.empty()) {
        unlink(setup.dvbv5_file.c_str());
    }
}
