#include "scan/scan_scheduler.h"

#include <algorithm>

#include "scan/scan_plan.h"
#include "scan/scan_table_watch.h"

namespace {

using milliseconds = std::chrono::milliseconds;

// The scheduler's tick: how soon a finished channel is followed by the next, and a cut is made.
constexpr milliseconds tick{10};

// The state a finished job ended in.
scan_job_state job_outcome(const scan_job& job) {
    if (job.spawn_error != 0) {
        return scan_job_state::failed;
    }
    if (job.complete || job.cut == scan_cut::own_tables) {
        return scan_job_state::found;
    }
    // Bytes in which no packet was found are no stream: a tuner without a lock may write such.
    const bool data = job.packets > 0;
    switch (job.cut) {
    case scan_cut::interrupt:
        return scan_job_state::interrupted;
    case scan_cut::timeout:
        return data ? scan_job_state::timed_out : scan_job_state::no_signal;
    case scan_cut::silence:
    case scan_cut::own_tables:
    case scan_cut::none:
        break;
    }
    return data ? scan_job_state::stopped : scan_job_state::no_signal;
}

// The waiting job that tuner is to run next, or -1: satellite channels first, as a network's
// channels follow one another and take longest, then the rest in order.
int next_job(const scan_scheduler& scheduler, size_t tuner) {
    const scan_tuner& receiver = scheduler.options->tuners[tuner];
    const auto& jobs = scheduler.search->jobs;
    int first = -1;
    for (size_t index = 0; index < jobs.size(); ++index) {
        const scan_job& job = *jobs[index];
        if (job.state != scan_job_state::waiting ||
            !receiver.receives[static_cast<int>(job.type)]) {
            continue;
        }
        if (job.plan >= 0) {
            return static_cast<int>(index);
        }
        first = first < 0 ? static_cast<int>(index) : first;
    }
    return first;
}

// Starts waiting jobs on the idle tuners that receive them.
void assign_jobs(scan_scheduler& scheduler) {
    const scan_options& options = *scheduler.options;
    for (size_t tuner = 0; tuner < scheduler.tuner_job.size(); ++tuner) {
        if (scheduler.tuner_job[tuner] >= 0) {
            continue;
        }
        const int index = next_job(scheduler, tuner);
        if (index >= 0) {
            scan_job& job = *scheduler.search->jobs[static_cast<size_t>(index)];
            job.tuner = static_cast<int>(tuner);
            job.command = tuner_command_expand(
                options.tuners[tuner].arguments,
                scan_channel_id_styled(job.channel_id, job.type, options.style), job.type);
            job.state = scan_job_state::tuning;
            job.started = scheduler.clock->now();
            job.last_progress = job.started;
            // Past the channel timeout, the cut and the grace of SIGTERM and of SIGKILL.
            const milliseconds time_limit(options.channel_timeout_ms + 3 * options.grace_ms);
            scheduler.runner->start(job, time_limit);
            scheduler.tuner_job[tuner] = index;
        }
    }
}

// Cuts, kills and collects the running jobs as the clock and their streams say.
void watch_jobs(scan_scheduler& scheduler, scan_time now) {
    const scan_options& options = *scheduler.options;
    scan_runner& runner = *scheduler.runner;
    for (size_t tuner = 0; tuner < scheduler.tuner_job.size(); ++tuner) {
        if (scheduler.tuner_job[tuner] < 0) {
            continue;
        }
        scan_job& job = *scheduler.search->jobs[static_cast<size_t>(scheduler.tuner_job[tuner])];
        if (runner.collect(job)) {
            job.finished_at = now;
            job.state = job_outcome(job);
            scheduler.tuner_job[tuner] = -1;
            scan_report_job(*scheduler.report, job);
            scan_search_finished(*scheduler.search, job, scheduler.interrupted);
            continue;
        }
        const uint64_t bytes = runner.bytes(job);
        if (bytes != job.last_bytes) {
            if (job.last_bytes == 0) {
                job.first_byte_at = now;
            }
            job.last_bytes = bytes;
            job.last_progress = now;
        }
        if (scheduler.interrupted) {
            runner.cut(job, scan_cut::interrupt);
        } else if (job.last_bytes > 0 && now - job.first_byte_at >= sdt_other_interval &&
                   runner.own_tables_only(job)) {
            // A channel served alone, with no SDT other: the streams whose SDT is owed are
            // tuned next rather than after its timeout.
            runner.cut(job, scan_cut::own_tables);
        } else if (now - job.started >= milliseconds(options.channel_timeout_ms)) {
            runner.cut(job, scan_cut::timeout);
        } else if (now - job.last_progress >= milliseconds(options.no_signal_timeout_ms)) {
            runner.cut(job, scan_cut::silence);
        }
        // A tuner that gave up but left a process holding its stream: the channel ends now, not
        // at --no-signal-timeout or its timeout, and nothing is left running.
        if (!job.left_behind) {
            job.left_behind = runner.end_left_behind(job);
        }
        if (runner.stopping(job) && job.cut_at == scan_time{}) {
            job.cut_at = now;
        }
        // A command that ignores SIGTERM while it writes nothing holds the reading in read(2);
        // SIGKILL ends it and so the read.
        if (job.cut_at != scan_time{} && !job.killed &&
            now - job.cut_at >= milliseconds(options.grace_ms)) {
            runner.kill(job);
            job.killed = true;
        }
    }
}

bool any_running(const scan_scheduler& scheduler) {
    return std::any_of(scheduler.tuner_job.begin(), scheduler.tuner_job.end(),
                       [](int job) { return job >= 0; });
}

// True when an idle tuner could take a waiting job.
bool work_left(const scan_scheduler& scheduler) {
    return std::any_of(scheduler.search->jobs.begin(), scheduler.search->jobs.end(),
                       [](const auto& job) { return job->state == scan_job_state::waiting; });
}

} // namespace

void scan_scheduler_init(scan_scheduler& scheduler, const scan_options& options,
                         scan_runner& runner, scan_clock& clock, scan_search& search,
                         scan_report& report) {
    scheduler = scan_scheduler{};
    scheduler.options = &options;
    scheduler.runner = &runner;
    scheduler.clock = &clock;
    scheduler.search = &search;
    scheduler.report = &report;
    scheduler.tuner_job.assign(options.tuners.size(), -1);
}

void scan_scheduler_run(scan_scheduler& scheduler) {
    for (;;) {
        if (!scheduler.interrupted) {
            assign_jobs(scheduler);
        }
        if (!any_running(scheduler) && (scheduler.interrupted || !work_left(scheduler))) {
            break;
        }
        if (scheduler.clock->wait(tick) && !scheduler.interrupted) {
            scheduler.interrupted = true;
            scan_report_interrupted(*scheduler.report);
        }
        const scan_time now = scheduler.clock->now();
        watch_jobs(scheduler, now);
        scan_report_status(*scheduler.report, scheduler.search->jobs, now);
    }
    scan_report_clear(*scheduler.report);
    for (auto& job : scheduler.search->jobs) {
        if (job->state == scan_job_state::waiting) {
            job->state = scan_job_state::skipped;
        }
    }
}
