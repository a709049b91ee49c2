/*
 * Writes the scan's messages to one stream, as lines for people or, for finished channels, as one
 * JSON object a line. scan_report_init comes first: it keeps a pointer to the options, which must
 * outlive the report, and decides whether a status line is drawn. That line stays on the terminal
 * without a newline, so scan_report_job and scan_report_interrupted clear it before they write.
 * The functions of the final account take the report const and clear nothing, so the status line
 * must be gone by then.
 */
#include "scan/scan_report.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "scan/scan_messages.h"
#include "scan/scan_plan.h"
#include "scan/scan_search.h"

namespace {

// The result keeps its fraction, so 1500 ms gives 1.5; it is negative when to lies before from.
double seconds_between(scan_time from, scan_time to) {
    return std::chrono::duration<double>(to - from).count();
}

// A state's words in the lines for people, and its name in the JSON log.
struct state_name {
    scan_job_state state;
    const char* words;
    const char* key;
};

// The keys are literals apart from the message texts, so rewording a message leaves the JSON log's
// state names as they are. Every state needs a row here: name_of gives the first row for one that
// has none, which would report it as waiting.
constexpr state_name state_names[] = {
    {scan_job_state::waiting, "waiting", "waiting"},
    {scan_job_state::tuning, "tuning", "tuning"},
    {scan_job_state::found, scan_message_outcome_found, "found"},
    {scan_job_state::could_not_start, scan_message_outcome_could_not_start, "could_not_start"},
    {scan_job_state::no_signal, scan_message_outcome_no_signal, "no_signal"},
    {scan_job_state::no_packets, scan_message_outcome_no_packets, "no_packets"},
    {scan_job_state::no_tables, scan_message_outcome_no_tables, "no_tables"},
    {scan_job_state::timed_out, scan_message_outcome_timed_out, "timed_out"},
    {scan_job_state::stopped, scan_message_outcome_stopped, "stopped"},
    {scan_job_state::interrupted, scan_message_outcome_interrupted, "interrupted"},
    {scan_job_state::skipped, "skipped", "skipped"},
};

const state_name& name_of(scan_job_state state) {
    for (const state_name& name : state_names) {
        if (name.state == state) {
            return name;
        }
    }
    return state_names[0];
}

// The words of a finished channel for people: its outcome, the network read, why it failed.
std::string outcome_words(const scan_job& job, const found_network& found, bool again) {
    // Built by wrapping: each step hands the words so far to the next message as its first
    // argument, so the order of the steps is the order in which the parts nest.
    std::string words = name_of(job.state).words;
    if (job.state == scan_job_state::found) {
        words = scan_message_text(scan_message_outcome_network, words.c_str(), found.name.c_str(),
                                  found.services);
    } else if (scan_job_cut_short(job.state) && found.network_id >= 0) {
        words = scan_message_text(scan_message_outcome_cut_network, words.c_str(),
                                  found.name.c_str(), found.services);
    }
    // At most one cause is added: the failed start, else the exit status, else the signal. An exit
    // status of 0 adds nothing, and a found channel shows none of them however its command ended.
    if (job.state == scan_job_state::could_not_start) {
        words = scan_message_text(scan_message_outcome_failed_why, words.c_str(),
                                  job.command.front().c_str(), std::strerror(job.spawn_error));
    } else if (job.state != scan_job_state::found && job.exit.status > 0) {
        words = scan_message_text(scan_message_outcome_exit_status, words.c_str(), job.exit.status);
    } else if (job.state != scan_job_state::found && job.exit.signal > 0) {
        words = scan_message_text(scan_message_outcome_exit_signal, words.c_str(), job.exit.signal);
    }
    // What the tuner said is shown where the channel gave no stream, the user's one clue.
    if (job.state != scan_job_state::found && !job.message.empty()) {
        words = scan_message_text(scan_message_outcome_said, words.c_str(), job.message.c_str());
    }
    if (again) {
        words = scan_message_text(scan_message_outcome_again, words.c_str());
    }
    return words;
}

} // namespace

void scan_report_init(scan_report& report, const scan_options& options, FILE* err,
                      scan_time begun) {
    report = scan_report{};
    report.options = &options;
    report.err = err;
    // The status line rewrites itself with terminal control codes, so it is kept out of a
    // redirected stream and out of the JSON log, even when that log goes to a terminal.
    report.live = !options.quiet && options.log == scan_log::human && isatty(fileno(err)) != 0;
    report.begun = begun;
}

// scan_run uses this too: a job with a negative plan in one of these states makes the scan's
// status incomplete, so a state added here changes the command's result as well as its messages.
bool scan_job_cut_short(scan_job_state state) {
    return state == scan_job_state::no_tables || state == scan_job_state::timed_out ||
           state == scan_job_state::stopped || state == scan_job_state::interrupted;
}

