// The messages about an input without tables and about the file that -o names, as printf
// formats; each is written behind "satsi-channels: ".
#pragma once

// An input in which no transport packet was found: FILE.
inline constexpr const char* message_no_packets = "%s: no MPEG-2 transport stream packets\n";
// Packets but none on a table's PID: FILE, the packets read, a plural s, the PIDs lacking.
inline constexpr const char* message_no_table_packets = "%s: %llu packet%s read, none on %s\n";
inline constexpr const char* message_no_nit_or_sdt_pid = "PID 0x0010 (NIT) or 0x0011 (SDT)";
inline constexpr const char* message_no_nit_pid = "PID 0x0010 (NIT)";
inline constexpr const char* message_no_sdt_pid = "PID 0x0011 (SDT)";

// -o's FILE not replaced: FILE and what became of it, then why.
inline constexpr const char* message_output_kept = "%s %s: %s\n";
inline constexpr const char* message_output_existing = "left as it was";
inline constexpr const char* message_output_new = "not written";
inline constexpr const char* message_output_incomplete =
    "the list is incomplete (--allow-incomplete writes it all the same)";
inline constexpr const char* message_output_empty = "the list is empty";
inline constexpr const char* message_output_input = "it is one of the inputs";
// Why the writing failed: the step, and the system's reason behind it.
inline constexpr const char* message_output_create = "cannot create a file beside it";
inline constexpr const char* message_output_write = "cannot write the new list";
inline constexpr const char* message_output_rename = "cannot put the new list in its place";
inline constexpr const char* message_output_directory = "it is a directory";
