// The scheduler of a scan: the waiting channels started on the idle tuners that receive them,
// each watched against its timeouts and cut, killed after its grace, and handed on once done to
// the report and to the network search, until no channel is waiting or running.
#pragma once

#include <vector>

#include "scan/scan_options.h"
#include "scan/scan_report.h"
#include "scan/scan_runner.h"
#include "scan/scan_search.h"

struct scan_scheduler {
    const scan_options* options = nullptr;
    scan_runner* runner = nullptr;
    scan_clock* clock = nullptr;
    scan_search* search = nullptr;
    scan_report* report = nullptr;
    std::vector<int> tuner_job; // per tuner: the job it runs, or -1
    bool interrupted = false;
};

// A scheduler over search's jobs on options' tuners, every one idle.
void scan_scheduler_init(scan_scheduler& scheduler, const scan_options& options,
                         scan_runner& runner, scan_clock& clock, scan_search& search,
                         scan_report& report);

// Runs the scan until every job is done, or, after a signal that ends it, until the running ones
// are; the jobs never started are then skipped.
void scan_scheduler_run(scan_scheduler& scheduler);
