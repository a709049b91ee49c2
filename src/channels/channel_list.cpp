#include "channels/channel_list.h"

#include <string>

#include "channels/output_escapes.h"

namespace {

// The name an entry carries: the service name, or for a service no SDT named the channel id and
// the service_id, so that every entry has one to show.
std::string entry_name(const catalog_transport_stream& ts, const catalog_service& service) {
    if (service.service_descriptor && !service.service_descriptor->service_name.text.empty()) {
        return service.service_descriptor->service_name.text;
    }
    return ts.channel_id + " " + std::to_string(service.service_id);
}

// True when the service's type is known and chosen.
bool chosen(const catalog_service& service, const service_type_set& types) {
    return service.service_type >= 0 && service.service_type < 256 &&
           types.test(static_cast<size_t>(service.service_type));
}

} // namespace

const char* channel_list_type(network_kind kind) {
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

void channel_list_print(const catalog& listed, const service_type_set& types, FILE* out) {
    bool any = false;
    for (const catalog_network& network : listed.networks) {
        for (const catalog_transport_stream& ts : network.transport_streams) {
            // The transport stream's own kind: a network known from SDTs alone may still hold
            // streams whose NIT entry told it.
            const char* type = channel_list_type(ts.kind);
            if (type == nullptr || ts.channel_id.empty()) {
                continue;
            }
            for (const catalog_service& service : ts.services) {
                if (!chosen(service, types)) {
                    continue;
                }
                // Every string double-quoted: a name cannot be taken for a number, a boolean,
                // a comment or a key, and a channel "27" stays a string.
                std::fprintf(out, "- name: %s\n  type: %s\n  channel: %s\n  serviceId: %d\n",
                             yaml_double_quoted(entry_name(ts, service)).c_str(), type,
                             yaml_double_quoted(ts.channel_id).c_str(), service.service_id);
                any = true;
            }
        }
    }
    if (!any) {
        std::fputs("[]\n", out);
    }
}
