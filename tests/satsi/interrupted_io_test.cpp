// satsi's reads and writes interrupted by a signal: the run in this process on pipes, with a
// handler installed without SA_RESTART, so that every read(2) and write(2) it is blocked in ends
// with EINTR; and the real binary under strace, which makes the system calls fail so.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "output/output_stream.h"
#include "run_satsi.h"
#include "satsi/run.h"
#include "stream_builder.h"

namespace sb = stream_builder;

namespace {

constexpr int network_id = 4;
constexpr int transport_count = 10;
constexpr int services_per_stream = 40; // some 40 KB of lines in mode 4: many blocked writes

int transport_stream_id(int index) {
    return 0x4010 + 0x10 * index;
}

// A network whose NIT lists ten transport streams, all on one transponder, and whose SDTs give
// each forty services.
sb::bytes recording() {
    sb::stream stream;
    const sb::bytes delivery = sb::satellite_delivery_descriptor({});
    std::vector<sb::nit_entry> entries(transport_count);
    for (int index = 0; index < transport_count; ++index) {
        entries[static_cast<size_t>(index)] = {transport_stream_id(index), network_id, delivery};
    }
    stream.add_section(0x10, sb::nit_section(network_id, entries));
    for (int index = 0; index < transport_count; ++index) {
        std::vector<sb::sdt_service> services;
        for (int service = 0; service < services_per_stream; ++service) {
            const sb::bytes provider{0x0E, 'B', 'S'};
            const sb::bytes name{0x0E, 'C', 'H', static_cast<uint8_t>('A' + service % 26)};
            services.push_back({.service_id = 1000 * (index + 1) + service,
                                .descriptors = sb::service_descriptor(1, provider, name)});
        }
        sb::section_fields fields;
        fields.table_id = index == 0 ? 0x42 : 0x46;
        fields.table_id_extension = transport_stream_id(index);
        stream.add_section(0x11, sb::sdt_section(fields, network_id, services));
    }
    return stream.data;
}

// Signals handled so far: the handler runs once the system call it cut short has returned.
std::atomic<int> handled_signals{0};

void note_signal(int) {
    handled_signals.fetch_add(1);
}

// SIGUSR1 caught by a handler that does nothing, without SA_RESTART, while it lives.
struct interrupting_signal {
    struct sigaction previous {};
    interrupting_signal() {
        struct sigaction action {};
        action.sa_handler = note_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        sigaction(SIGUSR1, &action, &previous);
    }
    ~interrupting_signal() { sigaction(SIGUSR1, &previous, nullptr); }
};

// The system call thread tid of this process is blocked in, or -1 while it runs.
long blocked_system_call(pid_t tid) {
    std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    return file >> number ? number : -1;
}

// Reads what is in fd now, without waiting; appends it to out.
void drain(int fd, std::string& out) {
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
        out.append(buffer, static_cast<size_t>(got));
    }
}

// What satsi_run writes for a regular file that holds data, in run_mode.
std::string plain_output(const sb::bytes& data, int run_mode) {
    sb::argument_vector args("satsi", {sb::temp_file(data), std::to_string(run_mode)});
    FILE* out = std::tmpfile();
    satsi_run(args.argc(), args.argv(), out);
    std::rewind(out);
    std::string text;
    for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) {
        text.push_back(static_cast<char>(c));
    }
    std::fclose(out);
    return text;
}

struct interrupted_run {
    std::string out;
    run_outcome outcome = run_outcome::scanned;
    int interrupted_reads = 0;
    int interrupted_writes = 0;
};

