#include "scan/scan_scheduler.h"

#include <algorithm>
#include <cerrno>

#include "scan/scan_plan.h"
#include "scan/scan_table_watch.h"

namespace {

using milliseconds = std::chrono::milliseconds;

// The scheduler's tick: how soon a finished channel is followed by the next, and a cut is made.
constexpr milliseconds tick{10};

// The state a finished job ended in.
scan_job_state job_outcome(const scan_job& job) {
    if (job.spawn_error != 0) {
        return scan_job_state::could_not_start;
    }
    if (job.complete || job.cut == scan_cut::own_tables) {
        return scan_job_state::found;
    }
    if (job.cut == scan_cut::interrupt) {
        return scan_job_state::interrupted;
    }
    if (job.bytes == 0) {
        return scan_job_state::no_signal;
    }
    // Bytes in which no packet was found are no stream: a tuner without a lock may write such.
    if (job.packets == 0) {
        return scan_job_state::no_packets;
    }
    if (!job.took_section) {
        return scan_job_state::no_tables;
    }
    return job.cut == scan_cut::timeout ? scan_job_state::timed_out : scan_job_state::stopped;
}

// True for the outcomes in which the tuner gave no stream at all.
bool no_stream(scan_job_state state) {
    return state == scan_job_state::could_not_start || state == scan_job_state::no_signal ||
           state == scan_job_state::no_packets;
}

bool receives(const scan_scheduler& scheduler, size_t tuner, scan_tuner_type type) {
    return scheduler.options->tuners[tuner].receives[static_cast<int>(type)];
}

// True when a tuner that receives job's type has not tuned it yet.
bool untried_tuner(const scan_scheduler& scheduler, const scan_job& job) {
    for (size_t tuner = 0; tuner < scheduler.tuner_job.size(); ++tuner) {
        if (receives(scheduler, tuner, job.type) &&
            (tuner >= job.tried_on.size() || !job.tried_on[tuner])) {
            return true;
        }
    }
    return false;
}

// True when a tuner that receives type has delivered a stream.
bool type_delivered(const scan_scheduler& scheduler, scan_tuner_type type) {
    for (size_t tuner = 0; tuner < scheduler.tuners.size(); ++tuner) {
        if (receives(scheduler, tuner, type) && scheduler.tuners[tuner].delivered) {
            return true;
        }
    }
    return false;
}

// Puts job back among the waiting ones, for a tuner it has not been tried on; what its last
// try gave is forgotten.
void requeue(scan_job& job) {
    job.earlier = {job.state, job.tuner, job.spawn_error, job.exit, job.message};
    job.state = scan_job_state::waiting;
    job.deferred = false;
    job.last_bytes = 0;
    job.killed = false;
    job.left_behind = false;
    job.cut_at = scan_time{};
    job.cut = scan_cut::none;
    job.bytes = 0;
    job.spawn_error = 0;
    job.complete = false;
    job.took_section = false;
    job.exit = tuner_exit{};
    job.message.clear();
    job.packet_size = -1;
    job.packets = 0;
    job.transport_errors = 0;
    job.table_packets.clear();
}

// The job's outcome stands: its network search goes on from it.
void settle(scan_scheduler& scheduler, scan_job& job) {
    job.deferred = false;
    scan_search_finished(*scheduler.search, job, scheduler.interrupted);
}

// The deferred jobs of the types a tuner has now delivered on: tried on another tuner, or, where
// their own tuner has delivered since (so the channel was at fault) or none is left, settled.
void revisit_deferred(scan_scheduler& scheduler) {
    // By index: settling may queue new jobs.
    for (size_t index = 0; index < scheduler.search->jobs.size(); ++index) {
        scan_job& job = *scheduler.search->jobs[index];
        if (!job.deferred || !type_delivered(scheduler, job.type)) {
            continue;
        }
        if (!scheduler.tuners[static_cast<size_t>(job.tuner)].delivered &&
            untried_tuner(scheduler, job)) {
            requeue(job);
        } else {
            settle(scheduler, job);
        }
    }
}

// True when a channel gave no stream and was never tuned on a tuner that delivered one: its
// absence says nothing of the broadcast.
bool job_lost(const scan_scheduler& scheduler, const scan_job& job) {
    if (!no_stream(job.state)) {
        return false;
    }
    for (size_t tuner = 0; tuner < job.tried_on.size(); ++tuner) {
        if (job.tried_on[tuner] && scheduler.tuners[tuner].delivered) {
            return false;
        }
    }
    return true;
}

size_t running_count(const scan_scheduler& scheduler) {
    return static_cast<size_t>(std::count_if(scheduler.tuner_job.begin(), scheduler.tuner_job.end(),
                                             [](int job) { return job >= 0; }));
}

// Takes what a finished job tells of its tuner, reports it, and decides whether its outcome
// stands or the channel is tried again on another tuner.
void job_finished(scan_scheduler& scheduler, scan_job& job, size_t tuner) {
    scan_tuner_record& record = scheduler.tuners[tuner];
    // A command the scan had no descriptors or processes left for while others ran says
    // nothing of its tuner: the channel waits for one of them to end. With none running the
    // lack is not passing, and the tuner counts as tried.
    const bool scan_short =
        (job.spawn_error == EMFILE || job.spawn_error == ENFILE || job.spawn_error == EAGAIN) &&
        running_count(scheduler) > 0;
    record.channels += scan_short ? 0 : 1;
    record.delivered = record.delivered || job.packets > 0;
    if (!job.message.empty()) {
        record.last_message = job.message;
    }
    job.tried_on.resize(scheduler.tuner_job.size());
    job.tried_on[tuner] = job.tried_on[tuner] || !scan_short;
    bool again = false;
    // A tuner that gave no stream is not proven to have met the channel's fault: one that could
    // not start, or that has never delivered a stream, may be busy, broken or misconfigured.
    if (!scheduler.interrupted && no_stream(job.state) && untried_tuner(scheduler, job)) {
        if (job.state == scan_job_state::could_not_start) {
            if (scan_short) {
                scheduler.running_limit =
                    std::min(scheduler.running_limit, running_count(scheduler));
            }
            again = true;
        } else if (!record.delivered) {
            again = type_delivered(scheduler, job.type);
            job.deferred = !again;
        }
    }
    scan_report_job(*scheduler.report, job, again);
    if (again) {
        requeue(job);
    } else if (!job.deferred) {
        settle(scheduler, job);
    }
    if (record.delivered) {
        revisit_deferred(scheduler);
    }
}

// The waiting job that tuner is to run next, or -1: satellite channels first, as a network's
// channels follow one another and take longest, then the rest in order; a channel is never tuned
// twice on one tuner.
int next_job(const scan_scheduler& scheduler, size_t tuner) {
    const scan_tuner& receiver = scheduler.options->tuners[tuner];
    const auto& jobs = scheduler.search->jobs;
    int first = -1;
    for (size_t index = 0; index < jobs.size(); ++index) {
        const scan_job& job = *jobs[index];
        if (job.state != scan_job_state::waiting ||
            !receiver.receives[static_cast<int>(job.type)] ||
            (tuner < job.tried_on.size() && job.tried_on[tuner])) {
            continue;
        }
        if (job.plan >= 0) {
            return static_cast<int>(index);
        }
        first = first < 0 ? static_cast<int>(index) : first;
    }
    if (first >= 0) {
        return first;
    }
    // An idle tuner tries the channels deferred on a tuner that has not delivered yet: while no
    // tuner of their type has delivered, nothing else would tell whether theirs is at fault, and
    // a satellite network's search waits on them.
    for (size_t index = 0; index < jobs.size(); ++index) {
        const scan_job& job = *jobs[index];
        if (job.deferred && receiver.receives[static_cast<int>(job.type)] &&
            !(tuner < job.tried_on.size() && job.tried_on[tuner]) &&
            !scheduler.tuners[static_cast<size_t>(job.tuner)].delivered) {
            if (job.plan >= 0) {
                return static_cast<int>(index);
            }
            first = first < 0 ? static_cast<int>(index) : first;
        }
    }
    return first;
}

// Starts waiting jobs on the idle tuners that receive them.
void assign_jobs(scan_scheduler& scheduler) {
    const scan_options& options = *scheduler.options;
    for (size_t tuner = 0; tuner < scheduler.tuner_job.size(); ++tuner) {
        if (scheduler.tuner_job[tuner] >= 0 ||
            running_count(scheduler) >= scheduler.running_limit) {
            continue;
        }
        const int index = next_job(scheduler, tuner);
        if (index >= 0) {
            scan_job& job = *scheduler.search->jobs[static_cast<size_t>(index)];
            if (job.deferred) {
                requeue(job);
            }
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
            job_finished(scheduler, job, tuner);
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
    scheduler.tuners.assign(options.tuners.size(), scan_tuner_record{});
    scheduler.running_limit = options.tuners.size();
}

void scan_scheduler_run(scan_scheduler& scheduler) {
    for (;;) {
        if (!scheduler.interrupted) {
            assign_jobs(scheduler);
        }
        if (!any_running(scheduler) && (scheduler.interrupted || !work_left(scheduler))) {
            // The channels deferred for a tuner of their type to deliver stand as they are: none
            // did. Their searches may still have channels to tune.
            bool settled = false;
            for (size_t index = 0; index < scheduler.search->jobs.size(); ++index) {
                scan_job& job = *scheduler.search->jobs[index];
                if (job.deferred) {
                    settle(scheduler, job);
                    settled = true;
                }
            }
            if (!settled || scheduler.interrupted || !work_left(scheduler)) {
                break;
            }
            continue;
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
        // A channel without signal on a working tuner, then not started or silent on a failing
        // one, is a channel without signal.
        const scan_job::earlier_try& earlier = job->earlier;
        if (no_stream(job->state) && earlier.tuner >= 0 && job->tuner >= 0 &&
            no_stream(earlier.state) &&
            scheduler.tuners[static_cast<size_t>(earlier.tuner)].delivered &&
            !scheduler.tuners[static_cast<size_t>(job->tuner)].delivered) {
            job->state = earlier.state;
            job->tuner = earlier.tuner;
            job->spawn_error = earlier.spawn_error;
            job->exit = earlier.exit;
            job->message = earlier.message;
        }
    }
}

scan_tuner_verdict scan_scheduler_tuner_verdict(const scan_scheduler& scheduler, size_t tuner) {
    const scan_tuner_record& record = scheduler.tuners[tuner];
    if (record.delivered || record.channels == 0) {
        return scan_tuner_verdict::working;
    }
    bool type_works = false;
    for (int type = 0; type < 3; ++type) {
        type_works =
            type_works || (receives(scheduler, tuner, static_cast<scan_tuner_type>(type)) &&
                           type_delivered(scheduler, static_cast<scan_tuner_type>(type)));
    }
    if (!type_works) {
        return scan_tuner_verdict::type_dead;
    }
    // Failing when a channel it gave nothing on gave a stream elsewhere, or was lost; a tuner
    // whose channels have no signal on working tuners too may only have been given empty ones.
    for (const auto& job : scheduler.search->jobs) {
        if (tuner < job->tried_on.size() && job->tried_on[tuner] &&
            (!no_stream(job->state) || job_lost(scheduler, *job))) {
            return scan_tuner_verdict::failing;
        }
    }
    return scan_tuner_verdict::working;
}

bool scan_scheduler_lost_channels(const scan_scheduler& scheduler) {
    return std::any_of(scheduler.search->jobs.begin(), scheduler.search->jobs.end(),
                       [&](const auto& job) { return job_lost(scheduler, *job); });
}

bool scan_scheduler_tuner_covered(const scan_scheduler& scheduler, size_t tuner) {
    return std::none_of(scheduler.search->jobs.begin(), scheduler.search->jobs.end(),
                        [&](const auto& job) {
                            return tuner < job->tried_on.size() && job->tried_on[tuner] &&
                                   job_lost(scheduler, *job);
                        });
}

std::vector<std::string> scan_scheduler_lost_channel_ids(const scan_scheduler& scheduler) {
    std::vector<std::string> ids;
    for (const auto& job : scheduler.search->jobs) {
        if (job_lost(scheduler, *job)) {
            ids.push_back(job->channel_id);
        }
    }
    return ids;
}
