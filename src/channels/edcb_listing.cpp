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

} // namespace

bool edcb_listing_print(const catalog& listed, const channels_print_options& options, FILE* out) {
    std::fputs("\xEF\xBB\xBF", out);
    const service_type_set television = service_type_set_television();
    bool any = false;
    for (const catalog_network& network : listed.networks) {
        const std::string network_name =
            network.network_name ? field(network.network_name->text) : std::string();
        for (const catalog_transport_stream& ts : network.transport_streams) {
            for (const catalog_service& service : ts.services) {
                if (!service_chosen(service, options.types)) {
                    continue;
                }
                const std::string name =
                    field(service_entry_name(channel_id_styled(ts, options.style), service));
                const int flag = service_chosen(service, television) ? 1 : 0;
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
