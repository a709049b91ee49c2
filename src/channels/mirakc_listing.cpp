/*
 * Prints the channels that tuner_channels derives from the catalogue as a YAML "channels" list,
 * one block per channel, and reports whether there was one.
 */
#include "channels/mirakc_listing.h"

#include <string>
#include <vector>

#include "channels/output_escapes.h"
#include "channels/tuner_channels.h"

namespace {

// The ids as a YAML flow sequence: "[]" or "[101, 102]".
std::string flow_list(const std::vector<int32_t>& ids) {
    std::string out = "[";
    for (size_t index = 0; index < ids.size(); ++index) {
        out += (index > 0 ? ", " : "") + std::to_string(ids[index]);
    }
    return out + "]";
}

} // namespace

bool mirakc_listing_print(const catalog& listed, const channels_print_options& options, FILE* out) {
    const std::vector<tuner_channel> channels = tuner_channels(listed, options);
    if (channels.empty()) {
        // A bare "channels:" would read as null in YAML, so the empty list is written out.
        std::fputs("channels: []\n", out);
        return false;
    }
    std::fputs("channels:\n", out);
    for (const tuner_channel& channel : channels) {
        // Name and channel are quoted, but type goes out bare and must be a plain YAML scalar.
        // Without per_service the services list is "[]", whatever ids the channel holds.
        std::fprintf(
            out,
            "  - name: %s\n    type: %s\n    channel: %s\n    services: %s\n"
            "    excluded-services: []\n    disabled: false\n",
            yaml_double_quoted(channel.name).c_str(), channel.type,
            yaml_double_quoted(channel.channel).c_str(),
            flow_list(options.per_service ? channel.service_ids : std::vector<int32_t>{}).c_str());
    }
    return true;
}
