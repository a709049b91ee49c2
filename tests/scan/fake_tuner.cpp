// A tuner command for the scan's tests and benchmark: serves the stream of a channel from a
// directory of recordings, paced at a byte rate, or fails the way real tuners do.
//
// usage: satsi_fake_tuner [OPTION]... DIR CHANNEL
//   DIR/CHANNEL.ts      served again and again, each pass followed by null packets so that a
//                       pass lasts --interval seconds at --rate (the repetition of its tables)
//   DIR/CHANNEL.once    served once, then the command exits 0: a stream that stops mid-way
//   DIR/CHANNEL.silent  nothing is written and the command waits to be ended; when the file
//                       holds "ignore-term" it also ignores SIGTERM: a hanging tuner
//   DIR/CHANNEL.escape  the command starts a process in a session of its own that holds the
//                       stream open and writes nothing, logs its id too, and exits 0: a
//                       process the scan cannot end with the command's group
//   DIR/CHANNEL.leave   served once, then the command exits 1 while a process it started, in
//                       its process group, holds the stream open and writes nothing (its id
//                       logged too): a tuner that gives up and leaves a helper behind
//   none of them        no signal: after --no-signal-delay seconds the command writes recpt1's
//                       "Cannot tune to the specified channel: DEVICE" and exits 1, as recpt1
//                       does when the driver gives up waiting for a lock
// Options: --rate=BYTES (per second, default 4000000), --interval=SECONDS (default 0),
// --lock-delay=SECONDS before the first byte (default 0), --no-signal-delay=SECONDS (default:
// the lock delay, or 0.05 without one), --late (begin with the null packets, as a tuner that
// just missed the tables), --random-phase (begin at a random point of the pass and its null
// packets, as a tuner tuned at any moment of the tables' repetition), --device=PATH (a device
// file the command locks for as long as it runs: a second command on it writes recpt1's
// "Cannot open tuner device: PATH" and exits 1 at once, as a busy device makes recpt1 do),
// --pid-log=FILE (its process id appended, for the tests' check that none is left running),
// --phase-log=FILE (the channel and the seconds from the start until a whole pass of its tables
// has been written, or until it gave up without signal, appended: the benchmark's floor),
// --only-TYPE=LIST (exit 3 at once unless TYPE is one of the comma-separated LIST: a test of
// what {type} became), --type=TYPE with --TYPE-OPTION=VALUE (OPTION=VALUE for a channel of that
// type only: one command that serves terrestrial and satellite channels at their own pace).
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "stream_builder.h"

namespace sb = stream_builder;

