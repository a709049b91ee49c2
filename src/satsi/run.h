// The program's entry steps, the set-up of one scan and the exit status of a run.
#pragma once

#include <cstdint>
#include <cstdio>

#include "satsi/run_mode.h"

// What a run of the program came to; satsi_exit_status gives each its exit status.
enum class run_outcome {
    scanned,         // a scan ran, whatever it found and however it ended
    usage_written,   // no file argument: the usage text
    file_not_opened, // "file open error."
    out_of_memory,   // no memory for the input stream: "memory allocation error."
    mode_refused,    // "mode error."
    read_failed,     // the input could not be read to its end: "file read error."
    output_failed,   // the output could not be written in full (a full device)
};

inline constexpr int exit_status_success = 0;
inline constexpr int exit_status_failure = 1;

// The exit status of a run that came to outcome: success only when a scan ran and its output was
// written. A closed output pipe has no outcome: the write that meets it raises SIGPIPE, which
// ends the process at once by that signal (status 141 in a shell), as it ends any filter.
constexpr int satsi_exit_status(run_outcome outcome) {
    switch (outcome) {
    case run_outcome::scanned:
        return exit_status_success;
    case run_outcome::usage_written:
    case run_outcome::file_not_opened:
    case run_outcome::out_of_memory:
    case run_outcome::mode_refused:
    case run_outcome::read_failed:
    case run_outcome::output_failed:
        return exit_status_failure;
    }
    return exit_status_failure;
}

// Sets up the reader, both stages for the mode and the shared table, then scans file, writing
// the lines to out.
void satsi_scan(FILE* file, run_mode mode, FILE* out);

// Runs the program on its command line, writing everything to out, and flushes out; returns what
// the run came to.
run_outcome satsi_run(int argc, char** argv, FILE* out);
