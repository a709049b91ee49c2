#include "scan/scan_run.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "output/output_stream.h"
#include "scan/scan_messages.h"
#include "scan/scan_output.h"
#include "scan/scan_process_runner.h"
#include "scan/scan_report.h"
#include "scan/scan_scheduler.h"
#include "scan/scan_search.h"
#include "scan/tuner_setup.h"

namespace {

// Puts the terrestrial networks in the order of their channels, as a tuner scans them, in the
// places they held among the others: the catalogue orders networks by their ids, which stations
// are given without regard to their channels.
void order_terrestrial_by_channel(catalog& listed) {
    std::vector<size_t> places;
    std::vector<catalog_network> terrestrial;
    for (size_t index = 0; index < listed.networks.size(); ++index) {
        if (listed.networks[index].kind == network_kind::terrestrial) {
            places.push_back(index);
            terrestrial.push_back(std::move(listed.networks[index]));
        }
    }
    const auto first_channel = [](const catalog_network& network) {
        int32_t lowest = INT32_MAX;
        for (const catalog_transport_stream& stream : network.transport_streams) {
            if (stream.physical_channel > 0) {
                lowest = std::min(lowest, stream.physical_channel);
            }
        }
        return lowest;
    };
    std::stable_sort(terrestrial.begin(), terrestrial.end(),
                     [&](const catalog_network& a, const catalog_network& b) {
                         return first_channel(a) < first_channel(b);
                     });
    for (size_t index = 0; index < places.size(); ++index) {
        listed.networks[places[index]] = std::move(terrestrial[index]);
    }
}

} // namespace

int scan_run(const scan_options& options, FILE* out, FILE* err) {
    // Found out before the scan, not after minutes of it.
    if (!scan_output_can_write(options, err)) {
        return scan_status_error;
    }
    scan_steady_clock clock;
    clock.ending = scan_ending_signals();
    scan_process_runner runner;
    runner.grace = std::chrono::milliseconds(options.grace_ms);
    scan_report report;
    scan_report_init(report, options, err, clock.now());
    scan_report_untuned_kinds(report);
    scan_search search;
    scan_search_plan(search, options);

    // The reading threads inherit the mask: the signals that end the scan reach the scheduler.
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &clock.ending, &previous);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous_pipe {};
    sigaction(SIGPIPE, &ignore, &previous_pipe);

    scan_scheduler scheduler;
    scan_scheduler_init(scheduler, options, runner, clock, search, report);
    scan_scheduler_run(scheduler);
    sigaction(SIGPIPE, &previous_pipe, nullptr);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);

    // Nothing could run at all: every command tuned failed to start.
    const auto ran = [](scan_job_state state) {
        return state != scan_job_state::waiting && state != scan_job_state::skipped &&
               state != scan_job_state::could_not_start;
    };
    const bool any_ran = std::any_of(search.jobs.begin(), search.jobs.end(), [&](const auto& job) {
        return ran(job->state) || ran(job->earlier.state);
    });
    if (!any_ran && !scheduler.interrupted) {
        scan_report_none_ran(report);
        return scan_status_error;
    }
    // The tuners that gave nothing are named, whether or not others made up for them.
    for (size_t tuner = 0; tuner < options.tuners.size(); ++tuner) {
        const scan_tuner_verdict verdict = scan_scheduler_tuner_verdict(scheduler, tuner);
        if (verdict != scan_tuner_verdict::working && !scheduler.interrupted) {
            scan_report_tuner(report, tuner, verdict == scan_tuner_verdict::failing,
                              scan_scheduler_tuner_covered(scheduler, tuner),
                              scheduler.tuners[tuner].channels,
                              scheduler.tuners[tuner].last_message);
        }
    }
    const bool lost = scan_scheduler_lost_channels(scheduler);
    if (!scheduler.interrupted) {
        scan_report_lost(report, scan_scheduler_lost_channel_ids(scheduler));
    }

    std::vector<scan_relay> relays;
    catalog listed = scan_search_listing(search, relays);
    order_terrestrial_by_channel(listed);
    bool terrestrial_cut = false;
    for (const auto& job : search.jobs) {
        terrestrial_cut = terrestrial_cut || (job->plan < 0 && scan_job_cut_short(job->state));
    }
    if (scheduler.interrupted) {
        listed.complete = false;
    }
    scan_report_notes(report, search.notes);
    const bool found = !listed.networks.empty();
    // A stream that came only from channels it does not name may have been tuned elsewhere,
    // and a channel that delivered another was not scanned: what it carries is not known.
    const bool elsewhere =
        scan_search_found_elsewhere_only(search) || scan_search_channels_unscanned(search);
    // A channel lost to a tuner may have carried a network the listing does not know it lacks.
    const int status = found && listed.complete && !terrestrial_cut && !lost && !elsewhere
                           ? scan_status_complete
                           : scan_status_incomplete;
    scan_report_end(report, found, status == scan_status_complete);
    return scan_output_finish(options, listed, relays, status, out, err);
}

namespace {

// Runs the command over out, standard output's stream: its options, the tuners and the scan.
int scan_main_run(int argc, char** argv, FILE* out) {
    scan_command_line line = scan_options_parse(argc, argv, out, stderr);
    if (!line.run) {
        return line.status;
    }
    const tuner_setup setup = tuner_setup_prepare(line.options, out, stderr);
    if (!setup.run) {
        return setup.status;
    }
    const int status = scan_run(line.options, out, stderr);
    tuner_setup_finish(setup);
    return status;
}

// The buffer of standard output's stream, given so that opening it allocates nothing large.
char output_buffer[size_t{1} << 16];

} // namespace

int scan_main(int argc, char** argv) {
    // Standard output through the stream that stops at its first failed write and keeps its
    // errno: plain stdio would write the rest of a listing behind a lost block and, flushed
    // whole at the end, report nothing.
    output_stream sink{STDOUT_FILENO, 0};
    FILE* out = output_stream_open(sink, output_buffer, output_buffering::as_standard_output);
    if (out == nullptr) {
        scan_message_put(stderr, scan_message_output_error, std::strerror(ENOMEM));
        return scan_status_error;
    }
    int status = scan_main_run(argc, argv, out);
    std::fclose(out);
    if (sink.error != 0) {
        // A reader that has gone (EPIPE, with SIGPIPE ignored) is no news to anybody.
        if (sink.error != EPIPE) {
            scan_message_put(stderr, scan_message_output_error, std::strerror(sink.error));
        }
        status = scan_status_error;
    }
    return status;
}