namespace {

struct fake_options {
    double rate = 4000000;
    double interval = 0;
    double lock_delay = 0;
    double no_signal_delay = -1; // -1: the lock delay, or 0.05 without one
    bool late = false;
    bool random_phase = false;
    std::string device = "/dev/fake0";
    bool lock_device = false;
    bool wrong_type = false;
    std::string pid_log;
    std::string phase_log;
    std::string dir;
    std::string channel;
};

bool file_exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

void sleep_seconds(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Writes data to standard output at options.rate; false when the reader has gone.
bool write_paced(const std::vector<uint8_t>& data, const fake_options& options,
                 std::chrono::steady_clock::time_point& clock) {
    constexpr size_t chunk = 188 * 32;
    for (size_t at = 0; at < data.size(); at += chunk) {
        const size_t size = std::min(chunk, data.size() - at);
        std::this_thread::sleep_until(clock);
        size_t done = 0;
        while (done < size) {
            const ssize_t wrote = write(STDOUT_FILENO, data.data() + at + done, size - done);
            if (wrote < 0 && errno == EINTR) {
                continue;
            }
            if (wrote <= 0) {
                return false;
            }
            done += static_cast<size_t>(wrote);
        }
        clock += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(static_cast<double>(size) / options.rate));
    }
    return true;
}

// Null packets that fill a pass of size bytes up to the interval at the rate.
std::vector<uint8_t> filler(size_t size, const fake_options& options) {
    const double wanted = options.interval * options.rate - static_cast<double>(size);
    const size_t packets = wanted > 0 ? static_cast<size_t>(wanted / 188) : 0;
    sb::packet_fields fields;
    fields.pid = 0x1FFF;
    const sb::packet null_packet = sb::build_packet(fields);
    std::vector<uint8_t> out;
    out.reserve(packets * 188);
    for (size_t k = 0; k < packets; ++k) {
        out.insert(out.end(), null_packet.begin(), null_packet.end());
    }
    return out;
}

// The arguments with the options of --type's type in place and those of other types left out.
std::vector<std::string> arguments_of_type(int argc, char** argv) {
    std::string type;
    for (int k = 1; k < argc; ++k) {
        if (std::string(argv[k]).rfind("--type=", 0) == 0) {
            type = argv[k] + 7;
        }
    }
    std::vector<std::string> out;
    for (int k = 1; k < argc; ++k) {
        std::string arg = argv[k];
        bool typed = false;
        for (const char* each : {"GR", "BS", "CS"}) {
            const std::string prefix = std::string("--") + each + "-";
            if (arg.rfind(prefix, 0) == 0) {
                typed = true;
                if (type == each) {
                    out.push_back("--" + arg.substr(prefix.size()));
                }
            }
        }
        if (!typed && arg.rfind("--type=", 0) != 0) {
            out.push_back(arg);
        }
    }
    return out;
}

// Appends pid to --pid-log, when given.
void log_pid_of(const fake_options& options, pid_t pid) {
    if (options.pid_log.empty()) {
        return;
    }
    const int fd = open(options.pid_log.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd >= 0) {
        const std::string line = std::to_string(pid) + "\n";
        (void)!write(fd, line.data(), line.size());
        close(fd);
    }
}

// Appends the channel and seconds to --phase-log, when given.
void log_phase(const fake_options& options, double seconds) {
    if (options.phase_log.empty()) {
        return;
    }
    const int fd = open(options.phase_log.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd >= 0) {
        char line[128];
        const int size =
            std::snprintf(line, sizeof line, "%s %.3f\n", options.channel.c_str(), seconds);
        (void)!write(fd, line, static_cast<size_t>(size));
        close(fd);
    }
}

// Appends this process's id to --pid-log, when given.
void log_pid(const fake_options& options) {
    log_pid_of(options, getpid());
}

bool parse(int argc, char** argv, fake_options& options) {
    std::vector<std::string> rest;
    for (const std::string& arg : arguments_of_type(argc, argv)) {
        const auto value = [&](const char* name) -> const char* {
            const std::string prefix = std::string(name) + "=";
            return arg.rfind(prefix, 0) == 0 ? arg.c_str() + prefix.size() : nullptr;
        };
        if (const char* v = value("--rate")) {
            options.rate = std::atof(v);
        } else if (const char* v2 = value("--interval")) {
            options.interval = std::atof(v2);
        } else if (const char* v3 = value("--lock-delay")) {
            options.lock_delay = std::atof(v3);
        } else if (const char* v4 = value("--no-signal-delay")) {
            options.no_signal_delay = std::atof(v4);
        } else if (const char* v5 = value("--pid-log")) {
            options.pid_log = v5;
        } else if (arg.rfind("--only-", 0) == 0 && arg.find('=') != std::string::npos) {
            const std::string type = arg.substr(7, arg.find('=') - 7);
            const std::string list = "," + arg.substr(arg.find('=') + 1) + ",";
            options.wrong_type = list.find("," + type + ",") == std::string::npos;
        } else if (arg == "--late") {
            options.late = true;
        } else if (const char* v7 = value("--phase-log")) {
            options.phase_log = v7;
        } else if (arg == "--random-phase") {
            options.random_phase = true;
        } else if (const char* v6 = value("--device")) {
            options.device = v6;
            options.lock_device = true;
        } else {
            rest.push_back(arg);
        }
    }
    if (rest.size() != 2 || !(options.rate > 0)) {
        return false;
    }
    options.dir = rest[0];
    options.channel = rest[1];
    return true;
}

} // namespace

