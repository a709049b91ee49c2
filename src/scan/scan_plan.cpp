#include "scan/scan_plan.h"

#include <cstdio>

#include "channels/tuner_channels.h"

std::vector<satellite_network_plan> satellite_network_plans() {
    // BS15_0 carries the public broadcaster's services, on the air wherever BS is; the other
    // odd transponders follow in their order.
    std::vector<std::string> bs = {"BS15_0"};
    for (int transponder = 1; transponder <= 23; transponder += 2) {
        if (transponder != 15) {
            char id[16];
            std::snprintf(id, sizeof id, "BS%02d_0", transponder);
            bs.emplace_back(id);
        }
    }
    return {
        {"BS", 4, scan_tuner_type::BS, bs},
        {"CS network 6", 6, scan_tuner_type::CS, {"CS2", "CS8", "CS10"}},
        {"CS network 7",
         7,
         scan_tuner_type::CS,
         {"CS4", "CS6", "CS12", "CS14", "CS16", "CS18", "CS20", "CS22", "CS24"}},
    };
}

network_kind scan_tuner_network_kind(scan_tuner_type type) {
    constexpr network_kind kinds[] = {network_kind::terrestrial, network_kind::bs,
                                      network_kind::cs_110};
    return kinds[static_cast<size_t>(type)];
}

std::string scan_channel_id_styled(const std::string& channel_id, scan_tuner_type type,
                                   channel_style style) {
    return channel_id_spelled(channel_id, scan_tuner_network_kind(type), style);
}

const char* scan_tuner_type_name(scan_tuner_type type) {
    // The names the channel lists' tuner formats write, so that the two never differ.
    return tuner_type(scan_tuner_network_kind(type));
}

namespace {

// text with every place holder replaced by value.
std::string replace_all(std::string text, const std::string& holder, const std::string& value) {
    for (size_t at = text.find(holder); at != std::string::npos;
         at = text.find(holder, at + value.size())) {
        text.replace(at, holder.size(), value);
    }
    return text;
}

} // namespace

std::vector<std::string> tuner_command_expand(const std::vector<std::string>& arguments,
                                              const std::string& channel, scan_tuner_type type) {
    std::vector<std::string> out;
    out.reserve(arguments.size());
    for (const std::string& argument : arguments) {
        out.push_back(replace_all(replace_all(argument, "{channel}", channel), "{type}",
                                  scan_tuner_type_name(type)));
    }
    return out;
}
