// The tuners files of the tuner servers, made from the scan's tuner templates: Mirakurun's
// tuners.yml and a mirakc config.yml that holds the channels and the tuners, so that one scan
// gives a server that starts as it is.
#pragma once

#include <string>
#include <vector>

#include "scan/scan_options.h"

// A tuner's command as one server's configuration writes it, or why it cannot be written.
struct server_command {
    std::string command; // empty when error says why
    std::string error;
};

// A file of the output folder: its name there and its whole text.
struct server_file {
    const char* file_name;
    std::string text;
};

// The tuner's command for Mirakurun: {channel} as <channel>, {type} as the one type the tuner
// receives; refused where some Mirakurun version would run another command than the scan did.
server_command mirakurun_command(const scan_tuner& tuner);

// The tuner's command for mirakc: {channel} as {{{channel}}}, {type} as {{{channel_type}}}, and
// {{{extra_args}}} behind the channel for a recorder that takes BS streams by id (recisdb's
// --tsid); each word quoted for the shell-like split mirakc makes.
server_command mirakc_command(const scan_tuner& tuner);

// The first tuner that a server's file cannot carry, as a sentence naming the tuner, the server
// and why; empty when every tuner can be written.
std::string tuners_files_check(const std::vector<scan_tuner>& tuners);

// The name each tuner has in the servers' files: its own name, else the device its template
// names ("px4video0" for /dev/px4video0), else "tuner" and its place from 1; made unique.
std::vector<std::string> tuner_names(const std::vector<scan_tuner>& tuners);

// Mirakurun's tuners.yml and mirakc's config.yml (mirakc_channels, the mirakc listing of the
// channels, then the tuners); none without tuners or when a tuner cannot be written.
std::vector<server_file> tuners_files(const std::string& mirakc_channels,
                                      const std::vector<scan_tuner>& tuners);
