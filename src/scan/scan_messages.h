// Every line that satsi-scan writes on standard error, as the printf formats that follow
// "satsi-scan: ": kept in one place, so that the manual page's DIAGNOSTICS can be checked
// against them. The live view and the JSON log are not messages: the manual page describes them.
#pragma once

#include <cstdio>
#include <string>

#include "channels/channels_messages.h"
#include "cli/cli_options.h"

inline constexpr char scan_program_name[] = "satsi-scan";

// Usage errors beside those of src/cli/cli_options.h (cli_usage_messages): a tuner that a
// server's tuners file cannot carry (its name, the server, why); an argument that is no option.
inline constexpr char scan_message_tuner_unwritable[] = "tuner %s cannot be written for %s: %s";
inline constexpr char scan_message_unexpected_operand[] = "unexpected argument %s";

// The tuners found when no --tuner is given: none to scan with in the device folder; those
// scanned with (how many, the folder, each device and its types); each device left out, and why.
inline constexpr char scan_message_no_tuner[] =
    "no --tuner given, and no free tuner with a recorder in %s (see --list-tuners)";
inline constexpr char scan_message_tuners_found[] =
    "no --tuner given: scanning with %zu tuner%s found in %s: %s";
inline constexpr char scan_message_tuner_left_out[] = "%s left out: %s";

// Before the scan.
inline constexpr char scan_message_untuned_type[] =
    "no --tuner receives %s: its channels are not scanned";

// A finished channel: its id, what it gave (one of the outcomes below, filled in), the seconds.
inline constexpr char scan_message_channel[] = "%-7s %s, %.1f s";
inline constexpr char scan_message_outcome_found[] = "found";
inline constexpr char scan_message_outcome_no_signal[] = "no signal";
inline constexpr char scan_message_outcome_could_not_start[] = "could not start";
inline constexpr char scan_message_outcome_timed_out[] = "timed out";
inline constexpr char scan_message_outcome_stopped[] = "stream stopped";
inline constexpr char scan_message_outcome_no_packets[] = "no transport stream packets";
inline constexpr char scan_message_outcome_no_tables[] = "no NIT or SDT";
inline constexpr char scan_message_outcome_interrupted[] = "interrupted";
// An outcome and the network read: found NAME with N services; timed out, with NAME with ...
inline constexpr char scan_message_outcome_network[] = "%s %s with %zu services";
inline constexpr char scan_message_outcome_cut_network[] = "%s, with %s with %zu services";
// An outcome and why: the command and the system's reason; the tuner's exit status.
inline constexpr char scan_message_outcome_failed_why[] = "%s: %s: %s";
inline constexpr char scan_message_outcome_exit_status[] = "%s (exit status %d)";
inline constexpr char scan_message_outcome_exit_signal[] = "%s (ended by signal %d)";
// An outcome and the last line the tuner command wrote on its standard error.
inline constexpr char scan_message_outcome_said[] = "%s: tuner said \"%s\"";
// An outcome that does not stand: the channel is tuned again on another tuner of its type.
inline constexpr char scan_message_outcome_again[] = "%s; trying another tuner";

// What the network search noted: a NIT's streams outside the band plan (its network_id, how
// many); a tuner that delivered a channel (the one the stream's delivery descriptor names) when
// asked for another; a network kept where it was received (the channel asked for, the network,
// the channel its descriptor names).
inline constexpr char scan_message_outside_plan[] =
    "network %d lists %zu transport streams outside the band plan: listed, not tuned";
inline constexpr char scan_message_delivered_elsewhere[] =
    "the tuner delivered %s when asked for %s";
inline constexpr char scan_message_unnamed_relay[] =
    "channel %s: network %d is kept where it was received, though its delivery descriptor "
    "names channel %s";

// The end of the scan.
inline constexpr char scan_message_interrupted[] =
    "interrupted: ending the tuners and writing what was found";
inline constexpr char scan_message_no_tuner_ran[] = "no tuner command could be run";
inline constexpr char scan_message_nothing_found[] = "no channel was found";
inline constexpr char scan_message_incomplete[] = "the scan is incomplete";
// A tuner (its number from 1, its command) that gave no stream while another of its type did,
// and whether its channels were all scanned on other tuners.
inline constexpr char scan_message_tuner_failing[] =
    "tuner %zu (%s) delivered no stream on any of its %zu channels while another tuner of its "
    "type did; %s";
