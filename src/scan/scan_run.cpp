#include "scan/scan_run.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "catalog/catalog_build.h"
#include "scan/scan_output.h"
#include "scan/scan_plan.h"
#include "scan/scan_read.h"
#include "scan/tuner_setup.h"
#include "ts/broadcast_constants.h"

namespace {

using clock_type = std::chrono::steady_clock;
using milliseconds = std::chrono::milliseconds;

constexpr const char* program_name = "satsi-scan";
// The scheduler's tick: how soon a finished channel is followed by the next, and a cut is made.
constexpr milliseconds tick{10};

// A satellite network being found: its plan, its gatherer over every channel tuned for it.
struct network_search {
    satellite_network_plan plan;
    std::unique_ptr<catalog_gatherer> gatherer;
    std::set<std::string> tried;
    size_t next_candidate = 0;
    bool done = false;
};

// Everything the scan holds.
struct scan_state {
    const scan_options* options = nullptr;
    FILE* err = nullptr;
    bool live = false; // the status line is drawn on err
    clock_type::time_point begun;
    std::vector<std::unique_ptr<scan_job>> jobs; // in the order they are to be tuned
    std::vector<std::unique_ptr<catalog_gatherer>> terrestrial_gatherers;
    std::vector<network_search> searches;
    // Gatherers of searches that found another network; their jobs still point to them.
    std::vector<std::unique_ptr<catalog_gatherer>> retired_gatherers;
    std::vector<int> tuner_job; // per tuner: the job it runs, or -1
    bool interrupted = false;
    bool status_drawn = false;
    std::string status_line; // as last drawn
};

double seconds_between(clock_type::time_point from, clock_type::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

const char* state_words(scan_job_state state) {
    switch (state) {
    case scan_job_state::waiting:
        return "waiting";
    case scan_job_state::tuning:
        return "tuning";
    case scan_job_state::found:
        return "found";
    case scan_job_state::no_signal:
        return "no signal";
    case scan_job_state::failed:
        return "tuner command failed";
    case scan_job_state::timed_out:
        return "timed out";
    case scan_job_state::stopped:
        return "stream stopped";
    case scan_job_state::interrupted:
        return "interrupted";
    case scan_job_state::skipped:
        return "skipped";
    }
    return "waiting";
}

// The JSON log's name of a state.
const char* state_key(scan_job_state state) {
    switch (state) {
    case scan_job_state::no_signal:
        return "no_signal";
    case scan_job_state::failed:
        return "failed";
    case scan_job_state::timed_out:
        return "timed_out";
    case scan_job_state::stopped:
        return "stopped";
    default:
        return state_words(state);
    }
}

// True when the channel was read in part: its stream ran but ended before its tables were whole.
bool cut_short(scan_job_state state) {
    return state == scan_job_state::timed_out || state == scan_job_state::stopped ||
           state == scan_job_state::interrupted;
}

// A new job for channel, waiting.
scan_job& add_job(scan_state& scan, const std::string& channel_id, scan_tuner_type type, int plan,
                  catalog_gatherer* gatherer) {
    auto job = std::make_unique<scan_job>();
    job->channel_id = channel_id;
    job->type = type;
    job->plan = plan;
    job->gatherer = gatherer;
    scan.jobs.push_back(std::move(job));
    return *scan.jobs.back();
}

// How every gatherer of the scan converts names: as satsi-channels does by default.
catalog_options scan_catalog_options() {
    return catalog_options{};
}

// The first NIT actual network of a catalogue (or of what a gatherer holds): its id, name and
// the services of its transport streams.
struct found_network {
    int32_t network_id = -1;
    std::string name;
    size_t services = 0;
};

found_network network_in(const catalog& built) {
    found_network found;
    for (const catalog_network& network : built.networks) {
        if (network.nit.table_id == network_information_table_id) {
            found.network_id = network.network_id;
            found.name = network.network_name ? network.network_name->text : "";
            for (const catalog_transport_stream& stream : network.transport_streams) {
                found.services += stream.services.size();
            }
            break;
        }
    }
    return found;
}

found_network network_found(const catalog_gatherer& gatherer) {
    return network_in(catalog_build(gatherer));
}

// Queues the next candidate of the network search, or ends it when none is left.
void search_next_candidate(scan_state& scan, int index) {
    network_search& search = scan.searches[static_cast<size_t>(index)];
    while (search.next_candidate < search.plan.candidates.size()) {
        const std::string& channel = search.plan.candidates[search.next_candidate++];
        if (search.tried.insert(channel).second) {
            add_job(scan, channel, search.plan.type, index, search.gatherer.get());
            return;
        }
    }
    search.done = true;
}

// After a channel of a satellite network: done when its tables are complete; else, when no whole
// NIT actual has come, the next candidate; else a channel of a stream whose SDT has not come.
void search_continue(scan_state& scan, int index, const scan_job& job) {
    network_search& search = scan.searches[static_cast<size_t>(index)];
    if (scan.interrupted) {
        search.done = true;
        return;
    }
    const catalog built = catalog_build(*search.gatherer);
    // A candidate that carries another network (the band was reorganised): what it gave is
    // kept with its channel for the listing, and the search starts again on the next one.
    const found_network found = network_in(built);
    if (found.network_id >= 0 && found.network_id != search.plan.network_id) {
        scan.retired_gatherers.push_back(std::move(search.gatherer));
        search.gatherer = std::make_unique<catalog_gatherer>();
        catalog_gatherer_init(*search.gatherer, scan_catalog_options());
        search_next_candidate(scan, index);
        return;
    }
    if (job.complete) {
        search.done = true;
        return;
    }
    // A follow-up channel without signal does not end the search: the streams still missing
    // are tried in turn, and the next candidate only while no whole NIT actual has come.
    if (built.missing.nit_actual || !built.missing.nit_sections.empty()) {
        search_next_candidate(scan, index);
        return;
    }
    for (const catalog_missing_sdt& sdt : built.missing.sdts) {
        for (const catalog_network& network : built.networks) {
            for (const catalog_transport_stream& stream : network.transport_streams) {
                if (stream.transport_stream_id == sdt.transport_stream_id &&
                    !stream.channel_id.empty() && search.tried.insert(stream.channel_id).second) {
                    add_job(scan, stream.channel_id, search.plan.type, index,
                            search.gatherer.get());
                    return;
                }
            }
        }
    }
    search.done = true;
}

// True when a section of the finished job's stream passed its CRC_32 into its gatherer: the
// recording it was read as (its gatherer's last) met a sub-table.
bool job_took_section(const scan_job& job) {
    const uint64_t recording = job.gatherer->recordings.size();
    return std::any_of(job.gatherer->sub_tables.begin(), job.gatherer->sub_tables.end(),
                       [&](const auto& entry) { return entry.second.recording == recording; });
}

// The state a finished job ended in.
scan_job_state job_outcome(const scan_job& job) {
    if (job.spawn_error != 0) {
        return scan_job_state::failed;
    }
    if (job.complete) {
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
    case scan_cut::none:
        break;
    }
    return data ? scan_job_state::stopped : scan_job_state::no_signal;
}

// Clears the status line, so that a message can be written in its place.
void clear_status(scan_state& scan) {
    if (scan.status_drawn) {
        std::fputs("\r\033[K", scan.err);
        scan.status_drawn = false;
    }
}

// Writes the line (or the JSON log line) of a finished channel.
void report_job(scan_state& scan, const scan_job& job) {
    const scan_options& options = *scan.options;
    // --quiet silences the lines for people; a JSON log asked for is written all the same.
    if (options.quiet && options.log == scan_log::human) {
        return;
    }
    const double seconds = seconds_between(job.started, job.finished_at);
    found_network found;
    if (job.bytes.load() > 0) {
        found = network_found(*job.gatherer);
    }
    clear_status(scan);
    if (options.log == scan_log::json) {
        nlohmann::ordered_json line = {
            {"channel_id", job.channel_id},
            {"type", scan_tuner_type_name(job.type)},
            {"tuner", job.tuner},
            {"state", state_key(job.state)},
            {"seconds", std::round(seconds * 1000) / 1000},
            {"bytes", job.bytes.load()},
            {"transport_errors", job.transport_errors},
            {"exit_status", job.exit_status},
        };
        if (found.network_id >= 0) {
            line["network_id"] = found.network_id;
            line["network_name"] = found.name;
            line["services"] = found.services;
        }
        if (job.spawn_error != 0) {
            line["error"] = std::strerror(job.spawn_error);
        }
        const std::string text =
            line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        std::fprintf(scan.err, "%s\n", text.c_str());
        return;
    }
    std::string words = state_words(job.state);
    if (job.state == scan_job_state::found || (cut_short(job.state) && found.network_id >= 0)) {
        words += (job.state == scan_job_state::found ? " " : ", with ") + found.name + " with " +
                 std::to_string(found.services) + " services";
    }
    if (job.state == scan_job_state::failed) {
        words += ": " + job.command.front() + ": " + std::strerror(job.spawn_error);
    } else if (job.state == scan_job_state::no_signal && job.exit_status > 0) {
        words += " (exit status " + std::to_string(job.exit_status) + ")";
    }
    std::fprintf(scan.err, "%s: %-7s %s, %.1f s\n", program_name, job.channel_id.c_str(),
                 words.c_str(), seconds);
}

// Draws the status line: elapsed time, the channels being tuned, and how many are left.
void draw_status(scan_state& scan, clock_type::time_point now) {
    if (!scan.live) {
        return;
    }
    size_t waiting = 0;
    size_t done = 0;
    std::string tuning;
    for (const auto& job : scan.jobs) {
        if (job->state == scan_job_state::waiting) {
            ++waiting;
        } else if (job->state == scan_job_state::tuning) {
            char part[64];
            std::snprintf(part, sizeof part, "%s%s %.0f s", tuning.empty() ? "" : ", ",
                          job->channel_id.c_str(), seconds_between(job->started, now));
            tuning += part;
        } else {
            ++done;
        }
    }
    char line[512];
    std::snprintf(line, sizeof line, "%.0f s: tuning %s; %zu done, %zu waiting",
                  seconds_between(scan.begun, now), tuning.empty() ? "-" : tuning.c_str(), done,
                  waiting);
    // Drawn again only when it changes: a terminal is not written to at every tick.
    if (scan.status_drawn && scan.status_line == line) {
        return;
    }
    scan.status_line = line;
    std::fprintf(scan.err, "\r\033[K%s", line);
    std::fflush(scan.err);
    scan.status_drawn = true;
}

// True when a tuner of the scan receives type.
bool tuner_for(const scan_options& options, scan_tuner_type type) {
    for (const scan_tuner& tuner : options.tuners) {
        if (tuner.receives[static_cast<int>(type)]) {
            return true;
        }
    }
    return false;
}

// The waiting job that tuner is to run next, or -1: satellite channels first, as a network's
// channels follow one another and take longest, then the rest in order.
int next_job(const scan_state& scan, size_t tuner) {
    const scan_tuner& receiver = scan.options->tuners[tuner];
    int first = -1;
    for (size_t index = 0; index < scan.jobs.size(); ++index) {
        const scan_job& job = *scan.jobs[index];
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
void assign_jobs(scan_state& scan) {
    const scan_options& options = *scan.options;
    for (size_t tuner = 0; tuner < scan.tuner_job.size(); ++tuner) {
        if (scan.tuner_job[tuner] >= 0) {
            continue;
        }
        const int index = next_job(scan, tuner);
        if (index >= 0) {
            scan_job& job = *scan.jobs[static_cast<size_t>(index)];
            job.tuner = static_cast<int>(tuner);
            job.command = tuner_command_expand(
                options.tuners[tuner].arguments,
                scan_channel_id_styled(job.channel_id, job.type, options.style), job.type);
            job.state = scan_job_state::tuning;
            job.started = clock_type::now();
            job.last_progress = job.started;
            // Past the channel timeout, the cut and the grace of SIGTERM and of SIGKILL.
            const milliseconds time_limit(options.channel_timeout_ms + 3 * options.grace_ms);
            job.thread = std::thread(scan_job_read, std::ref(job), milliseconds(options.grace_ms),
                                     time_limit);
            scan.tuner_job[tuner] = index;
        }
    }
}

// Cuts, kills and collects the running jobs as the clock and their streams say.
void watch_jobs(scan_state& scan, clock_type::time_point now) {
    const scan_options& options = *scan.options;
    for (size_t tuner = 0; tuner < scan.tuner_job.size(); ++tuner) {
        if (scan.tuner_job[tuner] < 0) {
            continue;
        }
        scan_job& job = *scan.jobs[static_cast<size_t>(scan.tuner_job[tuner])];
        if (job.finished.load()) {
            job.thread.join();
            job.finished_at = now;
            job.state = job_outcome(job);
            // Packets of which no table came add nothing to the listing: let go now, so that a
            // scan of many channels of such streams holds them for one channel at a time, not
            // up to scan_job_table_packet_limit for each.
            if (!job_took_section(job)) {
                std::vector<scan_stored_packet>().swap(job.table_packets);
            }
            scan.tuner_job[tuner] = -1;
            report_job(scan, job);
            if (job.plan >= 0) {
                search_continue(scan, job.plan, job);
            }
            continue;
        }
        const uint64_t bytes = job.bytes.load(std::memory_order_relaxed);
        if (bytes != job.last_bytes) {
            job.last_bytes = bytes;
            job.last_progress = now;
        }
        if (scan.interrupted) {
            scan_job_cut(job, scan_cut::interrupt);
        } else if (now - job.started >= milliseconds(options.channel_timeout_ms)) {
            scan_job_cut(job, scan_cut::timeout);
        } else if (now - job.last_progress >= milliseconds(options.no_signal_timeout_ms)) {
            scan_job_cut(job, scan_cut::silence);
        }
        // A tuner that gave up but left a process holding its stream: the channel ends now, not
        // at --no-signal-timeout or its timeout, and nothing is left running.
        if (!job.left_behind) {
            job.left_behind = scan_job_end_left_behind(job);
        }
        if (job.stop.load() && job.cut_at == clock_type::time_point{}) {
            job.cut_at = now;
        }
        // A command that ignores SIGTERM while it writes nothing holds the reading thread in
        // read(2); SIGKILL ends it and so the read.
        if (job.cut_at != clock_type::time_point{} && !job.killed &&
            now - job.cut_at >= milliseconds(options.grace_ms)) {
            scan_job_kill(job);
            job.killed = true;
        }
    }
}

bool any_running(const scan_state& scan) {
    return std::any_of(scan.tuner_job.begin(), scan.tuner_job.end(),
                       [](int job) { return job >= 0; });
}

// True when an idle tuner could take a waiting job.
bool work_left(const scan_state& scan) {
    for (const auto& job : scan.jobs) {
        if (job->state == scan_job_state::waiting) {
            return true;
        }
    }
    return false;
}

// The terrestrial jobs read into the listing: of those that found the same network, the one with
// the fewest transport errors; the others become relays.
std::vector<const scan_job*> choose_terrestrial(const scan_state& scan,
                                                std::vector<scan_relay>& relays) {
    std::vector<const scan_job*> chosen;
    std::vector<std::pair<int32_t, std::vector<const scan_job*>>> by_network;
    for (const auto& job : scan.jobs) {
        if (job->plan >= 0 || job->table_packets.empty()) {
            continue;
        }
        const found_network found = network_found(*job->gatherer);
        if (found.network_id < 0) {
            chosen.push_back(job.get());
            continue;
        }
        auto group = std::find_if(by_network.begin(), by_network.end(), [&](const auto& entry) {
            return entry.first == found.network_id;
        });
        if (group == by_network.end()) {
            by_network.push_back({found.network_id, {}});
            group = by_network.end() - 1;
        }
        group->second.push_back(job.get());
    }
    for (auto& [network_id, group] : by_network) {
        // A complete reading before a partial one, then the fewest errors, then the scan's order.
        const auto better = [](const scan_job* a, const scan_job* b) {
            if (a->complete != b->complete) {
                return a->complete;
            }
            return a->transport_errors < b->transport_errors;
        };
        std::stable_sort(group.begin(), group.end(), better);
        chosen.push_back(group.front());
        if (group.size() > 1) {
            scan_relay relay{
                network_id, group.front()->channel_id, group.front()->transport_errors, {}, {}};
            for (size_t index = 1; index < group.size(); ++index) {
                relay.other_channels.push_back(group[index]->channel_id);
                relay.other_errors.push_back(group[index]->transport_errors);
            }
            relays.push_back(relay);
        }
    }
    return chosen;
}

// Feeds the table packets that job stored to gatherer as one recording named after its channel.
void replay(catalog_gatherer& gatherer, const scan_job& job) {
    catalog_gatherer_begin_recording(gatherer, job.channel_id);
    for (const scan_stored_packet& stored : job.table_packets) {
        const ts_packet packet = ts_packet_parse(stored.bytes);
        catalog_gatherer_push(gatherer, packet, stored.checks);
    }
    catalog_gatherer_end_recording(gatherer, job.packet_size, job.packets, job.bytes.load());
}

// Gives the terrestrial streams the channel they were tuned on: a relay station's NIT may name
// another station's frequency first, but the tuner found the network where it was tuned.
void set_tuned_channels(catalog& listed, const std::vector<const scan_job*>& terrestrial) {
    for (const scan_job* job : terrestrial) {
        const found_network found = network_found(*job->gatherer);
        for (catalog_network& network : listed.networks) {
            if (network.network_id != found.network_id ||
                network.nit.table_id != network_information_table_id ||
                network.kind != network_kind::terrestrial) {
                continue;
            }
            for (catalog_transport_stream& stream : network.transport_streams) {
                stream.channel_id = job->channel_id;
                stream.physical_channel = std::atoi(job->channel_id.c_str());
            }
        }
    }
}

// Signals that end the scan; blocked in every thread and taken by the scheduler's wait.
sigset_t ending_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

// Sets up the jobs of the plan: satellite networks first, as they take longest, then the
// terrestrial channels.
void plan_jobs(scan_state& scan) {
    const scan_options& options = *scan.options;
    if (options.satellite) {
        for (satellite_network_plan& plan : satellite_network_plans()) {
            if (!tuner_for(options, plan.type)) {
                continue;
            }
            network_search search;
            search.plan = plan;
            search.gatherer = std::make_unique<catalog_gatherer>();
            catalog_gatherer_init(*search.gatherer, scan_catalog_options());
            scan.searches.push_back(std::move(search));
        }
        for (size_t index = 0; index < scan.searches.size(); ++index) {
            search_next_candidate(scan, static_cast<int>(index));
        }
    }
    if (options.terrestrial && tuner_for(options, scan_tuner_type::GR)) {
        for (const int32_t channel : options.terrestrial_channels) {
            auto gatherer = std::make_unique<catalog_gatherer>();
            catalog_gatherer_init(*gatherer, scan_catalog_options());
            add_job(scan, std::to_string(channel), scan_tuner_type::GR, -1, gatherer.get());
            scan.terrestrial_gatherers.push_back(std::move(gatherer));
        }
    }
}

// Writes "no tuner receives TYPE" for the kinds asked for that no tuner receives.
void report_untuned_kinds(const scan_options& options, FILE* err) {
    const auto note = [&](scan_tuner_type type) {
        std::fprintf(err, "%s: no --tuner receives %s: its channels are not scanned\n",
                     program_name, scan_tuner_type_name(type));
    };
    if (options.terrestrial && !tuner_for(options, scan_tuner_type::GR)) {
        note(scan_tuner_type::GR);
    }
    if (options.satellite && !tuner_for(options, scan_tuner_type::BS)) {
        note(scan_tuner_type::BS);
    }
    if (options.satellite && !tuner_for(options, scan_tuner_type::CS)) {
        note(scan_tuner_type::CS);
    }
}

} // namespace

int scan_run(const scan_options& options, FILE* out, FILE* err) {
    if (!options.output_dir.empty()) {
        // Found out before the scan, not after minutes of it.
        struct stat status {};
        int problem = 0;
        if (stat(options.output_dir.c_str(), &status) != 0) {
            problem = errno;
        } else if (!S_ISDIR(status.st_mode)) {
            problem = ENOTDIR;
        } else if (access(options.output_dir.c_str(), W_OK | X_OK) != 0) {
            problem = errno;
        }
        if (problem != 0) {
            std::fprintf(err, "%s: %s: %s\n", program_name, options.output_dir.c_str(),
                         std::strerror(problem));
            return scan_status_error;
        }
    }
    scan_state scan;
    scan.options = &options;
    scan.err = err;
    scan.live = !options.quiet && options.log == scan_log::human && isatty(fileno(err)) != 0;
    scan.begun = clock_type::now();
    scan.tuner_job.assign(options.tuners.size(), -1);
    report_untuned_kinds(options, err);
    plan_jobs(scan);

    // The reading threads inherit the mask: the signals that end the scan reach the scheduler.
    const sigset_t ending = ending_signals();
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &ending, &previous);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous_pipe {};
    sigaction(SIGPIPE, &ignore, &previous_pipe);

    for (;;) {
        if (!scan.interrupted) {
            assign_jobs(scan);
        }
        if (!any_running(scan) && (scan.interrupted || !work_left(scan))) {
            break;
        }
        const timespec wait{0, std::chrono::nanoseconds(tick).count()};
        const int signal = sigtimedwait(&ending, nullptr, &wait);
        if (signal > 0 && !scan.interrupted) {
            scan.interrupted = true;
            clear_status(scan);
            std::fprintf(err, "%s: interrupted: ending the tuners and writing what was found\n",
                         program_name);
        }
        const clock_type::time_point now = clock_type::now();
        watch_jobs(scan, now);
        draw_status(scan, now);
    }
    clear_status(scan);
    for (auto& job : scan.jobs) {
        if (job->state == scan_job_state::waiting) {
            job->state = scan_job_state::skipped;
        }
    }
    sigaction(SIGPIPE, &previous_pipe, nullptr);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);

    // Nothing could run at all: every command tuned failed to start.
    const bool any_ran = std::any_of(scan.jobs.begin(), scan.jobs.end(), [](const auto& job) {
        return job->state != scan_job_state::skipped && job->state != scan_job_state::failed;
    });
    if (!any_ran && !scan.interrupted) {
        std::fprintf(err, "%s: no tuner command could be run\n", program_name);
        return scan_status_error;
    }

    std::vector<scan_relay> relays;
    const std::vector<const scan_job*> terrestrial = choose_terrestrial(scan, relays);
    catalog_gatherer master;
    catalog_gatherer_init(master, scan_catalog_options());
    for (const auto& job : scan.jobs) {
        if (job->plan >= 0 && !job->table_packets.empty()) {
            replay(master, *job);
        }
    }
    for (const scan_job* job : terrestrial) {
        replay(master, *job);
    }
    catalog listed = catalog_build(master);
    set_tuned_channels(listed, terrestrial);
    bool terrestrial_cut = false;
    for (const auto& job : scan.jobs) {
        terrestrial_cut = terrestrial_cut || (job->plan < 0 && cut_short(job->state));
    }
    if (scan.interrupted) {
        listed.complete = false;
    }
    const bool found = !listed.networks.empty();
    int status = found && listed.complete && !terrestrial_cut ? scan_status_complete
                                                              : scan_status_incomplete;
    if (!found) {
        std::fprintf(err, "%s: no channel was found\n", program_name);
    } else if (status != scan_status_complete && !options.quiet) {
        std::fprintf(err, "%s: the scan is incomplete\n", program_name);
    }
    if (options.format != nullptr) {
        scan_output_print(listed, relays, *options.format, options.style, out);
    }
    if (!options.output_dir.empty() && found) {
        std::string error;
        if (!scan_output_write_all(listed, relays, options.tuners, options.output_dir,
                                   options.style, error)) {
            std::fprintf(err, "%s: %s\n", program_name, error.c_str());
            return scan_status_error;
        }
    }
    return status;
}

int scan_main(int argc, char** argv) {
    scan_command_line line = scan_options_parse(argc, argv, stdout, stderr);
    if (!line.run) {
        return line.status;
    }
    const tuner_setup setup = tuner_setup_prepare(line.options, stdout, stderr);
    if (!setup.run) {
        return setup.status;
    }
    const int status = scan_run(line.options, stdout, stderr);
    tuner_setup_finish(setup);
    if (std::fflush(stdout) != 0) {
        if (errno != EPIPE) {
            std::fprintf(stderr, "%s: standard output: %s\n", program_name, std::strerror(errno));
        }
        return scan_status_error;
    }
    return status;
}
