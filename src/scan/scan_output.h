// The scan's one way to the channel list's printers: the listing printed in -f's format, written
// to -o's file as satsi-channels writes it, and every format written into -d's folder.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "scan/scan_options.h"

// A terrestrial network received on more than one channel, and the channels left out.
struct scan_relay {
    int32_t network_id;
    std::string kept_channel;
    int64_t kept_errors;
    std::vector<std::string> other_channels;
    std::vector<int64_t> other_errors;
};

// True when the folder of -d, and the folder that -o's file is in, are folders the program may
// write in; else false, err saying which and why.
bool scan_output_can_write(const scan_options& options, FILE* err);

// Writes what the scan found, filtered and spelled as the list options say (the JSON listing
// with the relays, and the changes since the folder's last list, behind its own members): to
// out unless -o, or -d without -f, names a place; to -o's file, replaced as satsi-channels
// replaces it; and into -d's folder, whose files only a complete scan (status 0, or any with
// --allow-incomplete) replaces, an incomplete one writing its files into the folder's
// subfolder "incomplete". Messages go to err. Returns status, or 1 when a file or the folder
// could not be written.
int scan_output_finish(const scan_options& options, const catalog& listed,
                       const std::vector<scan_relay>& relays, int status, FILE* out, FILE* err);
