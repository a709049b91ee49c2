// The spellings of a channel id that tuner commands take: recpt1's "27", "BS01_0", "CS2" and
// recisdb's "T27", "BS01_0", "CS02".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "catalog/catalog_transport_stream.h"

enum class channel_style { recpt1, recisdb };

// The style that name names ("recpt1", "recisdb"), or none.
std::optional<channel_style> channel_style_parse(std::string_view name);

// The channel id that recpt1 spells channel_id (as the catalogue holds it: "27", "BS01_0",
// "CS2") in style, for a stream of kind: recisdb puts a "T" before a terrestrial channel and
// writes the 110 degrees CS transponder in two digits. Empty for an empty id.
std::string channel_id_spelled(const std::string& channel_id, network_kind kind,
                               channel_style style);

// The transport stream's channel id in style: the catalogue's own id for recpt1; for recisdb
// the terrestrial id behind a "T" and the 110 degrees CS transponder in two digits. Empty when
// the stream has no channel id.
std::string channel_id_styled(const catalog_transport_stream& ts, channel_style style);
