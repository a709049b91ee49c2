// Finding the tuners in a made-up device folder: regular files stand in for the character
// devices and DVB frontends, and the test's own open and ioctl stand in for what a driver
// answers for a device another program holds and for a frontend's delivery systems. Then the
// real binary: --list-tuners, and a scan without --tuner through a recpt1 on PATH that serves
// the fake tuner's recordings.
#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "run_satsi.h"
#include "scan/tuner_discovery.h"
#include "scan/tuner_setup.h"
#include "scan/tuners_files.h"
#include "scan_streams.h"
#include "stream_builder.h"

namespace sb = stream_builder;
namespace ss = scan_streams;

namespace {

// Makes the empty files of names under directory, folders included.
void make_files(const std::string& directory, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        const std::filesystem::path path = directory + "/" + name;
        std::filesystem::create_directories(path.parent_path());
        ASSERT_TRUE(sb::write_file(path.string(), {})) << path;
    }
}

// A folder of PATH holding an executable script for each name.
std::string program_folder(const std::map<std::string, std::string>& scripts) {
    const std::string folder = sb::temp_directory();
    for (const auto& [name, body] : scripts) {
        const std::string path = folder + "/" + name;
        const std::string text = "#!/bin/sh\n" + body + "\n";
        EXPECT_TRUE(sb::write_file(path, std::vector<uint8_t>(text.begin(), text.end())));
        chmod(path.c_str(), 0755);
    }
    return folder;
}

// The discovery of directory with the recorders of path, where the devices of busy answer
// their open with its errno (as a driver answers for a node another program holds) and each
// DVB frontend reports the delivery systems of frontends.
discovery_options options_of(const std::string& directory, const std::string& path,
                             const std::map<std::string, int>& busy = {},
                             const std::map<std::string, std::vector<uint32_t>>& frontends = {}) {
    discovery_options options;
    options.device_dir = directory;
    options.path = path;
    options.dvbv5_channels = "/run/plan.conf";
    auto opened = std::make_shared<std::map<int, std::string>>();
    options.open_device = [directory, busy, opened](const std::string& device, int flags) {
        const std::string name = device.substr(directory.size() + 1);
        if (const auto held = busy.find(name); held != busy.end()) {
            // A frontend is held for writing only: read-only opens still succeed.
            if (name.find("frontend") == std::string::npos || (flags & O_ACCMODE) != O_RDONLY) {
                errno = held->second;
                return -1;
            }
        }
        const int fd = open(device.c_str(), O_RDONLY | O_CLOEXEC);
        (*opened)[fd] = name;
        return fd;
    };
    options.delivery_systems = [frontends, opened](int fd, std::vector<uint32_t>& systems) {
        const auto found = frontends.find((*opened)[fd]);
        if (found == frontends.end()) {
            return false;
        }
        systems = found->second;
        return true;
    };
    return options;
}

// The DVB API's delivery systems (linux/dvb/frontend.h): DVB-T, ISDB-T, ISDB-S.
constexpr uint32_t dvb_t = 3;
constexpr uint32_t isdb_t = 8;
constexpr uint32_t isdb_s = 9;

