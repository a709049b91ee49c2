#include "channels/edcb_listing.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "channels/tuner_channels.h"

namespace {

// text as one field of a line: tab, carriage return and line feed, which would split the field
// or the line for EDCB's reader, become spaces.
std::string field(std::string_view text) {
    std::string out(text);
    std::replace_if(
        out.begin(), out.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
    return out;
}

// True when the NIT entry of ts names the service in its partial reception descriptor.
bool partial_reception(const catalog_transport_stream& ts, int32_t service_id) {
    const auto& ids = ts.partial_reception_service_ids;
    return std::find(ids.begin(), ids.end(), service_id) != ids.end();
}

// The network column as EDCB's own scan fills it: the TS information descriptor's ts_name where
// the stream's NIT entry carries a non-empty one (every terrestrial stream does), else the
// network name.
std::string network_column(const catalog_network& network, const catalog_transport_stream& ts) {
    if (ts.ts_information_descriptor && !ts.ts_information_descriptor->ts_name.text.empty()) {
        return field(ts.ts_information_descriptor->ts_name.text);
    }
    return network.network_name ? field(network.network_name->text) : std::string();
}

// True for the service types whose services EDCB's scan marks for EPG gathering and search:
// digital television, promotion video and ultra HD television; a temporary video service is
// not among them.
bool edcb_video_service(int32_t service_type) {
    return service_type == 0x01 || service_type == 0xA5 || service_type == 0xAD;
}

} // namespace

bool edcb_listing_print(const catalog& listed, const channels_print_options& options, FILE* out) {
    std::fputs("\xEF\xBB\xBF", out);
    bool any = false;
    for (const catalog_network& network : listed.networks) {
        for (const catalog_transport_stream& ts : network.transport_streams) {
            const std::string network_name = network_column(network, ts);
            for (const catalog_service& service : ts.services) {
                // Every service of a known type, whatever options.types holds: EDCB's own scan
                // lists the one-segment and data services too, and --types has already
                // filtered the catalogue when it was given. A service of no known type has no
                // service descriptor, so no name that EDCB's scan would list it by.
                if (service.service_type < 0) {
                    continue;
                }
                const std::string name =
                    field(service_entry_name(channel_id_styled(ts, options.style), service));
                const int flag = edcb_video_service(service.service_type) ? 1 : 0;
                std::fprintf(out, "%s\t%s\t%d\t%d\t%d\t%d\t%d\t%d\t%d\r\n", name.c_str(),
                             network_name.c_str(), ts.original_network_id, ts.transport_stream_id,
                             service.service_id, service.service_type,
                             partial_reception(ts, service.service_id) ? 1 : 0, flag, flag);
                any = true;
            }
        }
    }
    return any;
}