void scan_report_clear(scan_report& report) {
    if (report.status_drawn) {
        // The carriage return goes back to the first column and the escape sequence erases from
        // there to the end of the line. With status_drawn false, the next scan_report_status draws
        // again even if its text has not changed.
        std::fputs("\r\033[K", report.err);
        report.status_drawn = false;
    }
}

void scan_report_job(scan_report& report, const scan_job& job, bool again) {
    const scan_options& options = *report.options;
    // --quiet silences the lines for people; a JSON log asked for is written all the same.
    if (options.quiet && options.log == scan_log::human) {
        return;
    }
    const double seconds = seconds_between(job.started, job.finished_at);
    found_network found;
    // The gatherer is asked only when the stream gave bytes; otherwise found keeps its defaults.
    if (job.bytes > 0) {
        found = scan_search_network_found(*job.gatherer);
    }
    scan_report_clear(report);
    if (options.log == scan_log::json) {
        // The ordered type writes keys in the order they are added, so the optional ones below
        // follow these. Seconds are rounded to the millisecond: 12.34567 is written as 12.346.
        nlohmann::ordered_json line = {
            {"channel_id", job.channel_id},
            {"type", scan_tuner_type_name(job.type)},
            {"tuner", job.tuner},
            {"state", name_of(job.state).key},
            {"seconds", std::round(seconds * 1000) / 1000},
            {"bytes", job.bytes},
            {"transport_errors", job.transport_errors},
        };
        // The command's own end: its exit status, or null where the scan ended it (its tables
        // complete, a timeout, a signal) or it was ended by a signal of its own.
        if (job.spawn_error == 0) {
            // A command that exits by itself with status 3 gives "command" and 3; one that dies of
            // a signal of its own gives "command" and null, with the signal's number in the next
            // field. A command that never started has neither key, but an "error" below.
            line["ended_by"] = job.exit.on_its_own ? "command" : "scan";
            line["exit_status"] = job.exit.on_its_own && job.exit.signal == 0
                                      ? nlohmann::ordered_json(job.exit.status)
                                      : nlohmann::ordered_json(nullptr);
        }
        if (job.exit.signal > 0) {
            line["signal"] = job.exit.signal;
        }
        if (found.network_id >= 0) {
            line["network_id"] = found.network_id;
            line["network_name"] = found.name;
            line["services"] = found.services;
        }
        if (job.spawn_error != 0) {
            line["error"] = std::strerror(job.spawn_error);
        }
        if (!job.message.empty()) {
            line["message"] = job.message;
        }
        if (again) {
            line["tried_again"] = true;
        }
        // Network names and the tuner's message may hold bytes that are not valid UTF-8: the
        // replace handler substitutes them where dump would otherwise throw. The indent of -1
        // keeps the object on one line.
        const std::string text =
            line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        std::fprintf(report.err, "%s\n", text.c_str());
        return;
    }
    scan_message_put(report.err, scan_message_channel, job.channel_id.c_str(),
                     outcome_words(job, found, again).c_str(), seconds);
}

void scan_report_status(scan_report& report, const std::vector<std::unique_ptr<scan_job>>& jobs,
                        scan_time now) {
    if (!report.live) {
        return;
    }
    // Skipped channels enter none of these counts, so they affect neither the totals nor the time
    // left.
    size_t waiting = 0;
    size_t done = 0;
    double spent = 0;   // seconds of the channels done
    double running = 0; // seconds of the running channels so far
    size_t tuning_count = 0;
    std::string tuning;
    for (const auto& job : jobs) {
        if (job->state == scan_job_state::waiting) {
            ++waiting;
        } else if (job->state == scan_job_state::tuning) {
            const double seconds = seconds_between(job->started, now);
            char part[64];
            std::snprintf(part, sizeof part, "%s%s (%.0f s)", tuning.empty() ? "" : ", ",
                          job->channel_id.c_str(), seconds);
            tuning += part;
            running += seconds;
            ++tuning_count;
        } else if (job->state != scan_job_state::skipped) {
            // Any other state counts as done, failures included, so a channel that failed quickly
            // lowers the mean time used below.
            ++done;
            spent += seconds_between(job->started, job->finished_at);
        }
    }
    char line[512];
    int length = std::snprintf(line, sizeof line, "%.0f s | tuning %s | %zu done, %zu waiting",
                               seconds_between(report.begun, now),
                               tuning.empty() ? "-" : tuning.c_str(), done, waiting);
    // Time left: the channels waiting and those running, at the time a channel has taken so
    // far, shared among the tuners; unknown until a channel is done.
    const size_t tuners = report.options->tuners.size();
    // snprintf returns the length the full text would need, not what it stored. A line that was
    // cut therefore fails this test and gets no estimate, which would otherwise be written past
    // the buffer.
    if (done > 0 && tuners > 0 && length > 0 && static_cast<size_t>(length) < sizeof line) {
        // With 10 channels done in 200 s the mean is 20 s; 6 waiting and 2 running need 160 s,
        // less the 30 s already spent on the running ones, so 130 s. Two tuners share that: about
        // 65 s left. From 90 s on it is told in minutes, 105 s as 2 min.
        const double mean = spent / static_cast<double>(done);
        // Running channels that have already taken longer than the mean could make this negative,
        // hence the floor of 0.
        const double work =
            std::max(0.0, mean * static_cast<double>(waiting + tuning_count) - running);
        // Tuners beyond the number of channels left cannot shorten the scan, so they are not
        // counted. With no channel left the divisor is 0, and the test below keeps the quotient
        // from being used.
        const double left = work / static_cast<double>(std::min(tuners, waiting + tuning_count));
        if (waiting + tuning_count > 0) {
            std::snprintf(line + length, sizeof line - static_cast<size_t>(length),
                          left >= 90 ? " | about %.0f min left" : " | about %.0f s left",
                          left >= 90 ? left / 60 : left);
        }
    }
    // Drawn again only when it changes: a terminal is not written to at every tick.
    if (report.status_drawn && report.status_line == line) {
        return;
    }
    report.status_line = line;
    std::fprintf(report.err, "\r\033[K%s", line);
    // No newline ends the status line, so it is flushed explicitly to appear at once.
    std::fflush(report.err);
    report.status_drawn = true;
}

