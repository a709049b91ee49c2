// The reading of one channel, on a thread of its own: the tuner command started, its stream read
// through the packet source into the channel's gatherer until the tables are complete, the
// command ended.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <sys/types.h>
#include <thread>

#include "scan/scan_job.h"
#include "scan/tuner_process.h"

// What the scheduler and a channel's reading thread share while it runs.
struct scan_reading {
    std::thread thread;
    std::mutex mutex;
    pid_t pid = -1;                           // the running command; -1 once the thread ends it
    int output_fd = -1;                       // its standard output; -1 once the thread ends it
    scan_cut cut = scan_cut::none;            // under mutex
    std::atomic<bool> stop{false};            // the thread stops reading at the next packet
    std::atomic<uint64_t> bytes{0};           // bytes read so far
    std::atomic<bool> own_tables_only{false}; // as scan_table_watch_own_tables_only
    std::atomic<bool> finished{false};
    int error_write_fd = -1; // the command's standard error, closed by the thread once started
    int error_read_fd = -1;  // the runner's end, non-blocking
    tuner_message_tail messages;
};

// Runs job's command and reads its stream into job until the gatherer's tables are complete,
// the stream ends, reading.stop is set or time_limit has passed; then ends the command, waiting
// grace before SIGKILL, and sets reading.finished last.
void scan_job_read(scan_job& job, scan_reading& reading, std::chrono::milliseconds grace,
                   std::chrono::milliseconds time_limit);

// Sends SIGTERM to the reading's running command for cut, once; the thread then stops reading.
void scan_reading_cut(scan_reading& reading, scan_cut cut);

// Sends SIGKILL to the reading's running command, for one that outlived its grace, and shuts its
// standard output down, which ends a read that something it left behind would hold.
void scan_reading_kill(scan_reading& reading);

// True when the reading's command has exited while its stream is still read: what it started
// and left behind holds the pipe open; ends that process group with SIGTERM, once, so that the
// rest of the pipe is read and the stream ends. False when the command is still running or done.
bool scan_reading_end_left_behind(scan_reading& reading);
