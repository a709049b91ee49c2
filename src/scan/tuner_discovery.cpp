#include "scan/tuner_discovery.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/dvb/frontend.h>
#include <string_view>
#include <sys/ioctl.h>
#include <unistd.h>

#include "scan/scan_plan.h"

namespace {

// What a device name tells: the family and the types each of its nodes receives.
struct naming_rule {
    const char* prefix; // the name up to the node number
    const char* driver;
    // The types of node n: a pattern of four nodes ("SSTT": satellite, satellite, terrestrial,
    // terrestrial), or "B" for every node receiving both, "T" for terrestrial only.
    const char* pattern;
};

// The character devices of the Linux ISDB tuner drivers, as each driver names its nodes:
// px4_drv's px4video (PX-W3U4/W3PE4/W3PE5 0-3 and PX-Q3U4/Q3PE4/Q3PE5 0-7, satellite on the
// first two of every four), its multi-tuners that receive both on every node (PX-MLT5PE,
// PX-MLT8PE, PX-M1UR, DTV02-1T1S-U, DTV02A-4TS-P) and PX-S1UR (terrestrial only); the PT3's
// pt3video and PT1/PT2's pt1video, two satellite then two terrestrial nodes per card.
constexpr naming_rule naming_rules[] = {
    {"px4video", "px4_drv PX-W3/Q3", "SSTT"},
    {"pxmlt5video", "px4_drv PX-MLT5PE", "B"},
    {"pxmlt8video", "px4_drv PX-MLT8PE", "B"},
    {"pxm1urvideo", "px4_drv PX-M1UR", "B"},
    {"pxs1urvideo", "px4_drv PX-S1UR", "T"},
    {"isdb2056video", "px4_drv DTV02-1T1S-U", "B"},
    {"isdb6014video", "px4_drv DTV02A-4TS-P", "B"},
    {"pt3video", "PT3", "SSTT"},
    {"pt1video", "PT1/PT2", "SSTT"},
};

// The delivery systems of the DVB API (linux/dvb/frontend.h) a tuner of Japan's broadcasts has.
constexpr uint32_t delivery_isdb_t = SYS_ISDBT;
constexpr uint32_t delivery_isdb_s = SYS_ISDBS;

// The node number that name carries behind prefix, or -1 when it is not prefix and digits.
int node_number(std::string_view name, std::string_view prefix) {
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix ||
        name.size() - prefix.size() > 4) {
        return -1;
    }
    int number = 0;
    for (const char digit : name.substr(prefix.size())) {
        if (digit < '0' || digit > '9') {
            return -1;
        }
        number = number * 10 + (digit - '0');
    }
    return number;
}

// The names in directory, sorted; none when it cannot be read.
std::vector<std::string> names_in(const std::string& directory) {
    std::vector<std::string> names;
    DIR* folder = opendir(directory.c_str());
    if (folder == nullptr) {
        return names;
    }
    while (const dirent* entry = readdir(folder)) {
        names.emplace_back(entry->d_name);
    }
    closedir(folder);
    // Numbers in their order: px4video2 before px4video10.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return names;
}

// The first of programs that is an executable file in a folder of path, or "".
std::string find_program(const std::string& path, const std::vector<const char*>& programs) {
    for (const char* program : programs) {
        size_t start = 0;
        while (start <= path.size()) {
            const size_t end = std::min(path.find(':', start), path.size());
            // An empty or relative entry of PATH names a folder by the current one, which a
            // scan never trusts.
            if (end > start && path[start] == '/') {
                const std::string candidate = path.substr(start, end - start) + "/" + program;
                if (access(candidate.c_str(), X_OK) == 0) {
                    return program;
                }
            }
            start = end + 1;
        }
    }
    return "";
}

