#include "scan/scan_report.h"

#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "scan/scan_plan.h"
#include "scan/scan_search.h"

namespace {

constexpr const char* program_name = "satsi-scan";

// The network search's notes, by scan_note_kind.
constexpr const char* outside_plan_message =
    "%s: network %d lists %zu transport streams outside the band plan: listed, not tuned\n";
constexpr const char* delivered_elsewhere_message =
    "%s: the tuner delivered %s when asked for %s\n";
constexpr const char* unnamed_relay_message =
    "%s: channel %s: network %d is kept where it was received, though its delivery descriptor "
    "names channel %s\n";

double seconds_between(scan_time from, scan_time to) {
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

} // namespace

void scan_report_init(scan_report& report, const scan_options& options, FILE* err,
                      scan_time begun) {
    report = scan_report{};
    report.options = &options;
    report.err = err;
    report.live = !options.quiet && options.log == scan_log::human && isatty(fileno(err)) != 0;
    report.begun = begun;
}

bool scan_job_cut_short(scan_job_state state) {
    return state == scan_job_state::timed_out || state == scan_job_state::stopped ||
           state == scan_job_state::interrupted;
}

void scan_report_clear(scan_report& report) {
    if (report.status_drawn) {
        std::fputs("\r\033[K", report.err);
        report.status_drawn = false;
    }
}

void scan_report_job(scan_report& report, const scan_job& job) {
    const scan_options& options = *report.options;
    // --quiet silences the lines for people; a JSON log asked for is written all the same.
    if (options.quiet && options.log == scan_log::human) {
        return;
    }
    const double seconds = seconds_between(job.started, job.finished_at);
    found_network found;
    if (job.bytes > 0) {
        found = scan_search_network_found(*job.gatherer);
    }
    scan_report_clear(report);
    if (options.log == scan_log::json) {
        nlohmann::ordered_json line = {
            {"channel_id", job.channel_id},
            {"type", scan_tuner_type_name(job.type)},
            {"tuner", job.tuner},
            {"state", state_key(job.state)},
            {"seconds", std::round(seconds * 1000) / 1000},
            {"bytes", job.bytes},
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
        std::fprintf(report.err, "%s\n", text.c_str());
        return;
    }
    std::string words = state_words(job.state);
    if (job.state == scan_job_state::found ||
        (scan_job_cut_short(job.state) && found.network_id >= 0)) {
        words += (job.state == scan_job_state::found ? " " : ", with ") + found.name + " with " +
                 std::to_string(found.services) + " services";
    }
    if (job.state == scan_job_state::failed) {
        words += ": " + job.command.front() + ": " + std::strerror(job.spawn_error);
    } else if (job.state == scan_job_state::no_signal && job.exit_status > 0) {
        words += " (exit status " + std::to_string(job.exit_status) + ")";
    }
    std::fprintf(report.err, "%s: %-7s %s, %.1f s\n", program_name, job.channel_id.c_str(),
                 words.c_str(), seconds);
}

void scan_report_status(scan_report& report, const std::vector<std::unique_ptr<scan_job>>& jobs,
                        scan_time now) {
    if (!report.live) {
        return;
    }
    size_t waiting = 0;
    size_t done = 0;
    std::string tuning;
    for (const auto& job : jobs) {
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
                  seconds_between(report.begun, now), tuning.empty() ? "-" : tuning.c_str(), done,
                  waiting);
    // Drawn again only when it changes: a terminal is not written to at every tick.
    if (report.status_drawn && report.status_line == line) {
        return;
    }
    report.status_line = line;
    std::fprintf(report.err, "\r\033[K%s", line);
    std::fflush(report.err);
    report.status_drawn = true;
}

void scan_report_interrupted(scan_report& report) {
    scan_report_clear(report);
    std::fprintf(report.err, "%s: interrupted: ending the tuners and writing what was found\n",
                 program_name);
}

void scan_report_untuned_kinds(const scan_report& report) {
    const scan_options& options = *report.options;
    const auto note = [&](scan_tuner_type type) {
        std::fprintf(report.err, "%s: no --tuner receives %s: its channels are not scanned\n",
                     program_name, scan_tuner_type_name(type));
    };
    if (options.terrestrial && !scan_tuner_for(options, scan_tuner_type::GR)) {
        note(scan_tuner_type::GR);
    }
    if (options.satellite && !scan_tuner_for(options, scan_tuner_type::BS)) {
        note(scan_tuner_type::BS);
    }
    if (options.satellite && !scan_tuner_for(options, scan_tuner_type::CS)) {
        note(scan_tuner_type::CS);
    }
}

void scan_report_none_ran(const scan_report& report) {
    std::fprintf(report.err, "%s: no tuner command could be run\n", program_name);
}

void scan_report_notes(const scan_report& report, const std::vector<scan_note>& notes) {
    for (const scan_note& note : notes) {
        switch (note.kind) {
        case scan_note_kind::outside_plan:
            std::fprintf(report.err, outside_plan_message, program_name, note.network_id,
                         note.count);
            break;
        case scan_note_kind::delivered_elsewhere:
            std::fprintf(report.err, delivered_elsewhere_message, program_name,
                         note.channel.c_str(), note.asked.c_str());
            break;
        case scan_note_kind::unnamed_relay:
            std::fprintf(report.err, unnamed_relay_message, program_name, note.asked.c_str(),
                         note.network_id, note.channel.c_str());
            break;
        }
    }
}

void scan_report_end(const scan_report& report, bool found, bool complete) {
    if (!found) {
        std::fprintf(report.err, "%s: no channel was found\n", program_name);
    } else if (!complete && !report.options->quiet) {
        std::fprintf(report.err, "%s: the scan is incomplete\n", program_name);
    }
}
