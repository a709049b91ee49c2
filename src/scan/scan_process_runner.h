// The scheduler's runner and clock of the command: each channel read on a thread of its own
// from a tuner process (scan_read), and the steady clock, whose wait takes the signals that end
// the scan.
#pragma once

#include <csignal>
#include <memory>
#include <vector>

#include "scan/scan_read.h"
#include "scan/scan_runner.h"

struct scan_process_runner final : scan_runner {
    std::chrono::milliseconds grace{1000};               // between SIGTERM and SIGKILL
    std::vector<std::unique_ptr<scan_reading>> readings; // by tuner: the reading it runs

    void start(scan_job& job, std::chrono::milliseconds time_limit) override;
    bool collect(scan_job& job) override;
    uint64_t bytes(const scan_job& job) override;
    void cut(scan_job& job, scan_cut cut) override;
    bool stopping(const scan_job& job) override;
    bool own_tables_only(const scan_job& job) override;
    void kill(scan_job& job) override;
    bool end_left_behind(scan_job& job) override;
};

// The steady clock; its wait takes the signals of ending (blocked in every thread of the scan).
struct scan_steady_clock final : scan_clock {
    sigset_t ending{};

    scan_time now() override;
    bool wait(std::chrono::milliseconds tick) override;
};

// Signals that end the scan: SIGINT, SIGTERM and SIGHUP.
sigset_t scan_ending_signals();
