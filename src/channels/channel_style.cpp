#include "channels/channel_style.h"

#include <cstdio>

#include "si/si_values.h"

std::optional<channel_style> channel_style_parse(std::string_view name) {
    if (name == "recpt1") {
        return channel_style::recpt1;
    }
    if (name == "recisdb") {
        return channel_style::recisdb;
    }
    return std::nullopt;
}

std::string channel_id_styled(const catalog_transport_stream& ts, channel_style style) {
    if (style == channel_style::recpt1 || ts.channel_id.empty()) {
        return ts.channel_id;
    }
    switch (ts.kind) {
    case network_kind::terrestrial:
        return "T" + ts.channel_id;
    case network_kind::cs_110: {
        char id[16];
        std::snprintf(id, sizeof id, "CS%02d", transponder_number(ts.transport_stream_id));
        return id;
    }
    case network_kind::bs:
    case network_kind::other_satellite:
    case network_kind::cable:
    case network_kind::unknown:
        break;
    }
    // BS ids are spelt alike in both styles; the model's id holds the tuner's slot number.
    return ts.channel_id;
}