// Runs satsi_run in a thread on data fed through a pipe, its output into a pipe of one page
// through output_stream_open with a 512-byte buffer. Each time the thread is blocked, reading an
// empty pipe or writing a full one, it gets SIGUSR1, and only once the handler has run are more
// bytes fed or some output taken, so that the signal, not the pipe, ends that call.
interrupted_run run_interrupted(const sb::bytes& data, int run_mode) {
    interrupting_signal installed;
    int input[2];
    int output[2];
    EXPECT_EQ(pipe(input), 0);
    EXPECT_EQ(pipe(output), 0);
    EXPECT_EQ(fcntl(output[1], F_SETPIPE_SZ, 4096), 4096);
    fcntl(output[0], F_SETFL, O_NONBLOCK);

    interrupted_run run;
    std::atomic<pid_t> tid{0};
    std::atomic<bool> done{false};
    std::thread scan([&] {
        tid = static_cast<pid_t>(syscall(SYS_gettid));
        static char buffer[512];
        output_stream stream{output[1], 0};
        FILE* out = output_stream_open(stream, buffer, output_buffering::whole_buffer);
        sb::argument_vector args(
            "satsi", {"/proc/self/fd/" + std::to_string(input[0]), std::to_string(run_mode)});
        run.outcome = satsi_run(args.argc(), args.argv(), out);
        std::fclose(out);
        close(output[1]);
        done = true;
    });
    while (tid == 0) {
        std::this_thread::yield();
    }
    constexpr size_t chunk = 188 * 4;
    size_t fed = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done) {
        const long call = blocked_system_call(tid);
        if (call == SYS_read || call == SYS_write) {
            // A pipe that is fed or drained before the handler has run would let the system
            // call go on instead of ending with EINTR.
            const int before = handled_signals.load();
            pthread_kill(scan.native_handle(), SIGUSR1);
            while (handled_signals.load() == before) {
                std::this_thread::yield();
            }
            if (call == SYS_read) {
                ++run.interrupted_reads;
                const size_t size = std::min(chunk, data.size() - fed);
                EXPECT_EQ(write(input[1], data.data() + fed, size), static_cast<ssize_t>(size));
                fed += size;
                if (fed == data.size()) {
                    close(input[1]);
                    input[1] = -1;
                }
            } else {
                ++run.interrupted_writes;
                drain(output[0], run.out);
            }
        } else if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the run was never blocked nor ended";
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    if (input[1] >= 0) {
        close(input[1]); // an end of input, in case the run still waits for one
    }
    fcntl(output[0], F_SETFL, 0);
    for (char buffer[4096];;) {
        const ssize_t got = read(output[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        run.out.append(buffer, static_cast<size_t>(got));
    }
    scan.join();
    close(input[0]);
    close(output[0]);
    return run;
}

TEST(interrupted_io, reads_and_writes_cut_short_by_a_signal_are_retried_byte_for_byte) {
    const sb::bytes data = recording();
    for (int run_mode : {4, 5}) {
        const std::string expected = plain_output(data, run_mode);
        ASSERT_GT(expected.size(), 8192U) << "too little output to fill the pipe";
        const interrupted_run run = run_interrupted(data, run_mode);
        EXPECT_EQ(run.outcome, run_outcome::scanned) << run_mode;
        EXPECT_EQ(run.out, expected) << run_mode;
        EXPECT_GT(run.interrupted_reads, 1) << run_mode;
        EXPECT_GT(run.interrupted_writes, 1) << run_mode;
    }
}

#ifdef SATSI_STRACE
// The binary in run mode 4 on path under strace with the injection's options.
sb::run_output traced_satsi(const std::string& path, const std::vector<std::string>& injection) {
    // LeakSanitizer cannot run under ptrace: a sanitized binary is traced without it.
    std::vector<std::string> args{"-o", "/dev/null", "-qq", "-E", "ASAN_OPTIONS=detect_leaks=0"};
    args.insert(args.end(), injection.begin(), injection.end());
    args.insert(args.end(), {SATSI_BINARY, path, "4"});
    return sb::run_program(SATSI_STRACE, args);
}
#endif

// The binary under strace with every other read(2) of the file, or every other write(2),
// failing with EINTR before it is made: the same output and status as a plain run.
TEST(interrupted_io, the_binary_retries_every_interrupted_read_and_write) {
#ifndef SATSI_STRACE
    GTEST_SKIP() << "strace was not found when the build was configured";
#else
    const std::string path = sb::temp_file(recording());
    const sb::run_output plain = sb::run_program(SATSI_BINARY, {path, "4"});
    ASSERT_EQ(plain.status, 0);
    const std::vector<std::vector<std::string>> injections = {
        {"-P", path, "-e", "inject=read:error=EINTR:when=1+2"},
        {"-e", "trace=write", "-e", "inject=write:error=EINTR:when=1+2"},
    };
    for (const std::vector<std::string>& injection : injections) {
        const sb::run_output traced = traced_satsi(path, injection);
        EXPECT_EQ(traced.status, 0) << injection.back() << traced.err;
        EXPECT_EQ(traced.out, plain.out) << injection.back();
    }
#endif
}

// The binary under strace with its first write(2), or its third, failing with ENOSPC (a full
// disk): it ends with status 1 and the output is what the writes before the failed one took,
// a beginning of the plain run's output with nothing after a gap.
TEST(interrupted_io, the_binary_writes_nothing_after_its_first_failed_write) {
#ifndef SATSI_STRACE
    GTEST_SKIP() << "strace was not found when the build was configured";
#else
    const std::string path = sb::temp_file(recording());
    const sb::run_output plain = sb::run_program(SATSI_BINARY, {path, "4"});
    ASSERT_EQ(plain.status, 0);
    ASSERT_GT(plain.out.size(), 4 * 4096U) << "too little output for three block writes";
    for (const char* when : {"1", "3"}) {
        SCOPED_TRACE(std::string("failing write ") + when);
        const sb::run_output traced =
            traced_satsi(path, {"-e", "trace=write", "-e",
                                std::string("inject=write:error=ENOSPC:when=") + when});
        EXPECT_EQ(traced.status, 1) << traced.err;
        EXPECT_EQ(plain.out.compare(0, traced.out.size(), traced.out), 0);
        if (when[0] == '1') {
            EXPECT_EQ(traced.out, "");
        } else {
            EXPECT_GT(traced.out.size(), 0U);
            EXPECT_LT(traced.out.size(), plain.out.size() / 2);
        }
    }
#endif
}

} // namespace