inline constexpr char scan_message_tuner_failing_covered[] =
    "every one of them was scanned on another tuner";
inline constexpr char scan_message_tuner_failing_lost[] = "some of them were scanned nowhere";
// A tuner that delivered no stream, nor any other tuner of its types.
inline constexpr char scan_message_tuner_dead[] =
    "tuner %zu (%s) delivered no stream on any of its %zu channels, nor did any other tuner of "
    "its types: check the tuner and its command";
// The last line a tuner command wrote on its standard error.
inline constexpr char scan_message_tuner_said[] = "tuner %zu said: %s";
// The channels that gave no stream on every tuner they were tried on, none of which delivered.
inline constexpr char scan_message_channels_lost[] =
    "not scanned on a working tuner, so not known to be empty: %s";

// The folder of -d: an incomplete scan's files beside the complete ones; what changed since the
// list it held (channel ids as quoted_name writes them, names as quoted_word does).
inline constexpr char scan_message_folder_kept[] =
    "%s left as it was: the scan is incomplete (--allow-incomplete writes it all the same); "
    "what it found is in %s";
inline constexpr char scan_message_no_change[] = "since the last scan: no change";
inline constexpr char scan_message_channel_added[] = "since the last scan: channel %s added";
inline constexpr char scan_message_channel_gone[] = "since the last scan: channel %s gone";
inline constexpr char scan_message_service_moved[] =
    "since the last scan: service %d of network %d (%s) moved from channel %s to %s";
inline constexpr char scan_message_service_renamed[] =
    "since the last scan: service %d of network %d on channel %s renamed from %s to %s";

// Files and output: a file or directory and the system's reason; standard output's.
inline constexpr char scan_message_file_error[] = "%s: %s";
inline constexpr char scan_message_output_error[] = "standard output: %s";

// Every format above, whole messages and the pieces that fill them; with cli_usage_messages,
// every line the program writes.
inline constexpr const char* scan_messages[] = {
    scan_message_tuner_unwritable,
    scan_message_no_tuner,
    scan_message_tuners_found,
    scan_message_tuner_left_out,
    scan_message_unexpected_operand,
    scan_message_untuned_type,
    scan_message_channel,
    scan_message_outcome_found,
    scan_message_outcome_no_signal,
    scan_message_outcome_could_not_start,
    scan_message_outcome_timed_out,
    scan_message_outcome_stopped,
    scan_message_outcome_no_packets,
    scan_message_outcome_no_tables,
    scan_message_outcome_interrupted,
    scan_message_outcome_network,
    scan_message_outcome_cut_network,
    scan_message_outcome_failed_why,
    scan_message_outcome_exit_status,
    scan_message_outcome_exit_signal,
    scan_message_outcome_said,
    scan_message_outcome_again,
    scan_message_outside_plan,
    scan_message_delivered_elsewhere,
    scan_message_unnamed_relay,
    scan_message_interrupted,
    scan_message_no_tuner_ran,
    scan_message_nothing_found,
    scan_message_incomplete,
    scan_message_folder_kept,
    scan_message_no_change,
    scan_message_channel_added,
    scan_message_channel_gone,
    scan_message_service_moved,
    scan_message_service_renamed,
    scan_message_tuner_failing,
    scan_message_tuner_failing_covered,
    scan_message_tuner_failing_lost,
    scan_message_tuner_dead,
    scan_message_tuner_said,
    scan_message_channels_lost,
    scan_message_file_error,
    scan_message_output_error,
    // -o FILE not replaced, as satsi-channels says it.
    message_output_kept,
    message_output_existing,
    message_output_new,
    message_output_incomplete,
    message_output_empty,
    message_output_create,
    message_output_write,
    message_output_rename,
    message_output_directory,
};

// Writes "satsi-scan: ", the message of format and its arguments, and a line feed to err.
[[gnu::format(printf, 2, 3)]] void scan_message_put(FILE* err, const char* format, ...);

// The message of format and its arguments, for a caller that puts it together with more.
[[gnu::format(printf, 1, 2)]] std::string scan_message_text(const char* format, ...);
