// satsi-scan end to end through the fake tuner: the bundled recordings and builder-made streams
// served by channel id, one and two tuners, the satellite networks the fast way, channels
// without signal, streams that stop or hang, relays, Ctrl-C, every format written by -o, and no
// tuner process left running after any scan.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "run_satsi.h"
#include "scan/scan_options.h"
#include "scan/scan_run.h"
#include "scan_streams.h"
#include "stream_builder.h"

namespace sb = stream_builder;
namespace ss = scan_streams;
using json = nlohmann::json;

namespace {

constexpr int network_a = 0x7FE0;
constexpr int network_b = 0x7FE1;

// A directory of channel streams for the fake tuner, and the log of the tuner processes it ran.
struct broadcast {
    std::string dir = sb::temp_directory();
    std::string pid_log = dir + "/pids";

    void put(const std::string& name, const sb::bytes& data) const {
        ASSERT_TRUE(ss::put(dir, name, data)) << name;
    }
    void put_text(const std::string& name, const std::string& text) const {
        put(name, sb::bytes(text.begin(), text.end()));
    }
    void copy(const std::string& name, const std::string& path) const {
        const std::string text = sb::read_file(path);
        ASSERT_FALSE(text.empty()) << path;
        put_text(name, text);
    }
    // The --tuner option that serves this directory, extra options given to the fake tuner.
    std::string tuner(const std::string& extra = "") const {
        return "--tuner=" + std::string(SATSI_FAKE_TUNER) +
               " --rate=40000000 --pid-log=" + pid_log + " " + extra + " " + dir + " {channel}";
    }
    // The process ids of every tuner command started.
    std::vector<pid_t> tuner_pids() const {
        std::vector<pid_t> pids;
        std::istringstream lines(sb::read_file(pid_log));
        pid_t pid = 0;
        while (lines >> pid) {
            pids.push_back(pid);
        }
        return pids;
    }
};

// True when pid has ended but is not reaped yet: a helper whose parent, the tuner command, had
// exited before it was killed waits as a zombie for the system to reap it, running nothing.
bool zombie(pid_t pid) {
    const std::string stat = sb::read_file("/proc/" + std::to_string(pid) + "/stat");
    const size_t name_end = stat.rfind(')');
    return name_end != std::string::npos && stat.compare(name_end, 3, ") Z") == 0;
}

// Checks that no tuner process that the scan started is still there.
void expect_no_tuner_left(const broadcast& b) {
    for (const pid_t pid : b.tuner_pids()) {
        errno = 0;
        if (kill(pid, 0) == 0 && zombie(pid)) {
            continue;
        }
        EXPECT_EQ(kill(pid, 0), -1) << "tuner process " << pid << " is still running";
        EXPECT_EQ(errno, ESRCH) << pid;
    }
}

// The terrestrial stations A on 25 and B on 27, BS from BS15_0, CS network 6 from CS8 (CS2 has
// no signal) and CS network 7 from CS4.
void put_broadcast(const broadcast& b) {
    b.put("25.ts", ss::terrestrial(25, network_a, "Station A", 2));
    b.put("27.ts", ss::terrestrial(27, network_b, "Station B", 3));
    const std::vector<ss::satellite_stream> bs = ss::bs_streams();
    b.put("BS15_0.ts", ss::satellite(4, "BS", bs, 0));
    const std::vector<ss::satellite_stream> cs6 = {{ss::cs_transport_stream_id(6, 8), {301, 302}},
                                                   {ss::cs_transport_stream_id(6, 10), {311}}};
    b.put("CS8.ts", ss::satellite(6, "CS6", cs6, 0));
    const std::vector<ss::satellite_stream> cs7 = {{ss::cs_transport_stream_id(7, 4), {401}},
                                                   {ss::cs_transport_stream_id(7, 6), {411}}};
    b.put("CS4.ts", ss::satellite(7, "CS7", cs7, 0));
}

sb::run_output run_scan(const std::vector<std::string>& args) {
    return sb::run_program(SATSI_SCAN_BINARY, args);
}

// The JSON log lines of a scan by channel id.
std::map<std::string, json> log_lines(const std::string& err) {
    std::map<std::string, json> lines;
    std::istringstream in(err);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.front() == '{') {
            const json entry = json::parse(line);
            lines[entry["channel_id"].get<std::string>()] = entry;
        }
    }
    return lines;
}

// Expects text to hold part, showing text where it does not.
void expect_has(const std::string& text, const std::string& part) {
    EXPECT_NE(text.find(part), std::string::npos) << "no \"" << part << "\" in:\n" << text;
}

// The channel ids of the listing's transport streams, by network_id.
std::map<int, std::vector<std::string>> channels_by_network(const json& listing) {
    std::map<int, std::vector<std::string>> out;
    for (const json& network : listing["networks"]) {
        for (const json& stream : network["transport_streams"]) {
            const json& id = stream["channel_id"];
            out[network["network_id"].get<int>()].push_back(id.is_string() ? id.get<std::string>()
                                                                           : "(none)");
        }
    }
    return out;
}

const std::map<int, std::vector<std::string>> whole_broadcast = {
    {4, {"BS01_0", "BS03_0", "BS15_0", "BS15_1"}}, // by transport_stream_id
    {6, {"CS8", "CS10"}},
    {7, {"CS4", "CS6"}},
    {network_a, {"25"}},
    {network_b, {"27"}},
};

std::string state_of(const std::map<std::string, json>& lines, const std::string& channel) {
    const auto found = lines.find(channel);
    return found == lines.end() ? "not tuned" : found->second["state"].get<std::string>();
}

TEST(scan, one_tuner_finds_every_network_tuning_one_channel_per_satellite_network) {
    broadcast b;
    put_broadcast(b);
    const sb::run_output run =
        run_scan({b.tuner(), "--terrestrial=24-28", "--satellite", "-f", "json", "--log=json",
                  "-q"}); // the JSON log, asked for, is written in the quiet mode too
    EXPECT_EQ(run.status, 0) << run.err;
    const json listing = json::parse(run.out);
    EXPECT_TRUE(listing["complete"].get<bool>());
    EXPECT_EQ(channels_by_network(listing), whole_broadcast);
    const std::map<std::string, json> lines = log_lines(run.err);
    const std::map<std::string, std::string> states = {
        {"24", "no_signal"}, {"25", "found"},       {"26", "no_signal"},     {"27", "found"},
        {"28", "no_signal"}, {"BS15_0", "found"},   {"BS01_0", "not tuned"}, {"CS2", "no_signal"},
        {"CS8", "found"},    {"CS10", "not tuned"}, {"CS4", "found"},        {"CS6", "not tuned"},
    };
    for (const auto& [channel, state] : states) {
        EXPECT_EQ(state_of(lines, channel), state) << channel;
    }
    EXPECT_EQ(lines.at("25")["services"].get<int>(), 2);
    EXPECT_EQ(lines.at("CS2")["exit_status"].get<int>(), 1);
    expect_no_tuner_left(b);
}