TEST(tuner_discovery, names_each_driver_s_devices_with_the_types_they_receive) {
    const std::string dev = sb::temp_directory();
    make_files(dev, {"px4video0", "px4video1", "px4video2", "px4video3", "px4video6",
                     "pxmlt8video7", "pxs1urvideo0", "isdb2056video0", "pt3video5", "pt1video2",
                     "pxm1urvideo0", "isdb6014video3", "pxmlt5video0",
                     // Names of no tuner driver.
                     "px4video", "px4videoA", "isdb2056nvideo0", "video0", "dvb/adapter0/demux0",
                     "dvb/adapter0/frontend0", "dvb/adapter1/frontend0", "dvb/adapter2/frontend1",
                     "dvb/adapter3/frontend0", "dvb/adapterX/frontend0"});
    const std::string path = program_folder({{"recpt1", "exit 0"}});
    const tuner_discovery found =
        tuner_discovery_run(options_of(dev, path, {},
                                       {{"dvb/adapter0/frontend0", {isdb_t}},
                                        {"dvb/adapter1/frontend0", {isdb_s}},
                                        {"dvb/adapter2/frontend1", {isdb_t, isdb_s}},
                                        {"dvb/adapter3/frontend0", {dvb_t}}}));
    const std::map<std::string, std::string> expected = {
        {"px4video0", "BS,CS"},
        {"px4video1", "BS,CS"},
        {"px4video2", "GR"},
        {"px4video3", "GR"},
        {"px4video6", "GR"}, // the second PX-Q3's pattern repeats the first's
        {"pxmlt8video7", "GR,BS,CS"},
        {"pxmlt5video0", "GR,BS,CS"},
        {"pxm1urvideo0", "GR,BS,CS"},
        {"pxs1urvideo0", "GR"},
        {"isdb2056video0", "GR,BS,CS"},
        {"isdb6014video3", "GR,BS,CS"},
        {"pt3video5", "BS,CS"}, // the second card's satellite pair
        {"pt1video2", "GR"},
        {"dvb/adapter0/frontend0", "GR"},
        {"dvb/adapter1/frontend0", "BS,CS"},
        {"dvb/adapter2/frontend1", "GR,BS,CS"},
        {"dvb/adapter3/frontend0", "-"},
    };
    std::map<std::string, std::string> seen;
    for (const found_tuner& tuner : found.tuners) {
        seen[tuner.device.substr(dev.size() + 1)] = tuner_types_words(tuner.receives);
        EXPECT_EQ(tuner.state, device_state::free) << tuner.device;
    }
    EXPECT_EQ(seen, expected);

    // Each gets its recorder's command; a DVB adapter gets dvbv5-zap only where it is on PATH.
    for (const found_tuner& tuner : found.tuners) {
        if (tuner.device.find("/dvb/") == std::string::npos) {
            EXPECT_EQ(tuner.tuner.arguments,
                      (std::vector<std::string>{"recpt1", "--device", tuner.device, "{channel}",
                                                "-", "-"}));
        } else {
            EXPECT_TRUE(tuner.tuner.arguments.empty()) << tuner.device;
        }
    }
    // The DVB adapters have no command here; the DVB-T one would receive nothing in any case.
    EXPECT_EQ(tuner_discovery_usable(found).size(), expected.size() - 4);
}

TEST(tuner_discovery, tells_a_device_another_program_holds_from_a_free_one) {
    const std::string dev = sb::temp_directory();
    make_files(dev, {"px4video0", "px4video1", "pt3video2", "pt3video3", "dvb/adapter0/frontend0",
                     "dvb/adapter1/frontend0"});
    const std::string path =
        program_folder({{"recisdb", "exit 0"}, {"recpt1", "exit 0"}, {"dvbv5-zap", "exit 0"}});
    // As the drivers answer a second open: px4_drv EALREADY, PT3 EIO, a DVB frontend that has
    // its writer EBUSY; and a device this user may not open.
    const tuner_discovery found = tuner_discovery_run(
        options_of(dev, path,
                   {{"px4video1", EALREADY},
                    {"pt3video2", EIO},
                    {"dvb/adapter0/frontend0", EBUSY},
                    {"pt3video3", EACCES}},
                   {{"dvb/adapter0/frontend0", {isdb_t}}, {"dvb/adapter1/frontend0", {isdb_s}}}));
    std::map<std::string, device_state> states;
    std::map<std::string, const found_tuner*> by_name;
    for (const found_tuner& tuner : found.tuners) {
        states[tuner.device.substr(dev.size() + 1)] = tuner.state;
        by_name[tuner.device.substr(dev.size() + 1)] = &tuner;
    }
    EXPECT_EQ(states, (std::map<std::string, device_state>{
                          {"px4video0", device_state::free},
                          {"px4video1", device_state::busy},
                          {"pt3video2", device_state::busy},
                          {"pt3video3", device_state::no_access},
                          {"dvb/adapter0/frontend0", device_state::busy},
                          {"dvb/adapter1/frontend0", device_state::free},
                      }));
    // The busy frontend still tells its delivery system through a read-only descriptor.
    EXPECT_EQ(tuner_types_words(by_name["dvb/adapter0/frontend0"]->receives), "GR");
    EXPECT_NE(device_state_words(*by_name["px4video1"]).find("busy"), std::string::npos);

    // recisdb is preferred, its channels spelt its way; dvbv5-zap gets the channel file.
    EXPECT_EQ(found.style, channel_style::recisdb);
    const std::vector<scan_tuner> usable = tuner_discovery_usable(found);
    ASSERT_EQ(usable.size(), 2u);
    EXPECT_EQ(usable[0].arguments,
              (std::vector<std::string>{"recisdb", "tune", "--device", dev + "/px4video0",
                                        "--channel", "{channel}", "--no-decode", "-"}));
    EXPECT_EQ(usable[1].arguments,
              (std::vector<std::string>{"dvbv5-zap", "-a", "1", "-f", "0", "-c", "/run/plan.conf",
                                        "-P", "-o", "-", "{channel}"}));
    EXPECT_FALSE(usable[1].receives[0]);
    EXPECT_TRUE(usable[1].receives[1]);
    // The scan tunes by its own channel file; the servers by the folder's listing, whose stream
    // ids are those the NIT gives.
    std::vector<scan_tuner> pointed = usable;
    tuner_setup_point_dvbv5(pointed, "/run/plan.conf", "/tmp/scan.conf", "/srv/tv");
    EXPECT_EQ(pointed[0].arguments, usable[0].arguments);
    EXPECT_TRUE(pointed[0].server_arguments.empty());
    EXPECT_EQ(pointed[1].arguments[6], "/tmp/scan.conf");
    EXPECT_EQ(mirakurun_command(pointed[1]).command,
              "dvbv5-zap -a 1 -f 0 -c /srv/tv/dvbv5-channels.conf -P -o - <channel>");
    std::vector<scan_tuner> no_folder = usable;
    tuner_setup_point_dvbv5(no_folder, "/run/plan.conf", "/tmp/scan.conf", "");
    EXPECT_TRUE(no_folder[1].server_arguments.empty());

    // A channel style given picks the recorder that spells it.
    discovery_options recpt1 = options_of(dev, path);
    recpt1.style_given = true;
    const tuner_discovery spelt = tuner_discovery_run(recpt1);
    EXPECT_EQ(spelt.style, channel_style::recpt1);
    for (const found_tuner& tuner : spelt.tuners) {
        if (tuner.device.find("/dvb/") == std::string::npos) {
            EXPECT_EQ(tuner.recorder, "recpt1");
        }
    }
}

