#include "channels/tuner_channels.h"

#include <algorithm>
#include <cstring>

namespace {

// The name a tuner server shows for the channel of ts in network.
std::string channel_name(const catalog_network& network, const catalog_transport_stream& ts,
                         const std::string& channel) {
    if (ts.kind == network_kind::terrestrial) {
        if (ts.ts_information_descriptor && !ts.ts_information_descriptor->ts_name.text.empty()) {
            return ts.ts_information_descriptor->ts_name.text;
        }
        if (network.network_name && !network.network_name->text.empty()) {
            return network.network_name->text;
        }
    }
    return channel;
}

} // namespace

const char* tuner_type(network_kind kind) {
    switch (kind) {
    case network_kind::terrestrial:
        return "GR";
    case network_kind::bs:
        return "BS";
    case network_kind::cs_110:
        return "CS";
    case network_kind::other_satellite:
    case network_kind::cable:
    case network_kind::unknown:
        break;
    }
    return nullptr;
}

std::string service_entry_name(const std::string& channel, const catalog_service& service) {
    if (service.service_descriptor && !service.service_descriptor->service_name.text.empty()) {
        return service.service_descriptor->service_name.text;
    }
    return (channel.empty() ? "" : channel + " ") + std::to_string(service.service_id);
}

bool service_chosen(const catalog_service& service, const service_type_set& types) {
    return service.service_type >= 0 && service.service_type < 256 &&
           types.test(static_cast<size_t>(service.service_type));
}

std::vector<tuner_stream> tuner_streams(const catalog& listed, channel_style style) {
    std::vector<tuner_stream> streams;
    for (const catalog_network& network : listed.networks) {
        for (const catalog_transport_stream& ts : network.transport_streams) {
            // The transport stream's own kind: a network known from SDTs alone may still hold
            // streams whose NIT entry told it.
            const char* type = tuner_type(ts.kind);
            std::string channel = channel_id_styled(ts, style);
            if (type != nullptr && !channel.empty()) {
                streams.push_back({&network, &ts, type, std::move(channel)});
            }
        }
    }
    return streams;
}

std::vector<tuner_channel> tuner_channels(const catalog& listed,
                                          const channels_print_options& options) {
    std::vector<tuner_channel> channels;
    for (const tuner_stream& stream : tuner_streams(listed, options.style)) {
        std::vector<int32_t> chosen;
        for (const catalog_service& service : stream.ts->services) {
            if (service_chosen(service, options.types)) {
                chosen.push_back(service.service_id);
            }
        }
        if (chosen.empty()) {
            continue;
        }
        const auto same = std::find_if(channels.begin(), channels.end(), [&](const auto& c) {
            return std::strcmp(c.type, stream.type) == 0 && c.channel == stream.channel;
        });
        if (same == channels.end()) {
            channels.push_back({stream.type, stream.channel,
                                channel_name(*stream.network, *stream.ts, stream.channel), chosen});
            continue;
        }
        // Service ids of the merged streams stay sorted and each appears once.
        for (const int32_t id : chosen) {
            const auto place =
                std::lower_bound(same->service_ids.begin(), same->service_ids.end(), id);
            if (place == same->service_ids.end() || *place != id) {
                same->service_ids.insert(place, id);
            }
        }
    }
    return channels;
}
