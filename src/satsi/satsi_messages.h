// satsi's messages, written on standard output among its lines, each ending its line.
#pragma once

inline constexpr const char* satsi_message_file_open = "file open error.\n";
inline constexpr const char* satsi_message_out_of_memory = "memory allocation error.\n";
inline constexpr const char* satsi_message_mode = "mode error.\n";
inline constexpr const char* satsi_message_read = "file read error.\n";
// A NIT listing more transport streams than the table holds: one per stream left out.
inline constexpr const char* satsi_message_table_full = "buffer over flow error.\n";
