// The command line of satsi-scan: the tuners, what to scan, the bounds, and where the result goes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "channels/list_options.h"

// The tuner types a channel needs and a tuner command receives.
enum class scan_tuner_type { GR, BS, CS };

// How each channel's end is reported on standard error.
enum class scan_log { human, json };

// One --tuner: its argument template and the types it receives.
struct scan_tuner {
    std::vector<std::string> arguments;    // the template split on whitespace
    bool receives[3] = {true, true, true}; // by scan_tuner_type
};

// satsi-scan's command line: the list options, as satsi-channels takes them, and its own.
struct scan_options : list_options {
    std::vector<scan_tuner> tuners;
    bool terrestrial = true;
    bool satellite = true;
    std::vector<int32_t> terrestrial_channels; // UHF 13 to 62, in order, once each
    int64_t channel_timeout_ms = 20000;
    int64_t no_signal_timeout_ms = 5000;
    int64_t grace_ms = 1000; // between SIGTERM and SIGKILL
    std::string output_dir;  // -d: every format written there; empty for none
    bool quiet = false;
    scan_log log = scan_log::human;
};

// What the command line asks for: a run with options, or an exit with status.
struct scan_command_line {
    bool run = false;
    int status = 0;
    scan_options options;
};

// Reads the command line with getopt_long; --help and --version go to out, usage errors to err.
scan_command_line scan_options_parse(int argc, char** argv, FILE* out, FILE* err);

// True when the listing goes to standard output: neither -o nor, without -f, -d names a place.
bool scan_options_print_to_standard_output(const scan_options& options);

// The UHF channels that text lists ("13-62", "27,28,30-32"), in order and once each; false when
// it names something else.
bool terrestrial_channels_parse(const std::string& text, std::vector<int32_t>& out);

// The tuner types that text lists ("GR", "BS,CS"); false when it names something else.
bool tuner_types_parse(const std::string& text, bool (&receives)[3]);
