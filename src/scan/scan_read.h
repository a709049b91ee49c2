// The reading of one channel, on a thread of its own: the tuner command started, its stream read
// through the packet source into the channel's gatherer until the tables are complete, the
// command ended.
#pragma once

#include <chrono>

#include "scan/scan_job.h"

// Runs job's command and reads its stream until the gatherer's tables are complete, the stream
// ends, job.stop is set or time_limit has passed; then ends the command, waiting grace before
// SIGKILL, and sets job.finished last.
void scan_job_read(scan_job& job, std::chrono::milliseconds grace,
                   std::chrono::milliseconds time_limit);

// Sends SIGTERM to the job's running command for cut, once; the thread then stops reading.
void scan_job_cut(scan_job& job, scan_cut cut);

// Sends SIGKILL to the job's running command, for one that outlived its grace.
void scan_job_kill(scan_job& job);

// True when the job's command has exited while its stream is still read: what it started and
// left behind holds the pipe open; ends that process group with SIGTERM, once, so that the rest
// of the pipe is read and the stream ends. False when the command is still running or done.
bool scan_job_end_left_behind(scan_job& job);
