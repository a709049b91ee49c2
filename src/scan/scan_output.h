// The scan's one way to the channel list's printers: the formats it knows, their file names, and
// the catalogue printed or written in each.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "catalog/catalog.h"

// A terrestrial network received on more than one channel, and the channels left out.
struct scan_relay {
    int32_t network_id;
    std::string kept_channel;
    int64_t kept_errors;
    std::vector<std::string> other_channels;
    std::vector<int64_t> other_errors;
};

// The formats a listing can be printed in, and the file name -o gives each.
struct scan_format {
    std::string name;
    std::string file_name;
};

// Every format, in the order of --help.
const std::vector<scan_format>& scan_formats();

// True when name is one of scan_formats().
bool scan_format_known(const std::string& name);

// "text, json, …": the names for --help and messages.
std::string scan_format_names();

// Writes the catalogue to out in the format named name; the JSON also lists relays.
void scan_output_print(const catalog& listed, const std::vector<scan_relay>& relays,
                       const std::string& name, FILE* out);

// Writes every format's file into directory, each to a temporary file beside it that is renamed
// over it once whole, and none whose listing is that of an empty catalogue; false, with the
// reason in error, when one could not be written.
bool scan_output_write_all(const catalog& listed, const std::vector<scan_relay>& relays,
                           const std::string& directory, std::string& error);
