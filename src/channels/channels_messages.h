// Every line that satsi-channels writes on standard error, as the printf formats that follow
// "satsi-channels: ": kept in one place, so that the manual page's DIAGNOSTICS can be checked
// against them. A FILE in a message is always quoted_name's form of it.
#pragma once

#include <cstdio>
#include <string>

#include "cli/cli_options.h"

inline constexpr char channels_program_name[] = "satsi-channels";

// Files and output.
inline constexpr char message_source_error[] = "%s: %s"; // FILE: the system's reason
inline constexpr char message_stopped_short[] = "%s: %s before the catalogue was complete";
inline constexpr char message_output_error[] = "standard output: %s";
inline constexpr char message_out_of_memory[] = "out of memory";

// Why the reading of a file stopped short, the second %s of message_stopped_short.
inline constexpr char message_end_of_input[] = "the input ended";
inline constexpr char message_byte_bound[] = "the byte bound (--max-bytes) was reached";
inline constexpr char message_time_bound[] = "the time bound (--timeout) was reached";

// What an incomplete catalogue lacks, one line each.
inline constexpr char message_missing[] = "missing: %s";
inline constexpr char message_missing_nit_actual[] = "the NIT actual";
inline constexpr char message_missing_nit_other[] = "a NIT other";
inline constexpr char message_missing_nit_section[] = "NIT of network %s, section %d";
inline constexpr char message_missing_sdt_section[] =
    "SDT of transport stream %s of original network %s, section %d";
inline constexpr char message_missing_sdt[] = "the SDT of transport stream %s of network %s";

// An input read to its end without the tables' packets: FILE; for message_no_table_packets
// also the packets read, a plural s, and the PIDs lacking.
inline constexpr char message_no_packets[] = "%s: no MPEG-2 transport stream packets";
inline constexpr char message_no_table_packets[] = "%s: %llu packet%s read, none on %s";
inline constexpr char message_no_nit_or_sdt_pid[] = "PID 0x0010 (NIT) or 0x0011 (SDT)";
inline constexpr char message_no_nit_pid[] = "PID 0x0010 (NIT)";
inline constexpr char message_no_sdt_pid[] = "PID 0x0011 (SDT)";

// -o's FILE not replaced: FILE and what became of it, then why.
inline constexpr char message_output_kept[] = "%s %s: %s";
inline constexpr char message_output_existing[] = "left as it was";
inline constexpr char message_output_new[] = "not written";
inline constexpr char message_output_incomplete[] =
    "the list is incomplete (--allow-incomplete writes it all the same)";
inline constexpr char message_output_empty[] = "the list is empty";
inline constexpr char message_output_input[] = "it is one of the inputs";
// Why the writing failed: the step, and the system's reason behind it.
inline constexpr char message_output_create[] = "cannot create a file beside it";
inline constexpr char message_output_write[] = "cannot write the new list";
inline constexpr char message_output_rename[] = "cannot put the new list in its place";
inline constexpr char message_output_directory[] = "it is a directory";

// Usage errors beside those of src/cli/cli_options.h (cli_usage_messages).
inline constexpr char message_no_file[] = "no FILE given";

// Every format above, whole messages and the pieces that fill them; with cli_usage_messages,
// every line the program writes.
inline constexpr const char* channels_messages[] = {
    message_source_error,
    message_stopped_short,
    message_output_error,
    message_out_of_memory,
    message_end_of_input,
    message_byte_bound,
    message_time_bound,
    message_missing,
    message_missing_nit_actual,
    message_missing_nit_other,
    message_missing_nit_section,
    message_missing_sdt_section,
    message_missing_sdt,
    message_no_packets,
    message_no_table_packets,
    message_no_nit_or_sdt_pid,
    message_no_nit_pid,
    message_no_sdt_pid,
    message_output_kept,
    message_output_existing,
    message_output_new,
    message_output_incomplete,
    message_output_empty,
    message_output_input,
    message_output_create,
    message_output_write,
    message_output_rename,
    message_output_directory,
    message_no_file,
};

// Writes "satsi-channels: ", the message of format and its arguments, and a line feed to err.
[[gnu::format(printf, 2, 3)]] void channels_message_put(FILE* err, const char* format, ...);

// The message of format and its arguments, for a caller that puts it together with more.
[[gnu::format(printf, 1, 2)]] std::string channels_message_text(const char* format, ...);
