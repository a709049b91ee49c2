// The table of output formats: each format's name, one line of description, the file name a
// directory of listings gives it, and its printer. The option parser, --help, the fuzz target
// and the tests all read it.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "catalog/catalog.h"
#include "channels/channels_print_options.h"

struct output_format {
    const char* name;
    const char* alias; // another name the option takes, or nullptr
    const char* description;
    const char* file_name;
    // Writes the listing; true when it holds an entry (a service, or in a format of channels a
    // channel), so that a listing without one never replaces a file.
    bool (*print)(const catalog& listed, const channels_print_options& options, FILE* out);
    // A channel list of a tuner server: without --types it keeps television and radio. EDCB's
    // ChSet5 is none: EDCB's own scan writes every service an SDT names, one-segment and data
    // services with their EPG and search flags at 0, and so does its format.
    bool for_tuners;
    bool per_channel; // one entry per transport stream (channel) rather than per service
};

// Every format, the default (text) first.
std::span<const output_format> output_formats();

// The names of the formats for a message: "text, json, ... or dvbv5".
std::string output_format_names();

// The format that name or its alias names, or nullptr.
const output_format* output_format_find(std::string_view name);
