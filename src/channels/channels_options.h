// The command line of satsi-channels: what to read, how to print it, and the bounds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "channels/list_options.h"

enum class progress_choice { automatic, on, off };

// satsi-channels' command line: the list options and its own, on reading the files.
struct channels_options : list_options {
    uint64_t max_bytes = 0; // per FILE; 0 for no bound
    int64_t timeout_ms = 0; // per FILE; 0 for no bound
    bool quiet = false;
    progress_choice progress = progress_choice::automatic;
    std::vector<std::string> files; // in the order given; "-" is standard input
};

// What the command line asks for: a run with options, or an exit with status.
struct channels_command_line {
    bool run = false;
    int status = 0;
    channels_options options;
};

// Reads the command line with getopt_long; --help and --version are written to out, usage
// errors to err with the program name in front.
channels_command_line channels_options_parse(int argc, char** argv, FILE* out, FILE* err);

// Writes the help text.
void channels_options_print_help(FILE* out);

// The option text's number with an optional K, M or G (powers of 1024) behind it, or none when
// it is not a whole number above 0 that fits 64 bits.
std::optional<uint64_t> byte_count_parse(const char* text);
