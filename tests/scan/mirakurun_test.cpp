// A real Mirakurun started on the folder a scan wrote: its channels.yml and tuners.yml as the
// configuration, the fake tuner as the tuners' command, listening on a unix socket only. The
// services it finds on its own must be the services the scan found.
//
// Mirakurun is looked for in SATSI_MIRAKURUN (the folder of its npm package), else in
// ~/.cache/satsi/mirakurun/node_modules/mirakurun; without it or without node the test is
// skipped with a message. CI installs it (.ci/run).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "run_satsi.h"
#include "scan_streams.h"
#include "stream_builder.h"

namespace sb = stream_builder;
namespace ss = scan_streams;
using json = nlohmann::json;

namespace {

// The folder of Mirakurun's package, or "" when none is installed.
std::string mirakurun_folder() {
    const char* given = std::getenv("SATSI_MIRAKURUN");
    const char* home = std::getenv("HOME");
    const std::string folder = given != nullptr
                                   ? given
                                   : std::string(home != nullptr ? home : "") +
                                         "/.cache/satsi/mirakurun/node_modules/mirakurun";
    return access((folder + "/lib/server.js").c_str(), R_OK) == 0 ? folder : "";
}

// The node binary on PATH, or "".
std::string node_binary() {
    for (const char* candidate : {"/usr/bin/node", "/usr/local/bin/node"}) {
        if (access(candidate, X_OK) == 0) {
            return candidate;
        }
    }
    return "";
}

// The body of an HTTP GET of target over the unix socket at path, or "" when it cannot be had.
std::string http_get(const std::string& path, const std::string& target) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof address.sun_path) {
        if (fd >= 0) {
            close(fd);
        }
        return "";
    }
    path.copy(address.sun_path, path.size());
    std::string response;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const std::string request =
            "GET " + target + " HTTP/1.0\r\nHost: localhost\r\nConnection: close\r\n\r\n";
        if (write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
            char buffer[65536];
            for (ssize_t got = 0; (got = read(fd, buffer, sizeof buffer)) > 0;) {
                response.append(buffer, static_cast<size_t>(got));
            }
        }
    }
    close(fd);
    const size_t body = response.find("\r\n\r\n");
    return response.rfind("HTTP/1.1 200", 0) == 0 && body != std::string::npos
               ? response.substr(body + 4)
               : "";
}

// Mirakurun run in a process group of its own, so that its tuner commands end with it.
struct mirakurun_server {
    pid_t pid = -1;
    std::string log;

