// What the scheduler asks of the readings of channels and of time: an abstract runner of
// channels on tuners and a clock, so that the scheduler runs over tuner processes in the command
// and over a stand-in without processes or sleeping in tests.
#pragma once

#include <chrono>
#include <cstdint>

#include "scan/scan_job.h"

using scan_time = std::chrono::steady_clock::time_point;

// Starts, watches and ends the reading of a channel on a tuner. The job's command is expanded
// and its tuner set before start; the job's results (scan_job's "reading thread's" fields) are
// the runner's to write until collect returns true.
struct scan_runner {
    virtual ~scan_runner() = default;
    // Starts reading job's channel; the reading ends by itself at time_limit at the latest.
    virtual void start(scan_job& job, std::chrono::milliseconds time_limit) = 0;
    // True once the reading has ended and job holds all it gave; the tuner is free again then.
    virtual bool collect(scan_job& job) = 0;
    // The bytes read so far.
    virtual uint64_t bytes(const scan_job& job) = 0;
    // Ends the reading before its tables are complete, for cut, once.
    virtual void cut(scan_job& job, scan_cut cut) = 0;
    // True when the reading has been told to stop, by a cut.
    virtual bool stopping(const scan_job& job) = 0;
    // Kills the tuner command of a reading that outlived the grace of its cut.
    virtual void kill(scan_job& job) = 0;
    // True when the reading's NIT actual and own SDT actual are complete and no SDT other
    // section came in it.
    virtual bool own_tables_only(const scan_job& job) = 0;
    // True when the tuner command has exited while something it left holds its stream, which
    // is then ended, once; false while the command runs.
    virtual bool end_left_behind(scan_job& job) = 0;
};

// The scheduler's time: now, and a wait for the next tick that a signal ending the scan cuts.
struct scan_clock {
    virtual ~scan_clock() = default;
    virtual scan_time now() = 0;
    // Waits up to tick; true when a signal that ends the scan came.
    virtual bool wait(std::chrono::milliseconds tick) = 0;
};
