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

channel_filter channel_filter_of(const channels_options& options) {
    channel_filter filter;
    // Tuner software's formats without --types keep television and radio, which options.types
    // holds by default; the other formats then list every service.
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

catalog channels_filter(const catalog& listed, const channel_filter& filter) {
    catalog out;
    out.complete = listed.complete;
    out.missing = listed.missing;
    out.statistics = listed.statistics;
    out.recordings = listed.recordings;
    for (const catalog_network& network : listed.networks) {
        if (!network_kept(network, filter)) {
            continue;
        }
        catalog_network kept_network = network;
        kept_network.transport_streams.clear();
        for (const catalog_transport_stream& ts : network.transport_streams) {
            catalog_transport_stream kept = ts;
            kept.services.clear();
            std::copy_if(ts.services.begin(), ts.services.end(), std::back_inserter(kept.services),
                         [&filter](const catalog_service& s) { return service_kept(s, filter); });
            const bool listed_stream = filter.per_channel
                                           ? channel_worth_listing(kept, filter)
                                           : !kept.services.empty() || ts.services.empty();
            if (listed_stream) {
                kept_network.transport_streams.push_back(std::move(kept));
            }
        }
        if (kept_network.transport_streams.empty() && !network.transport_streams.empty()) {
            continue;
        }
        out.networks.push_back(std::move(kept_network));
    }
    return out;
}