TEST(tuner_discovery, finds_nothing_without_devices_and_no_command_without_a_recorder) {
    const std::string empty = sb::temp_directory();
    const std::string path = program_folder({{"recpt1", "exit 0"}});
    for (const std::string& dev : {empty, empty + "/missing"}) {
        EXPECT_TRUE(tuner_discovery_run(options_of(dev, path)).tuners.empty()) << dev;
    }
    const std::string dev = sb::temp_directory();
    make_files(dev, {"px4video0"});
    // Neither an empty PATH nor one of folders without a recorder gives a command; an empty
    // entry (the current folder) is not searched.
    for (const std::string& bare : {std::string(), sb::temp_directory(), std::string(":")}) {
        const tuner_discovery found = tuner_discovery_run(options_of(dev, bare));
        ASSERT_EQ(found.tuners.size(), 1u);
        EXPECT_TRUE(found.tuners[0].tuner.arguments.empty());
        EXPECT_TRUE(tuner_discovery_usable(found).empty());
    }
}

// True when pid has ended but is not reaped yet, and so runs nothing.
bool zombie(pid_t pid) {
    const std::string stat = sb::read_file("/proc/" + std::to_string(pid) + "/stat");
    const size_t name_end = stat.rfind(')');
    return name_end != std::string::npos && stat.compare(name_end, 3, ") Z") == 0;
}

// A folder of PATH whose recpt1 serves b's recordings through the fake tuner, logging its
// process ids; PATH is set to it and the system's folders while the object lives.
struct recorder_on_path {
    std::string recordings = sb::temp_directory();
    std::string pid_log = recordings + "/pids";
    std::string saved = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    recorder_on_path() {
        // recpt1 --device DEVICE CHANNEL - -
        const std::string folder = program_folder(
            {{"recpt1", "exec " + std::string(SATSI_FAKE_TUNER) + " --rate=40000000 --pid-log=" +
                            pid_log + " " + recordings + " \"$3\""}});
        setenv("PATH", (folder + ":/usr/bin:/bin").c_str(), 1);
    }
    ~recorder_on_path() { setenv("PATH", saved.c_str(), 1); }
    recorder_on_path(const recorder_on_path&) = delete;
    recorder_on_path& operator=(const recorder_on_path&) = delete;
};