// Opens the device as its driver allows one user and closes it at once: a second open of a
// node in use fails with EALREADY (px4_drv), EIO (PT1, PT2, PT3) or EBUSY (a DVB frontend
// opened for writing), and with EACCES for a user without the right.
void probe(found_tuner& found, const discovery_options& options, int flags) {
    const int fd = options.open_device(found.device, flags | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        close(fd);
        found.state = device_state::free;
        return;
    }
    found.error = errno;
    switch (found.error) {
    case EALREADY:
    case EIO:
    case EBUSY:
        found.state = device_state::busy;
        break;
    case EACCES:
    case EPERM:
        found.state = device_state::no_access;
        break;
    default:
        found.state = device_state::unusable;
        break;
    }
}

// The delivery systems of the frontend by the system's ioctl.
bool system_delivery_systems(int fd, std::vector<uint32_t>& systems) {
    dtv_property property{};
    property.cmd = DTV_ENUM_DELSYS;
    dtv_properties properties{};
    properties.num = 1;
    properties.props = &property;
    if (ioctl(fd, FE_GET_PROPERTY, &properties) != 0) {
        return false;
    }
    const uint32_t count = std::min<uint32_t>(property.u.buffer.len, sizeof property.u.buffer.data);
    systems.assign(property.u.buffer.data, property.u.buffer.data + count);
    return true;
}

// The command of the chosen recorder for a character device.
std::vector<std::string> chardev_command(const std::string& recorder, const std::string& device) {
    if (recorder == "recisdb") {
        // The stream as broadcast: the tuner servers descramble with their own decoder.
        return {"recisdb",   "tune",      "--device",    device,
                "--channel", "{channel}", "--no-decode", "-"};
    }
    return {"recpt1", "--device", device, "{channel}", "-", "-"};
}

// The DVB adapters' frontends under device_dir/dvb, each with its receiving types from the
// delivery systems it reports.
void find_dvb(tuner_discovery& found, const discovery_options& options, const std::string& zap) {
    const std::string dvb = options.device_dir + "/dvb";
    for (const std::string& adapter : names_in(dvb)) {
        const int adapter_number = node_number(adapter, "adapter");
        if (adapter_number < 0) {
            continue;
        }
        for (const std::string& frontend : names_in(dvb + "/" + adapter)) {
            const int frontend_number = node_number(frontend, "frontend");
            if (frontend_number < 0) {
                continue;
            }
            found_tuner tuner;
            tuner.device = dvb + "/" + adapter + "/" + frontend;
            tuner.driver = "DVB adapter";
            // Named as Mirakurun names the adapters it finds, the frontend behind when not 0.
            tuner.tuner.name = adapter + (frontend_number == 0 ? "" : "-" + frontend);
            // A frontend answers FE_GET_PROPERTY on a read-only descriptor, which any number of
            // programs may hold, even while another tunes it.
            std::vector<uint32_t> systems;
            const int fd = options.open_device(tuner.device, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) {
                tuner.error = errno;
                tuner.state = tuner.error == EACCES || tuner.error == EPERM
                                  ? device_state::no_access
                                  : device_state::unusable;
                found.tuners.push_back(std::move(tuner));
                continue;
            }
            const bool answered = options.delivery_systems(fd, systems);
            close(fd);
            const auto has = [&](uint32_t system) {
                return std::find(systems.begin(), systems.end(), system) != systems.end();
            };
            tuner.receives[static_cast<int>(scan_tuner_type::GR)] = has(delivery_isdb_t);
            tuner.receives[static_cast<int>(scan_tuner_type::BS)] = has(delivery_isdb_s);
            tuner.receives[static_cast<int>(scan_tuner_type::CS)] = has(delivery_isdb_s);
            if (!answered) {
                tuner.state = device_state::unusable;
                tuner.error = ENOTTY;
                found.tuners.push_back(std::move(tuner));
                continue;
            }
            // Tuning takes the frontend's one writer's place: a read-write open tells whether
            // another program has it.
            probe(tuner, options, O_RDWR);
            if (!zap.empty()) {
                tuner.recorder = zap;
                tuner.tuner.arguments = {"dvbv5-zap",
                                         "-a",
                                         std::to_string(adapter_number),
                                         "-f",
                                         std::to_string(frontend_number),
                                         "-c",
                                         options.dvbv5_channels,
                                         "-P",
                                         "-o",
                                         "-",
                                         "{channel}"};
            }
            found.tuners.push_back(std::move(tuner));
        }
    }
}

} // namespace