TEST(scan, two_tuners_share_the_channels_by_type_and_list_the_same) {
    broadcast b;
    put_broadcast(b);
    const sb::run_output one =
        run_scan({b.tuner(), "--terrestrial=24-28", "--satellite", "-f", "text"});
    const sb::run_output two =
        run_scan({b.tuner(), "--tuner-types=GR", b.tuner(), "--tuner-types=BS,CS",
                  "--terrestrial=24-28", "--satellite", "-f", "text", "--log=json"});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(two.status, 0) << two.err;
    EXPECT_EQ(two.out, one.out);
    for (const auto& [channel, line] : log_lines(two.err)) {
        const bool terrestrial = line["type"] == "GR";
        EXPECT_EQ(line["tuner"].get<int>(), terrestrial ? 0 : 1) << channel;
    }
    expect_no_tuner_left(b);
}

TEST(scan, the_bundled_recordings_list_as_satsi_channels_lists_them) {
    broadcast b;
    // The bundled BS network has no BS15: the scan goes on to the next candidate.
    b.copy("BS01_0.ts", SATSI_SAMPLE_RECORDING);
    b.copy("CS2.ts", SATSI_SAMPLE_CS);
    b.copy("25.ts", SATSI_SAMPLE_TERRESTRIAL_25);
    b.copy("26.ts", SATSI_SAMPLE_TERRESTRIAL_26);
    b.copy("27.ts", SATSI_SAMPLE_TERRESTRIAL_27);
    const sb::run_output scan =
        run_scan({b.tuner(), "--terrestrial=25-27", "--satellite", "-f", "text"});
    const sb::run_output listed =
        sb::run_program(SATSI_CHANNELS_BINARY,
                        {SATSI_SAMPLE_RECORDING, SATSI_SAMPLE_CS, SATSI_SAMPLE_TERRESTRIAL_25,
                         SATSI_SAMPLE_TERRESTRIAL_26, SATSI_SAMPLE_TERRESTRIAL_27, "-f", "text"});
    EXPECT_EQ(scan.status, 0) << scan.err;
    EXPECT_EQ(listed.status, 0) << listed.err;
    // The same networks, each alike; the scan lists the terrestrial ones by channel, as a tuner
    // counts them, where the catalogue orders them by network_id (27, 26, 25 here).
    const auto blocks = [](const std::string& text) {
        std::vector<std::string> out;
        for (size_t at = 0; at < text.size();) {
            const size_t end = std::min(text.find("\n\n", at), text.size());
            out.push_back(text.substr(at, end - at));
            at = end + 2;
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(blocks(scan.out), blocks(listed.out));
    EXPECT_LT(scan.out.find("\n  25  "), scan.out.find("\n  26  "));
    EXPECT_LT(scan.out.find("\n  26  "), scan.out.find("\n  27  "));
    EXPECT_GT(listed.out.find("\n  25  "), listed.out.find("\n  27  "));
    expect_no_tuner_left(b);
}

TEST(scan, tunes_the_streams_whose_sdt_the_first_channel_did_not_carry) {
    broadcast b;
    const std::vector<ss::satellite_stream> bs = ss::bs_streams();
    const int bs03 = bs[3].transport_stream_id;
    const int bs01 = bs[2].transport_stream_id;
    b.put("BS15_0.ts", ss::satellite(4, "BS", bs, 0, {bs01, bs03}));
    // BS01_0 gives no signal; the search goes on with BS03_0, whose stream brings the rest.
    b.put("BS03_0.ts", ss::satellite(4, "BS", bs, 3));
    const sb::run_output run =
        run_scan({b.tuner(), "--satellite", "--channel-timeout=0.5", "-f", "json", "--log=json"});
    EXPECT_EQ(run.status, 0) << run.err;
    const json listing = json::parse(run.out);
    EXPECT_TRUE(listing["complete"].get<bool>());
    EXPECT_EQ(channels_by_network(listing)[4], whole_broadcast.at(4));
    const std::map<std::string, json> lines = log_lines(run.err);
    EXPECT_EQ(state_of(lines, "BS15_0"), "timed_out"); // its SDT other never came
    EXPECT_EQ(state_of(lines, "BS01_0"), "no_signal");
    EXPECT_EQ(state_of(lines, "BS03_0"), "found");
    EXPECT_EQ(state_of(lines, "BS05_0"), "not tuned");
    expect_no_tuner_left(b);
}

TEST(scan, a_candidate_carrying_another_network_does_not_end_that_networks_search) {
    broadcast b;
    const std::vector<ss::satellite_stream> cs6 = {{ss::cs_transport_stream_id(6, 8), {301}}};
    const std::vector<ss::satellite_stream> cs7 = {{ss::cs_transport_stream_id(7, 2), {401}}};
    // CS2, the first candidate of network 6, carries network 7 here.
    b.put("CS2.ts", ss::satellite(7, "CS7", cs7, 0));
    b.put("CS8.ts", ss::satellite(6, "CS6", cs6, 0));
    const sb::run_output run = run_scan({b.tuner(), "--satellite", "-f", "json", "--log=json"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::map<int, std::vector<std::string>> found = channels_by_network(json::parse(run.out));
    EXPECT_EQ(found.at(6), std::vector<std::string>{"CS8"});
    EXPECT_EQ(found.at(7), std::vector<std::string>{"CS2"});
    EXPECT_EQ(state_of(log_lines(run.err), "CS8"), "found");
    expect_no_tuner_left(b);
}

TEST(scan, a_tuner_that_fails_is_reported_per_channel_and_the_scan_goes_on) {
    struct case_t {
        const char* name;
        const char* file; // what channel 26 serves
        std::string content;
        const char* state;
        int status;
        bool recorded; // the channel is one of the JSON listing's recordings (not a relay's)
    };
    const sb::bytes station = ss::terrestrial(26, network_b, "Station B", 3);
    const sb::bytes station_a = ss::terrestrial(25, network_a, "Station A", 2);
    // Bytes of a linear congruential generator, sync bytes among them now and then.
    std::string garbage(64 * 1024, '\0');
    uint32_t state = 1;
    for (char& byte : garbage) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    // The NIT and half the SDT: a stream that stops mid-way.
    const std::string half(station.begin(), station.begin() + 188 + 94);
    // Only the SDT, no NIT ever: the channel's tables never complete.
    const std::string no_nit(station.begin() + 188, station.end());
    // SDT sections whose CRC_32 is wrong, and nothing else: no table ever comes, the channel is
    // given up at the bound of the packets it keeps (sooner than its timeout, at this rate), and
    // what was stored of them is let go as the channel ends rather than kept for the listing.
    sb::section_fields failing;
    failing.table_id = 0x42;
    failing.table_id_extension = network_b;
    failing.with_crc = false;
    std::vector<sb::sdt_service> services(2);
    services[0].service_id = 1;
    services[1].service_id = 2;
    sb::stream crc_failures;
    for (int k = 0; k < 16; ++k) {
        crc_failures.add_section(0x0011, sb::sdt_section(failing, network_b, services));
    }
    const std::string failed_crc(crc_failures.data.begin(), crc_failures.data.end());
    const case_t cases[] = {
        {"no signal", nullptr, "", "no_signal", 0, false},
        {"silent", "26.silent", "", "no_signal", 0, false},
        {"hanging, ignores SIGTERM", "26.silent", "ignore-term", "no_signal", 0, false},
        {"stops mid-way", "26.once", half, "stopped", 2, true},
        {"never completes", "26.ts", no_nit, "timed_out", 2, true},
        {"no section passes its CRC_32", "26.ts", failed_crc, "no_tables", 2, false},
        {"not a transport stream", "26.ts", garbage, "no_packets", 0, false},
        // Channel 25's stream on 26 as well, its descriptor naming 25 alone: kept on 25, and
        // 26 itself was not scanned.
        {"the wrong stream", "26.ts", std::string(station_a.begin(), station_a.end()), "found", 2,
         false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        broadcast b;
        b.put("25.ts", station_a);
        if (c.file != nullptr) {
            b.put_text(c.file, c.content);
        }
        const sb::run_output run =
            run_scan({b.tuner(), "--terrestrial=25-26", "--no-signal-timeout=0.3",
                      "--channel-timeout=1", "-f", "json", "--log=json"});
        EXPECT_EQ(run.status, c.status) << run.err;
        const std::map<std::string, json> lines = log_lines(run.err);
        EXPECT_EQ(state_of(lines, "25"), "found");
        EXPECT_EQ(state_of(lines, "26"), c.state);
        const json listing = json::parse(run.out);
        EXPECT_EQ(channels_by_network(listing)[network_a], std::vector<std::string>{"25"});
        bool recorded = false;
        for (const json& recording : listing["recordings"]) {
            recorded = recorded || recording["name"] == "26";
        }
        EXPECT_EQ(recorded, c.recorded);
        expect_no_tuner_left(b);
    }
}

TEST(scan, a_tuner_that_gives_no_stream_loses_no_channel_while_another_of_its_type_works) {
    // The failing tuner comes first, so that it is given channels of every kind before the
    // working one has delivered anything.
    struct case_t {
        const char* name;
        std::string command;
        const char* state; // what a channel it was given shows in the log
    };
    const case_t cases[] = {
        {"exits at once", "--tuner=false {channel}", "no_signal"},
        {"cannot be started", "--tuner=/nonexistent/tuner {channel}", "could_not_start"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        broadcast b;
        put_broadcast(b);
        const sb::run_output run = run_scan({c.command, b.tuner(), "--terrestrial=24-28",
                                             "--satellite", "-f", "json", "--log=json"});
        // Every channel was scanned on the working tuner: nothing is lost.
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(channels_by_network(json::parse(run.out)), whole_broadcast);
        expect_has(run.err, "\"state\":\"" + std::string(c.state) + "\"");
        expect_has(run.err, "satsi-scan: tuner 1 (");
        expect_has(run.err, "every one of them was scanned on another tuner");
        expect_no_tuner_left(b);
    }
}

TEST(scan, a_tuner_whose_device_a_tuner_server_holds_hands_its_channels_to_the_other) {
    broadcast b;
    put_broadcast(b);
    // The tuner server's recording holds the first device for the whole scan.
    const std::string devices = sb::temp_directory();
    broadcast server;
    server.put_text("13.silent", "");
    const pid_t holder =
        sb::start_program(SATSI_FAKE_TUNER, {"--device=" + devices + "/video0", server.dir, "13"},
                          "/dev/null", "/dev/null");
    ASSERT_GT(holder, 0);
    // Held once a lock of this test's own fails.
    for (;;) {
        const int device = open((devices + "/video0").c_str(), O_RDONLY | O_CLOEXEC);
        const bool held = device >= 0 && flock(device, LOCK_EX | LOCK_NB) != 0;
        if (device >= 0) {
            close(device);
        }
        if (held) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const sb::run_output run =
        run_scan({b.tuner("--device=" + devices + "/video0"), "--tuner-types=GR",
                  b.tuner("--device=" + devices + "/video1"), "--tuner-types=GR",
                  b.tuner("--device=" + devices + "/video2"), "--tuner-types=BS,CS",
                  "--terrestrial=24-28", "--satellite", "-f", "json", "--log=json"});
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(channels_by_network(json::parse(run.out)), whole_broadcast);
    expect_has(run.err, "\"message\":\"Cannot open tuner device: " + devices + "/video0\"");
    expect_has(run.err, "satsi-scan: tuner 1 (" + std::string(SATSI_FAKE_TUNER));
    expect_has(run.err, "satsi-scan: tuner 1 said: Cannot open tuner device: ");
    expect_no_tuner_left(b);
}

TEST(scan, a_tuner_of_a_type_that_never_delivers_is_named_with_its_message_and_status_2) {
    broadcast b;
    put_broadcast(b);
    // The terrestrial tuner says why on its standard error; the satellite one works.
    const std::string script = sb::temp_file({}, "busy.sh");
    {
        FILE* file = std::fopen(script.c_str(), "w");
        std::fputs("echo 'Cannot open tuner device: /dev/pt3video2' >&2; exit 1\n", file);
        std::fclose(file);
    }
    const sb::run_output run =
        run_scan({"--tuner=sh " + script + " {channel}", "--tuner-types=GR", b.tuner(),
                  "--tuner-types=BS,CS", "--terrestrial=25-27", "--satellite", "--log=json"});
    EXPECT_EQ(run.status, 2) << run.err;
    const std::map<std::string, json> lines = log_lines(run.err);
    EXPECT_EQ(state_of(lines, "25"), "no_signal");
    EXPECT_EQ(lines.at("25")["exit_status"], 1);
    EXPECT_EQ(lines.at("25")["ended_by"], "command");
    EXPECT_EQ(lines.at("25")["message"], "Cannot open tuner device: /dev/pt3video2");
    EXPECT_EQ(state_of(lines, "BS15_0"), "found");
    EXPECT_EQ(lines.at("BS15_0")["ended_by"], "scan");
    EXPECT_TRUE(lines.at("BS15_0")["exit_status"].is_null());
    expect_has(run.err, "nor did any other tuner of its types");
    expect_has(run.err, "satsi-scan: not scanned on a working tuner, so not known to be empty: "
                        "25, 26, 27\n");
    expect_has(run.err, "satsi-scan: tuner 1 said: Cannot open tuner device: /dev/pt3video2");
    expect_no_tuner_left(b);
}

TEST(scan, tuners_that_cannot_start_for_lack_of_descriptors_hand_their_channels_on) {
    if (sb::built_with_address_sanitizer()) {
        // The sanitizers' runtime checks memory through a pipe of its own, which twelve
        // descriptors leave it no room for: it stops the scan with a finding of its own.
        GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own";
    }
    broadcast b;
    put_broadcast(b);
    // A hundred tuners and twelve descriptors: most starts fail; none may cost a network.
    std::string command = "ulimit -n 12 && exec " + std::string(SATSI_SCAN_BINARY);
    for (int tuner = 0; tuner < 100; ++tuner) {
        command += " '" + b.tuner() + "'";
    }
    command += " --terrestrial=24-28 --satellite -f json -q";
    const sb::run_output run = sb::run_program("/bin/sh", {"-c", command});
    if (run.status == 0) {
        EXPECT_EQ(channels_by_network(json::parse(run.out)), whole_broadcast) << run.err;
    } else {
        // A scan that lost channels says so and never ends 0.
        EXPECT_EQ(run.status, 2) << run.err;
    }
    expect_no_tuner_left(b);
}

TEST(scan, a_process_that_escaped_the_tuner_group_holding_the_stream_does_not_hold_the_scan) {
    broadcast b;
    b.put("25.ts", ss::terrestrial(25, network_a, "Station A", 2));
    b.put_text("26.escape", "");
    const sb::run_output run = run_scan({b.tuner(), "--terrestrial=25-27", "--channel-timeout=60",
                                         "--no-signal-timeout=0.2", "--log=json", "-f", "json"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::map<std::string, json> lines = log_lines(run.err);
    EXPECT_EQ(state_of(lines, "26"), "no_signal");
    // Ended by its silence, not held to its timeout by the pipe the escaped process keeps.
    EXPECT_LT(lines.at("26")["seconds"].get<double>(), 30) << run.err;
    EXPECT_EQ(state_of(lines, "27"), "no_signal");
    // The escaped process is the one the scan could not end: the test ends it by its id.
    const std::vector<pid_t> pids = b.tuner_pids();
    ASSERT_EQ(pids.size(), 4u); // 25, 26 and what it started, 27
    const pid_t escaped = pids[2];
    ASSERT_EQ(kill(escaped, 0), 0) << "the escaped process is gone already";
    kill(escaped, SIGKILL);
    for (int wait = 0; wait < 500 && kill(escaped, 0) == 0; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    expect_no_tuner_left(b);
}

TEST(scan, a_tuner_that_exits_leaving_a_helper_on_the_stream_ends_its_channel_then) {
    broadcast b;
    b.put("25.ts", ss::terrestrial(25, network_a, "Station A", 2));
    // The NIT and half the SDT, then the command exits 1; its helper holds the stream open.
    const sb::bytes station = ss::terrestrial(26, network_b, "Station B", 3);
    b.put("26.leave", sb::bytes(station.begin(), station.begin() + 188 + 94));
    // The channel timeout comes long before the silence would: a channel that ended with its
    // command is "stopped", one the scan waited out is "timed_out".
    const sb::run_output run = run_scan({b.tuner(), "--terrestrial=25-26", "--channel-timeout=5",
                                         "--no-signal-timeout=600", "--log=json", "-f", "json"});
    EXPECT_EQ(run.status, 2) << run.err;
    const std::map<std::string, json> lines = log_lines(run.err);
    EXPECT_EQ(state_of(lines, "25"), "found");
    EXPECT_EQ(state_of(lines, "26"), "stopped");
    EXPECT_EQ(lines.at("26")["exit_status"], 1);
    EXPECT_EQ(b.tuner_pids().size(), 3u); // 25, 26 and its helper
    expect_no_tuner_left(b);
}

TEST(scan, a_relayed_network_keeps_the_channel_with_fewer_transport_errors) {
    broadcast b;
    // The same NIT, relayed on 28, whose delivery descriptor names both frequencies.
    b.put("27.ts", ss::terrestrial(27, network_a, "Station A", 2, 5, {28}));
    b.put("28.ts", ss::terrestrial(27, network_a, "Station A", 2, 0, {28}));
    b.put("30.ts", ss::terrestrial(30, network_a, "Station A", 2, 9));
    const sb::run_output run = run_scan({b.tuner(), "--terrestrial=27-30", "-f", "json"});
    EXPECT_EQ(run.status, 0) << run.err;
    const json listing = json::parse(run.out);
    EXPECT_EQ(channels_by_network(listing)[network_a], std::vector<std::string>{"28"});
    ASSERT_EQ(listing["relays"].size(), 1u);
    const json& relay = listing["relays"][0];
    EXPECT_EQ(relay["network_id"], network_a);
    EXPECT_EQ(relay["channel_id"], "28");
    EXPECT_EQ(relay["transport_errors"], 0);
    ASSERT_EQ(relay["also_received_on"].size(), 2u);
    EXPECT_EQ(relay["also_received_on"][0]["channel_id"], "27");
    EXPECT_GT(relay["also_received_on"][0]["transport_errors"].get<int>(), 0);
    EXPECT_EQ(relay["also_received_on"][1]["channel_id"], "30");
    expect_no_tuner_left(b);
}

TEST(scan, a_stream_from_a_channel_its_descriptor_does_not_name_is_told_and_listed_where_named) {
    struct case_t {
        std::vector<std::string> files; // each serving the station of channel 27
        std::string listed;
        std::string message;
        int status;
    };
    const case_t cases[] = {
        // A tuner that tunes 27 when asked for 25: the stream is listed on 27 alone, and 25,
        // which may carry a station of its own, was not scanned.
        {{"25.ts", "27.ts"}, "27", "satsi-scan: the tuner delivered 27 when asked for 25\n", 2},
        // Found only on 25, which the descriptor does not name: a relay station left out of it,
        // or a tuner tuned elsewhere; kept, told, and the scan is not complete.
        {{"25.ts"},
         "25",
         "satsi-scan: channel 25: network 32736 is kept where it was received, though its "
         "delivery descriptor names channel 27\n",
         2},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.listed);
        broadcast b;
        for (const std::string& file : c.files) {
            b.put(file, ss::terrestrial(27, network_a, "Station A", 2));
        }
        const sb::run_output run = run_scan({b.tuner(), "--terrestrial=25-27", "-f", "json", "-q"});
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        const json listing = json::parse(run.out);
        EXPECT_EQ(channels_by_network(listing)[network_a], std::vector<std::string>{c.listed});
        EXPECT_TRUE(listing["relays"].empty());
        expect_no_tuner_left(b);
    }
}

TEST(scan, writes_every_format_into_the_output_directory_and_nothing_when_nothing_is_found) {
    broadcast b;
    put_broadcast(b);
    const std::string out = sb::temp_directory();
    const sb::run_output run =
        run_scan({b.tuner(), "--terrestrial=25-27", "--satellite", "-d", out, "-q"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // satsi-channels' table of formats, each under its file name.
    const std::map<std::string, std::string> files = {
        {"text", "channels.txt"},        {"json", "channels.json"},         {"tsv", "channels.tsv"},
        {"mirakurun", "channels.yml"},   {"mirakc", "mirakc-channels.yml"}, {"edcb", "ChSet5.txt"},
        {"dvbv5", "dvbv5-channels.conf"}};
    // The bytes a pipe gives in each read differ from run to run, and so the bytes read.
    const auto without_counts = [](const std::string& document) {
        json parsed = json::parse(document);
        parsed.erase("statistics");
        parsed.erase("recordings");
        return parsed;
    };
    for (const auto& [format, name] : files) {
        SCOPED_TRACE(name);
        const std::string written = sb::read_file(out + "/" + name);
        ASSERT_FALSE(written.empty());
        const std::string printed =
            run_scan({b.tuner(), "--terrestrial=25-27", "--satellite", "-f", format, "-q"}).out;
        if (format == "json") {
            EXPECT_EQ(without_counts(written), without_counts(printed));
        } else {
            EXPECT_EQ(written, printed);
        }
    }
    EXPECT_EQ(channels_by_network(json::parse(sb::read_file(out + "/channels.json"))),
              whole_broadcast);
    const YAML::Node channels = YAML::LoadFile(out + "/channels.yml");
    ASSERT_TRUE(channels.IsSequence());
    EXPECT_GT(channels.size(), 0u);
    // Beside the lists, the servers' tuners files: mirakc's config holds the same channels.
    const std::string mirakc_config = sb::read_file(out + "/mirakc-config.yml");
    EXPECT_EQ(mirakc_config.rfind(sb::read_file(out + "/mirakc-channels.yml"), 0), 0u);
    EXPECT_EQ(YAML::Load(mirakc_config)["tuners"].size(), 1u);
    EXPECT_EQ(YAML::LoadFile(out + "/tuners.yml").size(), 1u);
    // Only the final files, no temporary one beside them.
    EXPECT_EQ(static_cast<size_t>(std::distance(std::filesystem::directory_iterator(out),
                                                std::filesystem::directory_iterator())),
              files.size() + 2);

    // A scan that finds nothing leaves a configuration as it was.
    const std::string before = sb::read_file(out + "/channels.json");
    broadcast empty;
    const sb::run_output nothing = run_scan({empty.tuner(), "--terrestrial=25-26", "-d", out});
    EXPECT_EQ(nothing.status, 2);
    EXPECT_NE(nothing.err.find("no channel was found"), std::string::npos) << nothing.err;
    EXPECT_EQ(sb::read_file(out + "/channels.json"), before);
    expect_no_tuner_left(b);
    expect_no_tuner_left(empty);
}

TEST(scan, ctrl_c_ends_every_tuner_and_writes_what_was_found_marked_incomplete) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        broadcast b;
        b.put("25.ts", ss::terrestrial(25, network_a, "Station A", 2));
        b.put_text("26.silent", "ignore-term"); // hangs until the scan is interrupted
        const std::string dir = sb::temp_directory();
        const pid_t scan =
            sb::start_program(SATSI_SCAN_BINARY,
                              {b.tuner(), "--terrestrial=25-28", "-f", "json",
                               "--no-signal-timeout=600", "--channel-timeout=600", "-d", dir},
                              dir + "/out", dir + "/err");
        ASSERT_GT(scan, 0);
        // The interrupt comes once the second tuner command runs, whenever that is.
        while (b.tuner_pids().size() < 2 && waitpid(scan, nullptr, WNOHANG) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(scan, signal);
        int status = 0;
        ASSERT_EQ(waitpid(scan, &status, 0), scan);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
        const json listing = json::parse(sb::read_file(dir + "/out"));
        EXPECT_FALSE(listing["complete"].get<bool>());
        EXPECT_EQ(channels_by_network(listing)[network_a], std::vector<std::string>{"25"});
        EXPECT_NE(sb::read_file(dir + "/err").find("interrupted"), std::string::npos);
        // The output folder's subfolder for an incomplete scan gets the same, each format at its
        // place; the folder itself no listing.
        const json written = json::parse(sb::read_file(dir + "/incomplete/channels.json"));
        EXPECT_FALSE(written["complete"].get<bool>());
        EXPECT_EQ(channels_by_network(written), channels_by_network(listing));
        EXPECT_FALSE(sb::read_file(dir + "/incomplete/channels.yml").empty());
        EXPECT_FALSE(std::filesystem::exists(dir + "/channels.json"));
        EXPECT_EQ(b.tuner_pids().size(), 2u); // nothing tuned after the interrupt
        expect_no_tuner_left(b);
    }
}

TEST(scan, a_tuner_command_dies_with_a_scan_that_is_killed_outright) {
    broadcast b;
    b.put_text("25.silent", "ignore-term"); // would hold its device for as long as it lives
    const std::string dir = sb::temp_directory();
    const pid_t scan = sb::start_program(SATSI_SCAN_BINARY,
                                         {b.tuner(), "--terrestrial=25", "--no-signal-timeout=600"},
                                         dir + "/out", dir + "/err");
    ASSERT_GT(scan, 0);
    while (b.tuner_pids().empty() && waitpid(scan, nullptr, WNOHANG) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(b.tuner_pids().size(), 1u);
    const pid_t tuner = b.tuner_pids().front();
    kill(scan, SIGKILL);
    ASSERT_EQ(waitpid(scan, nullptr, 0), scan);
    // The parent-death signal is the system's to deliver: waited for, generously.
    for (int wait = 0; wait < 1000 && kill(tuner, 0) == 0 && !zombie(tuner); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    expect_no_tuner_left(b);
}

TEST(scan, leaves_out_a_format_that_lists_nothing_of_what_was_found) {
    // A cable network on a channel: the lists for people and programs have it, the tuner
    // server's channel list, of GR, BS and CS only, has nothing.
    broadcast b;
    b.copy("25.ts", SATSI_SAMPLES_DIR "/cable-nit-sdt-no-service-descriptor.ts");
    const std::string out = sb::temp_directory();
    const sb::run_output run = run_scan({b.tuner(), "--terrestrial=25", "-d", out, "-q"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(sb::read_file(out + "/channels.json").empty());
    EXPECT_FALSE(sb::read_file(out + "/channels.txt").empty());
    EXPECT_FALSE(std::filesystem::exists(out + "/channels.yml"));
    expect_no_tuner_left(b);
}

TEST(scan, a_full_standard_output_is_an_error_with_its_message) {
    // The listing, and the help, to a device that refuses every write: the scan's own status
    // gives way to the output's, and its reason is told once.
    broadcast b;
    put_broadcast(b);
    const std::vector<std::string> runs[] = {{b.tuner(), "--terrestrial=25", "-f", "json", "-q"},
                                             {"--help"}};
    for (const std::vector<std::string>& args : runs) {
        const sb::run_output run = sb::run_program(SATSI_SCAN_BINARY, args, "/dev/full");
        EXPECT_EQ(run.status, 1) << args.back();
        EXPECT_EQ(run.err, "satsi-scan: standard output: No space left on device\n");
    }
    expect_no_tuner_left(b);
}

TEST(scan, shows_each_channel_and_a_status_line_on_a_terminal_and_only_the_lines_elsewhere) {
    broadcast b;
    b.put("25.ts", ss::terrestrial(25, network_a, "Station A", 2));
    const std::string tuner = b.tuner("--no-signal-delay=0.3");
    for (const bool terminal_err : {true, false}) {
        SCOPED_TRACE(terminal_err);
        int master = -1;
        int terminal = -1;
        ASSERT_TRUE(sb::raw_terminal_open(master, terminal));
        const std::string log = sb::temp_directory() + "/err";
        FILE* err = terminal_err ? fdopen(dup(terminal), "w") : std::fopen(log.c_str(), "w");
        FILE* out = std::fopen("/dev/null", "w");
        sb::argument_vector argv("satsi-scan", {tuner, "--terrestrial=25-26"});
        const scan_command_line line = scan_options_parse(argv.argc(), argv.argv(), out, err);
        ASSERT_TRUE(line.run);
        EXPECT_EQ(scan_run(line.options, out, err), 0);
        std::fclose(out);
        std::fclose(err);
        const std::string drawn = terminal_err ? sb::terminal_output(master) : sb::read_file(log);
        close(terminal);
        close(master);
        const std::string found = "satsi-scan: 25      found Station A with 2 services, ";
        // What the tuner said last on its standard error comes with the outcome.
        const std::string none =
            "satsi-scan: 26      no signal (exit status 1): tuner said \"Cannot tune to the "
            "specified channel: /dev/fake0\", ";
        EXPECT_NE(drawn.find(found), std::string::npos) << drawn;
        EXPECT_NE(drawn.find(none), std::string::npos) << drawn;
        if (terminal_err) {
            // The status line is drawn while channel 26 is tuned, and cleared for its line.
            // Its fields apart, and the time left from the time channel 25 took.
            const size_t drawn_last = drawn.find(" left\r\x1B[K" + none);
            ASSERT_NE(drawn_last, std::string::npos) << drawn;
            const size_t line_start = drawn.rfind("\r\x1B[K", drawn_last);
            const std::string fields = "\r\x1B[K0 s | tuning 26 (0 s) | 1 done, 0 waiting";
            EXPECT_EQ(drawn.compare(line_start, fields.size(), fields), 0) << drawn;
            EXPECT_NE(drawn.find(" | about ", line_start), std::string::npos) << drawn;
            EXPECT_EQ(drawn.substr(drawn.size() - 4), "\r\x1B[K");
        } else {
            EXPECT_EQ(drawn.find('\r'), std::string::npos) << drawn;
        }
    }
    expect_no_tuner_left(b);
}

TEST(scan, usage_errors_and_tuners_that_cannot_run_end_with_status_1) {
    broadcast b;
    struct case_t {
        std::vector<std::string> args;
        std::string message; // worded as satsi-channels words its usage errors
    };
    const case_t usage[] = {
        {{"--terrestrial=12", b.tuner()},
         "invalid value '12' for --terrestrial (channels 13 to 62 and ranges, separated by "
         "commas)"},
        {{"--tuner-types=GR", b.tuner()},
         "invalid value 'GR' for --tuner-types (GR, BS or CS, separated by commas, behind the "
         "--tuner it is for)"},
        {{b.tuner(), "--tuner-types=SKY"},
         "invalid value 'SKY' for --tuner-types (GR, BS or CS, separated by commas, behind the "
         "--tuner it is for)"},
        {{b.tuner(), "-f", "xml"},
         "invalid value 'xml' for --format (text, json, tsv, mirakurun, mirakc, edcb or dvbv5)"},
        {{b.tuner(), "--channel-timeout=0"},
         "invalid value '0' for --channel-timeout (seconds above 0 and below 31536000, a year)"},
        {{b.tuner(), "--channel-style=dvb"},
         "invalid value 'dvb' for --channel-style (recpt1 or recisdb)"},
        {{b.tuner(), "--types=sky"},
         "invalid value 'sky' for --types (service_type numbers or television, radio, data, "
         "all)"},
        {{b.tuner(), "--network=65536"},
         "invalid value '65536' for --network (a network_id from 0 to 65535)"},
        {{b.tuner(), "stray"}, "unexpected argument 'stray'"},
        {{b.tuner(), "--colour"}, "unrecognized option '--colour'"},
        {{b.tuner(), "--s"}, "option '--s' is ambiguous; possibilities: '--satellite' '--symbols'"},
        {{b.tuner(), "--satellite=yes"}, "option '--satellite' doesn't allow an argument"},
        {{b.tuner(), "-d"}, "option requires an argument -- 'd'"},
        {{b.tuner(), "--output-dir"}, "option '--output-dir' requires an argument"},
        {{"--tuner= "}, "invalid value ' ' for --tuner (a command with {channel} in it)"},
        // A command that is not told the channel tunes one channel whatever is asked.
        {{"--tuner=recpt1 --b25 27 - -"},
         "invalid value 'recpt1 --b25 27 - -' for --tuner (a command with {channel} in it)"},
        // A tuner that Mirakurun would run otherwise than the scan, with a folder to write.
        {{"--tuner=rec --kind={type} {channel}", "-d", sb::temp_directory()},
         "tuner tuner1 cannot be written for Mirakurun: {type} in a tuner of several types: "
         "Mirakurun 3 has no placeholder for the type (give the tuner one type with "
         "--tuner-types)"},
    };
    for (const case_t& c : usage) {
        const sb::run_output run = run_scan(c.args);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
                  "satsi-scan: " + c.message + "\nTry 'satsi-scan --help' for more information.\n");
    }
    // An output directory that cannot be written is known before any tuner runs.
    const std::string not_a_directory = sb::temp_file({}, "file");
    for (const std::string& dir : {not_a_directory, not_a_directory + "/sub"}) {
        const sb::run_output run = run_scan({b.tuner(), "--terrestrial=25", "-d", dir});
        EXPECT_EQ(run.status, 1) << dir;
        EXPECT_NE(run.err.find(dir + ": "), std::string::npos) << run.err;
    }
    EXPECT_TRUE(b.tuner_pids().empty());
    const sb::run_output missing =
        run_scan({"--tuner=/nonexistent/tuner {channel}", "--terrestrial=25-26"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("no tuner command could be run"), std::string::npos) << missing.err;
    EXPECT_NE(missing.err.find("/nonexistent/tuner"), std::string::npos) << missing.err;
    // Satellite channels asked of a terrestrial tuner alone: nothing to run.
    const sb::run_output untuned = run_scan({b.tuner(), "--tuner-types=GR", "--satellite"});
    EXPECT_EQ(untuned.status, 1);
    EXPECT_NE(untuned.err.find("no --tuner receives BS"), std::string::npos) << untuned.err;
    EXPECT_NE(untuned.err.find("no --tuner receives CS"), std::string::npos) << untuned.err;
    EXPECT_TRUE(b.tuner_pids().empty());
}

TEST(scan, the_channel_style_and_type_reach_the_tuner_command) {
    broadcast b;
    b.put("T25.ts", ss::terrestrial(25, network_a, "Station A", 2));
    b.put("CS02.ts", ss::satellite(6, "CS6", {{ss::cs_transport_stream_id(6, 2), {301}}}, 0));
    // {type} only where a tuner command of that type is run.
    const std::string command = "--tuner=" + std::string(SATSI_FAKE_TUNER) +
                                " --pid-log=" + b.pid_log + " --only-{type}=GR,CS " + b.dir +
                                " {channel}";
    const sb::run_output run = run_scan({command, "--channel-style=recisdb", "--terrestrial=25",
                                         "--satellite", "-f", "json", "--log=json"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(log_lines(run.err).at("BS15_0")["exit_status"], 3); // {type} was BS
    const std::map<int, std::vector<std::string>> found = channels_by_network(json::parse(run.out));
    // The listing spells its ids in the same style, as satsi-channels does.
    EXPECT_EQ(found.at(network_a), std::vector<std::string>{"T25"});
    EXPECT_EQ(found.at(6), std::vector<std::string>{"CS02"});
    expect_no_tuner_left(b);
}

} // namespace

TEST(scan, only_a_complete_scan_replaces_the_folder_and_it_says_what_changed) {
    const std::string dir = sb::temp_directory();
    const auto folder_entries = [&] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    };
    broadcast first;
    first.put("25.ts", ss::terrestrial(25, network_a, "Station A", 2));
    first.put("27.ts", ss::terrestrial(27, network_b, "Station B", 3));
    const sb::run_output complete =
        run_scan({first.tuner(), "--terrestrial=25-28", "-d", dir, "-q"});
    ASSERT_EQ(complete.status, 0) << complete.err;
    EXPECT_EQ(complete.err, "");
    const std::set<std::string> formats = folder_entries();
    std::map<std::string, std::string> kept;
    for (const std::string& name : formats) {
        kept[name] = sb::read_file(dir + "/" + name);
    }

    // Station B's stream stops mid-way: what was found goes beside the complete files.
    broadcast cut;
    cut.put("25.ts", ss::terrestrial(25, network_a, "Station A", 2));
    const sb::bytes station_b = ss::terrestrial(27, network_b, "Station B", 3);
    cut.put_text("27.once", std::string(station_b.begin(), station_b.begin() + 188 + 94));
    const sb::run_output incomplete =
        run_scan({cut.tuner(), "--terrestrial=25-28", "-d", dir, "-q"});
    EXPECT_EQ(incomplete.status, 2);
    EXPECT_EQ(incomplete.err, "satsi-scan: " + dir +
                                  " left as it was: the scan is incomplete (--allow-incomplete "
                                  "writes it all the same); what it found is in " +
                                  dir + "/incomplete\n");
    for (const auto& [name, text] : kept) {
        EXPECT_EQ(sb::read_file(dir + "/" + name), text) << name;
    }
    std::set<std::string> with_incomplete = formats;
    with_incomplete.insert("incomplete");
    EXPECT_EQ(folder_entries(), with_incomplete); // and no temporary file
    const json beside = json::parse(sb::read_file(dir + "/incomplete/channels.json"));
    EXPECT_FALSE(beside["complete"].get<bool>());
    EXPECT_EQ(channels_by_network(beside)[network_a], std::vector<std::string>{"25"});

    // Station B moved to 28, Station A renamed its services: a complete scan replaces the
    // files and names what changed, on standard error and in the JSON listing.
    broadcast moved;
    moved.put("25.ts", ss::terrestrial(25, network_a, "Station C", 2));
    moved.put("28.ts", ss::terrestrial(28, network_b, "Station B", 3));
    const sb::run_output replaced = run_scan({moved.tuner(), "--terrestrial=25-28", "-d", dir});
    ASSERT_EQ(replaced.status, 0) << replaced.err;
    const json listing = json::parse(sb::read_file(dir + "/channels.json"));
    EXPECT_EQ(channels_by_network(listing)[network_b], std::vector<std::string>{"28"});
    const json& changes = listing["changes"];
    EXPECT_EQ(changes["channels_added"], json::array({"28"}));
    EXPECT_EQ(changes["channels_gone"], json::array({"27"}));
    ASSERT_EQ(changes["services_moved"].size(), 3u);
    for (const json& service : changes["services_moved"]) {
        EXPECT_EQ(service["original_network_id"], network_b);
        EXPECT_EQ(service["before"], "27");
        EXPECT_EQ(service["after"], "28");
        const std::string line = "satsi-scan: since the last scan: service " +
                                 std::to_string(service["service_id"].get<int>()) + " of network " +
                                 std::to_string(network_b) + " ('" +
                                 service["service_name"].get<std::string>() +
                                 "') moved from channel 27 to 28\n";
        EXPECT_NE(replaced.err.find(line), std::string::npos) << line << replaced.err;
    }
    ASSERT_EQ(changes["services_renamed"].size(), 2u);
    for (const json& service : changes["services_renamed"]) {
        // The fixture names a service after its station and number.
        const std::string before = service["before"].get<std::string>();
        EXPECT_EQ(before.substr(0, 10), "Station A ");
        EXPECT_EQ(service["after"], "Station C " + before.substr(10));
        EXPECT_EQ(service["channel_id"], "25");
    }
    for (const char* line :
         {"satsi-scan: since the last scan: channel 28 added\n",
          "satsi-scan: since the last scan: channel 27 gone\n", "renamed from 'Station A "}) {
        EXPECT_NE(replaced.err.find(line), std::string::npos) << line << replaced.err;
    }

    EXPECT_FALSE(std::filesystem::exists(dir + "/incomplete")); // not to be taken as the later

    // A complete scan whose list options leave nothing lists nothing in any format: as -o's
    // file, the folder is left as it was, and that is no success.
    std::map<std::string, std::string> listed;
    for (const std::string& name : folder_entries()) {
        listed[name] = sb::read_file(dir + "/" + name);
    }
    const sb::run_output filtered =
        run_scan({moved.tuner(), "--terrestrial=25-28", "-d", dir, "--network=1", "-q"});
    EXPECT_EQ(filtered.status, 1);
    EXPECT_EQ(filtered.err, "satsi-scan: " + dir + " left as it was: the list is empty\n");
    for (const auto& [name, text] : listed) {
        EXPECT_EQ(sb::read_file(dir + "/" + name), text) << name;
    }

    // Asked for, an incomplete scan replaces them too.
    const sb::run_output allowed =
        run_scan({cut.tuner(), "--terrestrial=25-28", "-d", dir, "-q", "--allow-incomplete"});
    EXPECT_EQ(allowed.status, 2);
    EXPECT_FALSE(json::parse(sb::read_file(dir + "/channels.json"))["complete"].get<bool>());
    for (const broadcast* b : {&first, &cut, &moved}) {
        expect_no_tuner_left(*b);
    }
}

TEST(scan, o_writes_the_chosen_format_to_a_file_as_satsi_channels_does_with_the_filters) {
    broadcast b;
    b.put("25.ts", ss::terrestrial(25, network_a, "Station A", 2));
    b.put("27.ts", ss::terrestrial(27, network_b, "Station B", 3));
    const std::string file = sb::temp_directory() + "/channels.yml";
    const std::vector<std::string> scan = {b.tuner(),
                                           "--terrestrial=25-27",
                                           "-f",
                                           "mirakurun",
                                           "--network=" + std::to_string(network_b),
                                           "-q"};
    std::vector<std::string> args = scan;
    args.insert(args.end(), {"-o", file});
    const sb::run_output written = run_scan(args);
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.out, "");
    const YAML::Node channels = YAML::LoadFile(file);
    ASSERT_TRUE(channels.IsSequence());
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels[0]["channel"].as<std::string>(), "27");
    EXPECT_EQ(sb::read_file(file), run_scan(scan).out);

    // An incomplete scan leaves the file as it was; one that cannot be written is status 1.
    broadcast cut;
    const sb::bytes station_b = ss::terrestrial(27, network_b, "Station B", 3);
    cut.put_text("27.once", std::string(station_b.begin(), station_b.begin() + 188 + 94));
    const std::string before = sb::read_file(file);
    const sb::run_output incomplete =
        run_scan({cut.tuner(), "--terrestrial=27", "-f", "mirakurun", "-q", "-o", file});
    EXPECT_EQ(incomplete.status, 2);
    EXPECT_EQ(incomplete.err, "satsi-scan: " + file +
                                  " left as it was: the list is incomplete (--allow-incomplete "
                                  "writes it all the same)\n");
    EXPECT_EQ(sb::read_file(file), before);
    // A folder that is not there is found before any tuner runs.
    const size_t tuned = b.tuner_pids().size();
    const sb::run_output unwritable = run_scan(
        {b.tuner(), "--terrestrial=27", "-f", "mirakurun", "-q", "-o", file + ".d/channels.yml"});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_EQ(unwritable.err, "satsi-scan: " + file + ".d/: No such file or directory\n");
    EXPECT_EQ(b.tuner_pids().size(), tuned);
    // A file that cannot be replaced, once the scan is done, is status 1 with its name.
    std::filesystem::create_directory(file + ".d");
    const sb::run_output directory =
        run_scan({b.tuner(), "--terrestrial=27", "-f", "mirakurun", "-q", "-o", file + ".d"});
    EXPECT_EQ(directory.status, 1);
    EXPECT_EQ(directory.err, "satsi-scan: " + file + ".d left as it was: it is a directory\n");
    for (const broadcast* tuned : {&b, &cut}) {
        expect_no_tuner_left(*tuned);
    }
}

TEST(scan, a_file_of_the_folder_that_cannot_be_written_leaves_every_file_as_it_was) {
    const std::string dir = sb::temp_directory();
    broadcast first;
    first.put("25.ts", ss::terrestrial(25, network_a, "Station A", 2));
    ASSERT_EQ(run_scan({first.tuner(), "--terrestrial=25-26", "-d", dir, "-q"}).status, 0);
    const std::string listing = sb::read_file(dir + "/channels.json");
    // The last file of the folder is in the way: a directory of its name.
    std::filesystem::remove(dir + "/dvbv5-channels.conf");
    std::filesystem::create_directory(dir + "/dvbv5-channels.conf");
    broadcast second;
    second.put("26.ts", ss::terrestrial(26, network_b, "Station B", 3));
    const sb::run_output failed =
        run_scan({second.tuner(), "--terrestrial=25-26", "-d", dir, "-q"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, "satsi-scan: " + dir + "/dvbv5-channels.conf: it is a directory\n");
    // None of the files written before it was put in place, and none is left beside them.
    EXPECT_EQ(sb::read_file(dir + "/channels.json"), listing);
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
        ++entries;
    }
    EXPECT_EQ(entries, 7u + 2); // the seven lists and the two tuners files
    expect_no_tuner_left(first);
    expect_no_tuner_left(second);
}
