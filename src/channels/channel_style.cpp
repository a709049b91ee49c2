#include "channels/channel_style.h"

std::optional<channel_style> channel_style_parse(std::string_view name) {
    if (name == "recpt1") {
        return channel_style::recpt1;
    }
    if (name == "recisdb") {
        return channel_style::recisdb;
    }
    return std::nullopt;
}

std::string channel_id_spelled(const std::string& channel_id, network_kind kind,
                               channel_style style) {
    if (style == channel_style::recpt1 || channel_id.empty()) {
        return channel_id;
    }
    switch (kind) {
    case network_kind::terrestrial:
        return "T" + channel_id;
    case network_kind::cs_110:
        // recisdb writes the transponder in two digits: CS2 is CS02.
        if (channel_id.size() == 3 && channel_id.rfind("CS", 0) == 0) {
            return "CS0" + channel_id.substr(2);
        }
        return channel_id;
    case network_kind::bs:
    case network_kind::other_satellite:
    case network_kind::cable:
    case network_kind::unknown:
        break;
    }
    // BS ids are spelt alike in both styles; the model's id holds the tuner's slot number.
    return channel_id;
}

std::string channel_id_styled(const catalog_transport_stream& ts, channel_style style) {
    return channel_id_spelled(ts.channel_id, ts.kind, style);
}