tuner_discovery tuner_discovery_run(const discovery_options& given) {
    discovery_options options = given;
    if (!options.open_device) {
        options.open_device = [](const std::string& path, int flags) {
            return open(path.c_str(), flags);
        };
    }
    if (!options.delivery_systems) {
        options.delivery_systems = system_delivery_systems;
    }
    tuner_discovery found;
    // recisdb takes a BS stream by its id (--tsid) and so is preferred; a channel style given
    // on the command line picks the recorder that spells channels so.
    std::vector<const char*> recorders = {"recisdb", "recpt1"};
    if (options.style_given) {
        recorders = {options.style == channel_style::recisdb ? "recisdb" : "recpt1"};
    }
    const std::string recorder = find_program(options.path, recorders);
    found.style = recorder == "recisdb" ? channel_style::recisdb : options.style;
    for (const std::string& name : names_in(options.device_dir)) {
        for (const naming_rule& rule : naming_rules) {
            const int node = node_number(name, rule.prefix);
            if (node < 0) {
                continue;
            }
            found_tuner tuner;
            tuner.device = options.device_dir + "/" + name;
            tuner.driver = rule.driver;
            tuner.tuner.name = name;
            const char kind =
                rule.pattern[std::string_view(rule.pattern).size() == 4 ? node % 4 : 0];
            const bool satellite = kind == 'S' || kind == 'B';
            const bool terrestrial = kind == 'T' || kind == 'B';
            tuner.receives[static_cast<int>(scan_tuner_type::GR)] = terrestrial;
            tuner.receives[static_cast<int>(scan_tuner_type::BS)] = satellite;
            tuner.receives[static_cast<int>(scan_tuner_type::CS)] = satellite;
            probe(tuner, options, O_RDONLY);
            if (!recorder.empty()) {
                tuner.recorder = recorder;
                tuner.tuner.arguments = chardev_command(recorder, tuner.device);
            }
            found.tuners.push_back(std::move(tuner));
            break;
        }
    }
    find_dvb(found, options, find_program(options.path, {"dvbv5-zap"}));
    for (found_tuner& tuner : found.tuners) {
        for (int type = 0; type < 3; ++type) {
            tuner.tuner.receives[type] = tuner.receives[type];
        }
    }
    return found;
}

std::vector<scan_tuner> tuner_discovery_usable(const tuner_discovery& found) {
    std::vector<scan_tuner> usable;
    for (const found_tuner& tuner : found.tuners) {
        const bool receives = tuner.receives[0] || tuner.receives[1] || tuner.receives[2];
        if (tuner.state == device_state::free && receives && !tuner.tuner.arguments.empty()) {
            usable.push_back(tuner.tuner);
        }
    }
    return usable;
}

std::string device_state_words(const found_tuner& tuner) {
    switch (tuner.state) {
    case device_state::free:
        return "free";
    case device_state::busy:
        return std::string("busy (") + std::strerror(tuner.error) + ")";
    case device_state::no_access:
        return std::string("not open to this user (") + std::strerror(tuner.error) + ")";
    case device_state::unusable:
        break;
    }
    return std::string("unusable (") + std::strerror(tuner.error) + ")";
}

std::string tuner_types_words(const bool (&receives)[3]) {
    std::string out;
    for (int type = 0; type < 3; ++type) {
        if (receives[type]) {
            out += (out.empty() ? "" : ",") +
                   std::string(scan_tuner_type_name(static_cast<scan_tuner_type>(type)));
        }
    }
    return out.empty() ? "-" : out;
}
