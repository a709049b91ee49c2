// The report of a scan on standard error: a line (or a JSON log line) per finished channel, the
// live view on a terminal, and the scan's final account.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "scan/scan_job.h"
#include "scan/scan_options.h"
#include "scan/scan_runner.h"
#include "scan/scan_search.h"

struct scan_report {
    const scan_options* options = nullptr;
    FILE* err = nullptr;
    bool live = false; // the status line is drawn on err
    scan_time begun;
    bool status_drawn = false;
    std::string status_line; // as last drawn
};

// A report on err for a scan begun at begun; live when err is a terminal and options want
// lines for people.
void scan_report_init(scan_report& report, const scan_options& options, FILE* err, scan_time begun);

// True when the channel was read in part: its stream ran but ended before its tables were whole.
bool scan_job_cut_short(scan_job_state state);

// Clears the status line, so that a message can be written in its place.
void scan_report_clear(scan_report& report);

// Writes the line (or the JSON log line) of a finished try of a channel; again when the channel
// is to be tuned on another tuner.
void scan_report_job(scan_report& report, const scan_job& job, bool again);

// Draws the status line: elapsed time, the channels being tuned, and how many are left.
void scan_report_status(scan_report& report, const std::vector<std::unique_ptr<scan_job>>& jobs,
                        scan_time now);

// Writes that a signal ends the scan.
void scan_report_interrupted(scan_report& report);

// Writes "no tuner receives TYPE" for the kinds asked for that no tuner receives.
void scan_report_untuned_kinds(const scan_report& report);

// Writes that no tuner command could be run at all.
void scan_report_none_ran(const scan_report& report);

// Writes what the network search noted: streams outside the band plan, a tuner that delivered
// another channel than the one asked for, a relay that its stream's descriptor does not name.
void scan_report_notes(const scan_report& report, const std::vector<scan_note>& notes);

// Writes the scan's end: nothing found, or (unless quiet) a scan that is not complete.
void scan_report_end(const scan_report& report, bool found, bool complete);

// Writes that a tuner delivered no stream on any of its channels: failing when another tuner of
// its type did (covered when each of its channels was scanned on another), else that none of
// its types delivered; with the last line its command wrote on standard error.
void scan_report_tuner(const scan_report& report, size_t tuner, bool failing, bool covered,
                       size_t channels, const std::string& last_message);

// Writes the channels lost to tuners, when there are any.
void scan_report_lost(const scan_report& report, const std::vector<std::string>& channel_ids);
