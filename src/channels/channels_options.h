// The command line of satsi-channels: what to read, how to print it, and the bounds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "channels/channel_style.h"
#include "channels/output_formats.h"
#include "channels/service_type.h"
#include "text/arib_utf8.h"

enum class progress_choice { automatic, on, off };

struct channels_options {
    const output_format* format = &output_formats()[0]; // an entry of the table of formats
    channel_style style = channel_style::recpt1;
    bool per_service = false;
    bool all_networks = false;
    bool halfwidth = false;
    arib_symbols symbols = arib_symbols::unicode;
    service_type_set types = service_type_set_broadcast();
    bool types_given = false;         // --types: every format keeps only those types
    bool free_only = false;           // --free-only
    std::vector<int32_t> network_ids; // --network, in the order given; empty for all
    std::string output;               // -o: the file the listing replaces; empty for stdout
    bool allow_incomplete = false;    // --allow-incomplete: -o writes an incomplete list too
    uint64_t max_bytes = 0;           // per FILE; 0 for no bound
    int64_t timeout_ms = 0;           // per FILE; 0 for no bound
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

// The option text's network_id, decimal or 0x hexadecimal, or none when it is not one of 0 to
// 65535.
std::optional<int32_t> network_id_parse(const char* text);

// The option text's seconds (decimal, a fraction allowed) in milliseconds, rounded up, or none
// when it is not a number above 0 and below a year.
std::optional<int64_t> timeout_parse(const char* text);
