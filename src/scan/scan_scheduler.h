// The scheduler of a scan: the waiting channels started on the idle tuners that receive them,
// each watched against its timeouts and cut, killed after its grace, and handed on once done to
// the report and to the network search, until no channel is waiting or running.
#pragma once

#include <string>
#include <vector>

#include "scan/scan_options.h"
#include "scan/scan_report.h"
#include "scan/scan_runner.h"
#include "scan/scan_search.h"

// What the scan learnt of one tuner.
struct scan_tuner_record {
    size_t channels = 0;      // channels it was given
    bool delivered = false;   // a channel of it gave transport stream packets
    std::string last_message; // the last line its command wrote on standard error, if any
};

struct scan_scheduler {
    const scan_options* options = nullptr;
    scan_runner* runner = nullptr;
    scan_clock* clock = nullptr;
    scan_search* search = nullptr;
    scan_report* report = nullptr;
    std::vector<int> tuner_job; // per tuner: the job it runs, or -1
    std::vector<scan_tuner_record> tuners;
    // How many commands may run at once: lowered when one could not start for lack of file
    // descriptors or processes, so that the channels wait for a tuner instead of failing.
    size_t running_limit = 0;
    bool interrupted = false;
};

// A tuner's verdict at the end of the scan.
enum class scan_tuner_verdict {
    working,   // it delivered a stream, was given nothing, or only channels that gave no
               // stream on a working tuner either
    failing,   // it delivered nothing on any of its channels, one of which gave a stream on
               // another tuner or was lost, while another of its type delivered
    type_dead, // neither it nor any other tuner of its types delivered anything
};

// A scheduler over search's jobs on options' tuners, every one idle.
void scan_scheduler_init(scan_scheduler& scheduler, const scan_options& options,
                         scan_runner& runner, scan_clock& clock, scan_search& search,
                         scan_report& report);

// Runs the scan until every job is done, or, after a signal that ends it, until the running ones
// are; the jobs never started are then skipped.
void scan_scheduler_run(scan_scheduler& scheduler);

// The verdict on a tuner once the scan has run.
scan_tuner_verdict scan_scheduler_tuner_verdict(const scan_scheduler& scheduler, size_t tuner);

// True when each channel tuned on tuner that gave no stream there was also tuned on a tuner that
// delivered one.
bool scan_scheduler_tuner_covered(const scan_scheduler& scheduler, size_t tuner);

// The channels lost to tuners, as scan_scheduler_lost_channels tells them, in the scan's order.
std::vector<std::string> scan_scheduler_lost_channel_ids(const scan_scheduler& scheduler);

// True when a channel was lost to a tuner rather than to the broadcast: it gave no stream and
// was never tuned on a tuner that delivered one.
bool scan_scheduler_lost_channels(const scan_scheduler& scheduler);
