#include "channels/channel_filter.h"

#include <algorithm>

namespace {

// True when filter keeps service.
bool service_kept(const catalog_service& service, const channel_filter& filter) {
    // A service whose SDT entry is not known may be scrambled: free only means known to be free.
    if (filter.free_only && service.free_CA_mode != 0) {
        return false;
    }
    if (!filter.types) {
        return true;
    }
    // A service of unknown type is of every type only when every type is asked for.
    if (service.service_type < 0 || service.service_type > 255) {
        return filter.types->all();
    }
    return filter.types->test(static_cast<size_t>(service.service_type));
}

// True when a service of the kept ones makes the transport stream a channel worth listing on its
// own in a per-channel format.
bool channel_worth_listing(const catalog_transport_stream& kept, const channel_filter& filter) {
    if (!filter.free_only) {
        return !kept.services.empty();
    }
    return std::any_of(kept.services.begin(), kept.services.end(), [](const catalog_service& s) {
        return s.service_type >= 0 && s.service_type != channel_filter_data_service_type;
    });
}

// True when filter asks for the network.
bool network_kept(const catalog_network& network, const channel_filter& filter) {
    return filter.network_ids.empty() ||
           std::find(filter.network_ids.begin(), filter.network_ids.end(), network.network_id) !=
               filter.network_ids.end();
}

} // namespace

channel_filter channel_filter_of(const list_options& options) {
    channel_filter filter;
    // Tuner servers' channel lists without --types keep television and radio, which
    // options.types holds by default; the other formats then list every service.
    if (options.types_given || options.format->for_tuners) {
        filter.types = options.types;
    }
    filter.free_only = options.free_only;
    filter.network_ids = options.network_ids;
    // Mirakurun's list with --per-service has an entry per service, not per channel; mirakc's
    // keeps one per channel and names its services.
    const bool per_service_entries =
        options.per_service && options.format == output_format_find("mirakurun");
    filter.per_channel = options.format->per_channel && !per_service_entries;
    return filter;
}

catalog channels_filter(catalog listed, const channel_filter& filter) {
    // In place, each kept item moved down over the dropped ones: a copy would hold the
    // catalogue twice.
    size_t kept_networks = 0;
    for (catalog_network& network : listed.networks) {
        if (!network_kept(network, filter)) {
            continue;
        }
        std::vector<catalog_transport_stream>& streams = network.transport_streams;
        size_t kept_streams = 0;
        for (catalog_transport_stream& ts : streams) {
            const bool had_services = !ts.services.empty();
            std::erase_if(ts.services,
                          [&filter](const catalog_service& s) { return !service_kept(s, filter); });
            const bool listed_stream = filter.per_channel ? channel_worth_listing(ts, filter)
                                                          : !ts.services.empty() || !had_services;
            if (listed_stream) {
                if (&streams[kept_streams] != &ts) {
                    streams[kept_streams] = std::move(ts);
                }
                ++kept_streams;
            }
        }
        const bool had_streams = !streams.empty();
        streams.resize(kept_streams);
        if (streams.empty() && had_streams) {
            continue;
        }
        if (&listed.networks[kept_networks] != &network) {
            listed.networks[kept_networks] = std::move(network);
        }
        ++kept_networks;
    }
    listed.networks.resize(kept_networks);
    return listed;
}
