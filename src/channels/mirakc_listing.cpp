#include "channels/mirakc_listing.h"

#include <string>
#include <string_view>
#include <vector>

#include "channels/output_escapes.h"
#include "channels/tuner_channels.h"

namespace {

// The ids as a YAML flow sequence: "[]" or "[101, 102]".
std::string flow_list(const std::vector<int32_t>& ids) {
    std::string out = "[";
    for (size_t index = 0; index < ids.size(); ++index) {
        if (index > 0) {
            out += ", ";
        }
        out += std::to_string(ids[index]);
    }
    return out + "]";
}

// The extra arguments of a BS channel: its transport stream by id, as recisdb's --tsid takes
// it, so that a tuner passing them reaches the stream even after the broadcasters renumber the
// slots of a transponder; other kinds carry one stream per channel and need none.
std::string extra_args(const tuner_channel& channel) {
    if (std::string_view(channel.type) != tuner_type(network_kind::bs)) {
        return "";
    }
    return "    extra-args: \"--tsid " + std::to_string(channel.transport_stream_id) + "\"\n";
}

} // namespace

bool mirakc_listing_print(const catalog& listed, const channels_print_options& options, FILE* out) {
    const std::vector<tuner_channel> channels = tuner_channels(listed, options);
    if (channels.empty()) {
        std::fputs("channels: []\n", out);
        return false;
    }
    std::fputs("channels:\n", out);
    for (const tuner_channel& channel : channels) {
        std::fprintf(
            out,
            "  - name: %s\n    type: %s\n    channel: %s\n%s    services: %s\n"
            "    excluded-services: []\n    disabled: false\n",
            yaml_double_quoted(channel.name).c_str(), channel.type,
            yaml_double_quoted(channel.channel).c_str(), extra_args(channel).c_str(),
            flow_list(options.per_service ? channel.service_ids : std::vector<int32_t>{}).c_str());
    }
    return true;
}
