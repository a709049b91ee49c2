// The scan's one way to the channel list's printers: the formats it knows, their file names, and
// the catalogue printed or written in each.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "channels/channel_style.h"
#include "channels/output_formats.h"
#include "scan/scan_options.h"

// A terrestrial network received on more than one channel, and the channels left out.
struct scan_relay {
    int32_t network_id;
    std::string kept_channel;
    int64_t kept_errors;
    std::vector<std::string> other_channels;
    std::vector<int64_t> other_errors;
};

// Writes the catalogue to out in format, channel ids in style; the JSON also lists relays. True
// when the listing holds an entry of its format.
bool scan_output_print(const catalog& listed, const std::vector<scan_relay>& relays,
                       const output_format& format, channel_style style, FILE* out);

// Writes every format of the table into directory under its file name, and the tuner servers'
// tuners files of tuners beside them, each through a temporary file beside it that is renamed
// over it once whole, and none whose listing would be empty; false, with the reason in error,
// when one could not be written.
bool scan_output_write_all(const catalog& listed, const std::vector<scan_relay>& relays,
                           const std::vector<scan_tuner>& tuners, const std::string& directory,
                           channel_style style, std::string& error);