    mirakurun_server(const std::string& node, const std::string& folder,
                     const std::vector<std::string>& environment, const std::string& log_path)
        : log(log_path) {
        std::vector<std::string> strings = environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            strings.emplace_back(*entry);
        }
        std::vector<char*> env;
        for (std::string& entry : strings) {
            env.push_back(entry.data());
        }
        env.push_back(nullptr);
        sb::argument_vector argv(node, {folder + "/lib/server.js"});
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, log_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        // It reads its API description from its own folder.
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        if (posix_spawn(&pid, node.c_str(), &actions, &attributes, argv.argv(), env.data()) != 0) {
            pid = -1;
        }
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }

    // Ends the server's group by its id, SIGTERM first, then SIGKILL after a generous wait.
    ~mirakurun_server() {
        if (pid <= 0) {
            return;
        }
        kill(-pid, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(-pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Tuner commands left by the server's last moments.
        kill(-pid, SIGKILL);
    }
    mirakurun_server(const mirakurun_server&) = delete;
    mirakurun_server& operator=(const mirakurun_server&) = delete;
};

// The stream behind a PAT (ISO/IEC 13818-1, 2.4.4.3) of transport_stream_id whose program 0
// names the NIT's PID and whose other programs are the services: Mirakurun finds the network
// through it and takes from the SDT only the services it lists.
sb::bytes with_pat(int transport_stream_id, const std::vector<int>& service_ids,
                   const sb::bytes& stream) {
    sb::section_fields fields;
    fields.table_id = 0x00;
    fields.table_id_extension = transport_stream_id;
    sb::bytes body = {0x00, 0x00, 0xE0, 0x10};
    for (size_t index = 0; index < service_ids.size(); ++index) {
        const int pmt_pid = 0x1F0 + static_cast<int>(index);
        const int id = service_ids[index];
        body.insert(body.end(),
                    {static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id),
                     static_cast<uint8_t>(0xE0 | (pmt_pid >> 8)), static_cast<uint8_t>(pmt_pid)});
    }
    const sb::bytes sections[] = {sb::build_section(fields, body)};
    int continuity = 0;
    sb::bytes out;
    for (const auto& packet : sb::packetise(0x0000, continuity, sections)) {
        out.insert(out.end(), packet.begin(), packet.end());
    }
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

// Each service as (network_id, service_id, name).
using service_key = std::tuple<int, int, std::string>;

// The services of the scan's JSON listing that an SDT named.
std::set<service_key> scanned_services(const json& listing) {
    std::set<service_key> out;
    for (const json& network : listing["networks"]) {
        for (const json& ts : network["transport_streams"]) {
            for (const json& service : ts["services"]) {
                if (service["in_sdt"].get<bool>()) {
                    out.insert({ts["original_network_id"].get<int>(),
                                service["service_id"].get<int>(),
                                service["service_name"].get<std::string>()});
                }
            }
        }
    }
    return out;
}

TEST(mirakurun, finds_the_services_the_scan_found_from_the_files_it_wrote) {
    const std::string folder = mirakurun_folder();
    const std::string node = node_binary();
    if (folder.empty() || node.empty()) {
        GTEST_SKIP() << "Mirakurun is not installed (npm install mirakurun into "
                        "~/.cache/satsi/mirakurun, or set SATSI_MIRAKURUN), or node is missing";
    }
    const std::string recordings = sb::temp_directory();
    ASSERT_TRUE(ss::put(recordings, "25.ts",
                        with_pat(0x7FE0, ss::terrestrial_service_ids(0x7FE0, 2),
                                 ss::terrestrial(25, 0x7FE0, "Station A", 2))));
    ASSERT_TRUE(ss::put(recordings, "27.ts",
                        with_pat(0x7FE1, ss::terrestrial_service_ids(0x7FE1, 3),
                                 ss::terrestrial(27, 0x7FE1, "Station B", 3))));
    const std::vector<ss::satellite_stream> bs = ss::bs_streams();
    for (size_t index = 0; index < bs.size(); ++index) {
        // Each BS stream is served on its own channel, as a tuner server tunes it.
        static const char* const ids[] = {"BS15_0", "BS15_1", "BS01_0", "BS03_0"};
        ASSERT_TRUE(ss::put(recordings, std::string(ids[index]) + ".ts",
                            with_pat(bs[index].transport_stream_id, bs[index].service_ids,
                                     ss::satellite(4, "BS", bs, index))));
    }
    const std::string out = sb::temp_directory();
    const sb::run_output scan =
        sb::run_program(SATSI_SCAN_BINARY, {"--tuner=" + std::string(SATSI_FAKE_TUNER) +
                                                " --rate=4000000 " + recordings + " {channel}",
                                            "--terrestrial=25-27", "--satellite", "-q", "-d", out});
    ASSERT_TRUE(scan.status == 0 || scan.status == 2) << scan.err;
    const std::set<service_key> expected =
        scanned_services(json::parse(sb::read_file(out + "/channels.json")));
    ASSERT_GT(expected.size(), 5u);

    const std::string data = sb::temp_directory();
    const std::string server_config = data + "/server.yml";
    const std::string socket = data + "/mirakurun.sock";
    // A unix socket only, and no TCP port.
    const std::string server_text = "logLevel: 2\npath: " + socket + "\nport: ~\n";
    ASSERT_TRUE(sb::write_file(server_config,
                               std::vector<uint8_t>(server_text.begin(), server_text.end())));
    const mirakurun_server server(node, folder,
                                  {"SERVER_CONFIG_PATH=" + server_config,
                                   "TUNERS_CONFIG_PATH=" + out + "/tuners.yml",
                                   "CHANNELS_CONFIG_PATH=" + out + "/channels.yml",
                                   "SERVICES_DB_PATH=" + data + "/services.json",
                                   "PROGRAMS_DB_PATH=" + data + "/programs.json",
                                   "LOGO_DATA_DIR_PATH=" + data + "/logo-data"},
                                  data + "/mirakurun.log");
    ASSERT_GT(server.pid, 0);

    // Mirakurun scans each channel's services itself; asked until it has them all, within a
    // bound far above what the channels take.
    std::set<service_key> found;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < deadline) {
        const json services = json::parse(http_get(socket, "/api/services"), nullptr, false);
        found.clear();
        if (services.is_array()) {
            for (const json& service : services) {
                found.insert({service["networkId"].get<int>(), service["serviceId"].get<int>(),
                              service["name"].get<std::string>()});
            }
        }
        if (found.size() >= expected.size()) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    EXPECT_EQ(found, expected) << sb::read_file(data + "/mirakurun.log");
    const json tuners = json::parse(http_get(socket, "/api/tuners"), nullptr, false);
    ASSERT_TRUE(tuners.is_array());
    EXPECT_EQ(tuners.size(), 1u);
}

} // namespace
