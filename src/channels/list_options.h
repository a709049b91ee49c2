// The options of the channel list that every command printing one takes (satsi-channels and
// satsi-scan): its format, the spelling of channel ids, the names, the filters and -o, one table
// of them read by both command lines and both --help texts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "channels/channel_style.h"
#include "channels/output_formats.h"
#include "channels/service_type.h"
#include "cli/cli_options.h"
#include "text/arib_utf8.h"

struct list_options {
    const output_format* format = &output_formats()[0]; // an entry of the table of formats
    bool format_given = false;                          // -f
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
};

// The table of the list options, in the order of --help.
std::span<const cli_row<list_options>> list_option_rows();

// Writes the list options' lines of --help, the formats under -f.
void list_options_print_help(FILE* out);

// The option text's network_id, decimal or 0x hexadecimal, or none when it is not one of 0 to
// 65535.
std::optional<int32_t> network_id_parse(const char* text);