int main(int argc, char** argv) {
    fake_options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: satsi_fake_tuner [OPTION]... DIR CHANNEL\n");
        return 2;
    }
    log_pid(options);
    if (options.wrong_type) {
        return 3;
    }
    // The lock goes with this process's open file: it lasts as long as the command runs.
    if (options.lock_device) {
        const int device = open(options.device.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (device < 0 || flock(device, LOCK_EX | LOCK_NB) != 0) {
            std::fprintf(stderr, "Cannot open tuner device: %s\n", options.device.c_str());
            return 1;
        }
    }
    const std::string base = options.dir + "/" + options.channel;
    if (file_exists(base + ".silent")) {
        if (sb::read_file(base + ".silent").rfind("ignore-term", 0) == 0) {
            std::signal(SIGTERM, SIG_IGN);
        }
        for (;;) {
            pause();
        }
    }
    if (file_exists(base + ".escape")) {
        // The command exits only once the child has left its group and logged its id: a scan
        // that ends the group at once must not end the child with it.
        int ready[2];
        if (pipe(ready) != 0) {
            return 1;
        }
        const pid_t escaped = fork();
        if (escaped == 0) {
            close(ready[0]);
            setsid();
            log_pid(options);
            close(ready[1]);
            sleep_seconds(60);
            _exit(0);
        }
        close(ready[1]);
        char byte = 0;
        while (escaped > 0 && read(ready[0], &byte, 1) < 0 && errno == EINTR) {
        }
        return escaped > 0 ? 0 : 1;
    }
    if (file_exists(base + ".leave")) {
        const pid_t helper = fork();
        if (helper == 0) {
            sleep_seconds(60);
            _exit(0);
        }
        // Logged here, not by the helper, which the scan may end before it runs at all.
        log_pid_of(options, helper);
        const std::string text = sb::read_file(base + ".leave");
        auto clock = std::chrono::steady_clock::now();
        write_paced(std::vector<uint8_t>(text.begin(), text.end()), options, clock);
        return 1;
    }
    const bool once = file_exists(base + ".once");
    if (!once && !file_exists(base + ".ts")) {
        const double delay = options.no_signal_delay >= 0 ? options.no_signal_delay
                             : options.lock_delay > 0     ? options.lock_delay
                                                          : 0.05;
        log_phase(options, delay);
        sleep_seconds(delay);
        std::fprintf(stderr, "Cannot tune to the specified channel: %s\n", options.device.c_str());
        return 1;
    }
    const std::string text = sb::read_file(once ? base + ".once" : base + ".ts");
    const std::vector<uint8_t> stream(text.begin(), text.end());
    const std::vector<uint8_t> gap = filler(stream.size(), options);
    const auto pass = static_cast<double>(stream.size());
    const auto cycle_size = pass + static_cast<double>(gap.size());
    size_t start = 0;
    if (options.random_phase && !once) {
        std::srand(
            static_cast<unsigned>(getpid()) ^
            static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
        start = static_cast<size_t>(std::rand()) % ((stream.size() + gap.size()) / 188) * 188;
    }
    // The bytes until a whole pass has gone by: a start inside the pass waits for its first part
    // in the next one.
    const double until_whole = options.late                    ? cycle_size
                               : !options.random_phase || once ? pass
                               : static_cast<double>(start) < pass
                                   ? cycle_size
                                   : cycle_size - static_cast<double>(start) + pass;
    log_phase(options, options.lock_delay + until_whole / options.rate);
    sleep_seconds(options.lock_delay);
    auto clock = std::chrono::steady_clock::now();
    if (options.late && !write_paced(gap, options, clock)) {
        return 0;
    }
    if (options.random_phase && !once) {
        // The rest of the cycle from a packet chosen at random, then whole cycles.
        std::vector<uint8_t> cycle = stream;
        cycle.insert(cycle.end(), gap.begin(), gap.end());
        if (!write_paced(std::vector<uint8_t>(cycle.begin() + static_cast<std::ptrdiff_t>(start),
                                              cycle.end()),
                         options, clock)) {
            return 0;
        }
    }
    do {
        if (!write_paced(stream, options, clock) || !write_paced(gap, options, clock)) {
            return 0;
        }
    } while (!once);
    return 0;
}
