#include "channels/tuner_channels.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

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
    // Each channel's place in channels, by type and channel id: a crafted NIT may list many
    // thousands of them, which a search of the list per stream would cost the square of.
    std::map<std::pair<std::string_view, std::string>, size_t> places;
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
        const auto [place, added] =
            places.try_emplace({stream.type, stream.channel}, channels.size());
        if (added) {
            channels.push_back({stream.type, stream.channel,
                                channel_name(*stream.network, *stream.ts, stream.channel), chosen,
                                stream.ts->transport_stream_id});
            continue;
        }
        std::vector<int32_t>& ids = channels[place->second].service_ids;
        ids.insert(ids.end(), chosen.begin(), chosen.end());
    }
    // Service ids of the merged streams sorted and each kept once, all at the end rather than
    // an insertion in order per id.
    for (tuner_channel& channel : channels) {
        std::sort(channel.service_ids.begin(), channel.service_ids.end());
        channel.service_ids.erase(
            std::unique(channel.service_ids.begin(), channel.service_ids.end()),
            channel.service_ids.end());
    }
    return channels;
}