void scan_report_interrupted(scan_report& report) {
    scan_report_clear(report);
    scan_message_put(report.err, scan_message_interrupted);
}

void scan_report_untuned_kinds(const scan_report& report) {
    const scan_options& options = *report.options;
    const auto note = [&](scan_tuner_type type) {
        scan_message_put(report.err, scan_message_untuned_type, scan_tuner_type_name(type));
    };
    if (options.terrestrial && !scan_tuner_for(options, scan_tuner_type::GR)) {
        note(scan_tuner_type::GR);
    }
    // The satellite option asks for both BS and CS, and a tuner may receive just one of them, so
    // each is checked by itself.
    if (options.satellite && !scan_tuner_for(options, scan_tuner_type::BS)) {
        note(scan_tuner_type::BS);
    }
    if (options.satellite && !scan_tuner_for(options, scan_tuner_type::CS)) {
        note(scan_tuner_type::CS);
    }
}

void scan_report_none_ran(const scan_report& report) {
    scan_message_put(report.err, scan_message_no_tuner_ran);
}

void scan_report_notes(const scan_report& report, const std::vector<scan_note>& notes) {
    for (const scan_note& note : notes) {
        // The kind decides which fields of the note are read, and the order of channel and asked
        // differs between messages. A kind without a case here writes nothing.
        switch (note.kind) {
        case scan_note_kind::outside_plan:
            scan_message_put(report.err, scan_message_outside_plan, note.network_id, note.count);
            break;
        case scan_note_kind::delivered_elsewhere:
            scan_message_put(report.err, scan_message_delivered_elsewhere, note.channel.c_str(),
                             note.asked.c_str());
            break;
        case scan_note_kind::unnamed_relay:
            scan_message_put(report.err, scan_message_unnamed_relay, note.asked.c_str(),
                             note.network_id, note.channel.c_str());
            break;
        }
    }
}

void scan_report_end(const scan_report& report, bool found, bool complete) {
    // Nothing found is told even under --quiet and takes the place of the note on an incomplete
    // scan.
    if (!found) {
        scan_message_put(report.err, scan_message_nothing_found);
    } else if (!complete && !report.options->quiet) {
        scan_message_put(report.err, scan_message_incomplete);
    }
}

// The tuner index counts from 0 and must lie within the options' tuners; messages show it from 1,
// so index 0 is tuner 1. covered matters only when failing is true.
void scan_report_tuner(const scan_report& report, size_t tuner, bool failing, bool covered,
                       size_t channels, const std::string& last_message) {
    std::string command;
    // The words are joined by single spaces without quoting: the text is for reading, and an
    // argument that itself holds a space looks like two.
    for (const std::string& word : report.options->tuners[tuner].arguments) {
        command += (command.empty() ? "" : " ") + word;
    }
    if (failing) {
        scan_message_put(
            report.err, scan_message_tuner_failing, tuner + 1, command.c_str(), channels,
            covered ? scan_message_tuner_failing_covered : scan_message_tuner_failing_lost);
    } else {
        scan_message_put(report.err, scan_message_tuner_dead, tuner + 1, command.c_str(), channels);
    }
    if (!last_message.empty()) {
        scan_message_put(report.err, scan_message_tuner_said, tuner + 1, last_message.c_str());
    }
}

void scan_report_lost(const scan_report& report, const std::vector<std::string>& channel_ids) {
    if (channel_ids.empty()) {
        return;
    }
    std::string list;
    for (const std::string& id : channel_ids) {
        list += (list.empty() ? "" : ", ") + id;
    }
    scan_message_put(report.err, scan_message_channels_lost, list.c_str());
}
