#include "channels/channel_list.h"

#include <string>

#include "channels/output_escapes.h"
#include "channels/tuner_channels.h"

namespace {

// Writes the per-service form; true when it wrote an entry.
bool print_per_service(const catalog& listed, const channels_print_options& options, FILE* out) {
    bool any = false;
    for (const tuner_stream& stream : tuner_streams(listed, options.style)) {
        for (const catalog_service& service : stream.ts->services) {
            if (!service_chosen(service, options.types)) {
                continue;
            }
            // Every string double-quoted: a name cannot be taken for a number, a boolean, a
            // comment or a key, and a channel "27" stays a string.
            std::fprintf(out, "- name: %s\n  type: %s\n  channel: %s\n  serviceId: %d\n",
                         yaml_double_quoted(service_entry_name(stream.channel, service)).c_str(),
                         stream.type, yaml_double_quoted(stream.channel).c_str(),
                         service.service_id);
            any = true;
        }
    }
    return any;
}

} // namespace

bool channel_list_print(const catalog& listed, const channels_print_options& options, FILE* out) {
    bool any = false;
    if (options.per_service) {
        any = print_per_service(listed, options, out);
    } else {
        for (const tuner_channel& channel : tuner_channels(listed, options)) {
            std::fprintf(out, "- name: %s\n  type: %s\n  channel: %s\n  isDisabled: false\n",
                         yaml_double_quoted(channel.name).c_str(), channel.type,
                         yaml_double_quoted(channel.channel).c_str());
            any = true;
        }
    }
    if (!any) {
        std::fputs("[]\n", out);
    }
    return any;
}
