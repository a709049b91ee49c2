// EDCB's channel file ChSet5.txt: UTF-8 behind a byte order mark, CRLF line ends, no header,
// one tab-separated line per chosen service with its names, identifiers and flags in decimal.
#pragma once

#include <cstdio>

#include "catalog/catalog.h"
#include "channels/channels_print_options.h"

// Writes the byte order mark and a line per service of a known type of every transport stream:
// service_name (for a service no SDT named, the channel id and service_id), the stream's ts_name
// (else network_name), original_network_id, transport_stream_id, service_id, service_type,
// partial_flag (the one-segment service of a terrestrial stream), epg_cap_flag and search_flag
// (both 1 for service types 0x01, 0xA5 and 0xAD, as EDCB's scan sets them). True when it wrote
// a line.
bool edcb_listing_print(const catalog& listed, const channels_print_options& options, FILE* out);
