#include "scan/scan_plan.h"

#include <charconv>
#include <cstdio>
#include <string_view>

#include "channels/tuner_channels.h"

namespace {

// The network kind whose channel ids and tuner type a tuner type shares.
network_kind kind_of_type(scan_tuner_type type) {
    constexpr network_kind kinds[] = {network_kind::terrestrial, network_kind::bs,
                                      network_kind::cs_110};
    return kinds[static_cast<size_t>(type)];
}

// The decimal number that text is whole, or -1.
int32_t whole_number(std::string_view text) {
    int32_t value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() && !text.empty() ? value : -1;
}

// The BS transponders' centres from BS-1 at 11.72748 GHz every 38.36 MHz, and the 110 degrees CS
// ones' from ND-2 at 12.291 GHz every 40 MHz, in units of 10 kHz, as their channel plans fix them.
constexpr int32_t bs_first_centre = 1172748;
constexpr int32_t bs_spacing = 3836;
constexpr int32_t cs_first_centre = 1229100;
constexpr int32_t cs_spacing = 4000;

} // namespace

std::vector<satellite_network_plan> satellite_network_plans() {
    constexpr size_t cs_transponders = (cs_last_transponder - cs_first_transponder) / 2 + 1;
    // BS15_0 carries the public broadcaster's services, on the air wherever BS is; the other
    // odd transponders follow in their order.
    std::vector<std::string> bs = {"BS15_0"};
    for (int32_t transponder = bs_first_transponder; transponder <= bs_last_transponder;
         transponder += 2) {
        if (transponder != 15) {
            char id[16];
            std::snprintf(id, sizeof id, "BS%02d_0", transponder);
            bs.emplace_back(id);
        }
    }
    return {
        {"BS", 4, scan_tuner_type::BS, bs, bs.size() * static_cast<size_t>(bs_slots)},
        {"CS network 6", 6, scan_tuner_type::CS, {"CS2", "CS8", "CS10"}, cs_transponders},
        {"CS network 7",
         7,
         scan_tuner_type::CS,
         {"CS4", "CS6", "CS12", "CS14", "CS16", "CS18", "CS20", "CS22", "CS24"},
         cs_transponders},
    };
}

bool scan_channel_in_plan(const std::string& channel_id, scan_tuner_type type) {
    const std::string_view id = channel_id;
    switch (type) {
    case scan_tuner_type::GR: {
        const int32_t channel = whole_number(id);
        return channel >= uhf_first_channel && channel <= uhf_last_channel;
    }
    case scan_tuner_type::BS: {
        // BSnn_m, two digits for the transponder as the catalogue writes it.
        if (id.size() != 6 || id.substr(0, 2) != "BS" || id[4] != '_') {
            return false;
        }
        const int32_t transponder = whole_number(id.substr(2, 2));
        const int32_t slot = whole_number(id.substr(5));
        return transponder >= bs_first_transponder && transponder <= bs_last_transponder &&
               transponder % 2 == 1 && slot >= 0 && slot < bs_slots;
    }
    case scan_tuner_type::CS: {
        if (id.size() < 3 || id.substr(0, 2) != "CS" || id[2] == '0') {
            return false;
        }
        const int32_t transponder = whole_number(id.substr(2));
        return transponder >= cs_first_transponder && transponder <= cs_last_transponder &&
               transponder % 2 == 0;
    }
    }
    return false;
}

int32_t satellite_transponder_centre(scan_tuner_type type, int32_t transponder) {
    return type == scan_tuner_type::BS
               ? bs_first_centre + bs_spacing * ((transponder - bs_first_transponder) / 2)
               : cs_first_centre + cs_spacing * ((transponder - cs_first_transponder) / 2);
}

int32_t satellite_transponder(scan_tuner_type type, int32_t frequency) {
    const bool bs = type == scan_tuner_type::BS;
    if (!bs && type != scan_tuner_type::CS) {
        return -1;
    }
    const int32_t first = bs ? bs_first_centre : cs_first_centre;
    const int32_t spacing = bs ? bs_spacing : cs_spacing;
    const int32_t count = bs ? (bs_last_transponder - bs_first_transponder) / 2 + 1
                             : (cs_last_transponder - cs_first_transponder) / 2 + 1;
    // Half a spacing either side of a centre belongs to that transponder.
    const int32_t offset = frequency - first + spacing / 2;
    if (offset < 0 || offset / spacing >= count) {
        return -1;
    }
    return (bs ? bs_first_transponder : cs_first_transponder) + 2 * (offset / spacing);
}

std::string scan_channel_id_styled(const std::string& channel_id, scan_tuner_type type,
                                   channel_style style) {
    return channel_id_spelled(channel_id, kind_of_type(type), style);
}

const char* scan_tuner_type_name(scan_tuner_type type) {
    return tuner_type(kind_of_type(type));
}

namespace {

// text with every place holder replaced by value.
std::string replace_all(std::string text, const std::string& holder, const std::string& value) {
    // The search goes on behind the inserted value, so a value that contains the holder is not
    // expanded again and the loop ends.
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