TEST(tuner_discovery, a_scan_without_tuner_uses_and_names_the_free_tuners_it_finds) {
    const recorder_on_path recorder;
    ASSERT_TRUE(ss::put(recorder.recordings, "27.ts", ss::terrestrial(27, 0x7FE1, "Station B", 3)));
    const std::string dev = sb::temp_directory();
    make_files(dev, {"px4video0", "px4video2"});

    const sb::run_output list =
        sb::run_program(SATSI_SCAN_BINARY, {"--list-tuners", "--device-dir=" + dev});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find(dev + "/px4video2  GR        free"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("recpt1 --device " + dev + "/px4video0 {channel} - -"),
              std::string::npos)
        << list.out;

    const std::string out = sb::temp_directory();
    const sb::run_output scan = sb::run_program(
        SATSI_SCAN_BINARY, {"--device-dir", dev, "--terrestrial=27", "-q", "-d", out});
    EXPECT_EQ(scan.status, 0) << scan.err;
    EXPECT_NE(scan.err.find("no --tuner given: scanning with 2 tuners found in " + dev + ": " +
                            dev + "/px4video0 (BS,CS by recpt1), " + dev +
                            "/px4video2 (GR by recpt1)"),
              std::string::npos)
        << scan.err;
    const YAML::Node tuners = YAML::LoadFile(out + "/tuners.yml");
    ASSERT_EQ(tuners.size(), 2u);
    EXPECT_EQ(tuners[1]["name"].as<std::string>(), "px4video2");
    EXPECT_EQ(tuners[1]["command"].as<std::string>(),
              "recpt1 --device " + dev + "/px4video2 <channel> - -");
    EXPECT_EQ(YAML::LoadFile(out + "/channels.yml")[0]["channel"].as<std::string>(), "27");
    // The recorder the scan ran has ended with it.
    std::istringstream pids(sb::read_file(recorder.pid_log));
    size_t ran = 0;
    for (pid_t pid = 0; pids >> pid; ++ran) {
        EXPECT_NE(kill(pid, 0) == 0 && !zombie(pid), true) << "recorder " << pid << " still runs";
    }
    EXPECT_GT(ran, 0u);

    // Nothing to scan with: no device, or only a device without a recorder's command.
    const std::string empty = sb::temp_directory();
    for (const bool listing : {false, true}) {
        const sb::run_output none =
            sb::run_program(SATSI_SCAN_BINARY, {listing ? "--list-tuners" : "--terrestrial=27",
                                                "--device-dir=" + empty});
        EXPECT_EQ(none.status, 1);
        EXPECT_NE(
            (listing ? none.out : none.err)
                .find(listing ? "no tuner device in " + empty : "no free tuner with a recorder"),
            std::string::npos)
            << none.out << none.err;
    }
}

TEST(tuner_discovery, a_found_tuner_no_tuners_file_can_carry_stops_the_scan_before_it_starts) {
    const recorder_on_path recorder;
    ASSERT_TRUE(ss::put(recorder.recordings, "27.ts", ss::terrestrial(27, 0x7FE1, "Station B", 3)));
    // Mirakurun splits a command at every space, so the device's path cannot be one word there.
    const std::string dev = sb::temp_directory() + "/tuner devices";
    make_files(dev, {"px4video2"});
    const std::string out = sb::temp_directory();
    const std::vector<uint8_t> old = {'-', ' ', 'o', 'l', 'd', '\n'};
    ASSERT_TRUE(sb::write_file(out + "/tuners.yml", old));

    const sb::run_output scan = sb::run_program(
        SATSI_SCAN_BINARY, {"--device-dir", dev, "--terrestrial=27", "-q", "-d", out});
    EXPECT_EQ(scan.status, 1);
    EXPECT_NE(scan.err.find("tuner px4video2 cannot be written for Mirakurun: '" + dev +
                            "/px4video2' holds a space"),
              std::string::npos)
        << scan.err;
    // Nothing was tuned, and the folder is as it was: no channels beside the old tuners.
    EXPECT_EQ(sb::read_file(recorder.pid_log), "");
    EXPECT_EQ(sb::read_file(out + "/tuners.yml"), std::string(old.begin(), old.end()));
    EXPECT_FALSE(std::filesystem::exists(out + "/channels.yml"));

    // Without a folder no tuners file is written, and the scan goes on.
    const sb::run_output listed =
        sb::run_program(SATSI_SCAN_BINARY, {"--device-dir", dev, "--terrestrial=27", "-q"});
    EXPECT_EQ(listed.status, 0) << listed.err;
}

} // namespace
