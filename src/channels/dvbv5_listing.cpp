#include "channels/dvbv5_listing.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>

#include "channels/tuner_channels.h"
#include "si/si_values.h"

namespace {

// libdvbv5's names of the values, indexed by the field of the delivery system descriptor
// (ARIB STD-B10 Part 2); an empty name for a value without one.
constexpr std::array<const char*, 4> polarizations = {"HORIZONTAL", "VERTICAL", "LEFT", "RIGHT"};
constexpr std::array<const char*, 4> guard_intervals = {"1/32", "1/16", "1/8", "1/4"};
// ISDB-T modes 1, 2 and 3 have the 2k, 4k and 8k carrier counts.
constexpr std::array<const char*, 4> transmission_modes = {"2K", "4K", "8K", ""};
constexpr std::array<const char*, 6> cable_modulations = {"",       "QAM/16",  "QAM/32",
                                                          "QAM/64", "QAM/128", "QAM/256"};

// The name at value in names, or "" outside it.
template <size_t size>
const char* name_of(const std::array<const char*, size>& names, int32_t value) {
    return value >= 0 && static_cast<size_t>(value) < size ? names[static_cast<size_t>(value)] : "";
}

// Writes "\tKEY = value\n" when value is not empty.
void put_name(FILE* out, const char* key, const char* value) {
    if (*value != '\0') {
        std::fprintf(out, "\t%s = %s\n", key, value);
    }
}

// Writes the heading "[name]" (behind an empty line unless first) and the properties of ts;
// false, nothing written, when the stream has no delivery descriptor that a DVB frontend of its
// kind tunes by.
bool put_entry(FILE* out, bool first, const std::string& name, const catalog_transport_stream& ts) {
    // Entries stand apart by an empty line, as libdvbv5 writes them.
    const char* gap = first ? "" : "\n";
    const bool isdb_s = ts.kind == network_kind::bs || ts.kind == network_kind::cs_110;
    if (isdb_s && ts.satellite_delivery_system_descriptor) {
        const auto& satellite = *ts.satellite_delivery_system_descriptor;
        // The converter of Japan's BS and 110 degrees CS dishes: libdvbv5 turns the
        // transponder's frequency into the intermediate one.
        std::fprintf(out, "%s[%s]\n\tDELIVERY_SYSTEM = ISDBS\n\tLNB = 110BS\n", gap, name.c_str());
        std::fprintf(out, "\tFREQUENCY = %lld\n\tSTREAM_ID = %d\n",
                     static_cast<long long>(ts.frequency_khz), ts.transport_stream_id);
        put_name(out, "POLARIZATION", name_of(polarizations, satellite.polarisation));
        return true;
    }
    if (ts.kind == network_kind::terrestrial && ts.terrestrial_delivery_system_descriptor &&
        !ts.terrestrial_delivery_system_descriptor->frequencies.empty()) {
        const auto& terrestrial = *ts.terrestrial_delivery_system_descriptor;
        std::fprintf(out, "%s[%s]\n\tDELIVERY_SYSTEM = ISDBT\n\tFREQUENCY = %lld\n", gap,
                     name.c_str(),
                     static_cast<long long>(terrestrial_frequency_hz(terrestrial.frequencies[0])));
        std::fputs("\tBANDWIDTH_HZ = 6000000\n", out);
        put_name(out, "GUARD_INTERVAL", name_of(guard_intervals, terrestrial.guard_interval));
        put_name(out, "TRANSMISSION_MODE",
                 name_of(transmission_modes, terrestrial.transmission_mode));
        return true;
    }
    if (ts.kind == network_kind::cable && ts.cable_delivery_system_descriptor) {
        const auto& cable = *ts.cable_delivery_system_descriptor;
        // The symbol rate in units of 100 symbols a second.
        std::fprintf(out,
                     "%s[%s]\n\tDELIVERY_SYSTEM = ISDBC\n\tFREQUENCY = %lld\n"
                     "\tSYMBOL_RATE = %lld\n",
                     gap, name.c_str(), static_cast<long long>(cable_frequency_hz(cable.frequency)),
                     static_cast<long long>(cable.symbol_rate) * 100);
        put_name(out, "MODULATION", name_of(cable_modulations, cable.modulation));
        return true;
    }
    return false;
}

} // namespace

bool dvbv5_listing_print(const catalog& listed, const channels_print_options& options, FILE* out) {
    // The names written, each once: a set, as a crafted NIT may list many thousands.
    std::set<std::string> written;
    for (const catalog_network& network : listed.networks) {
        for (const catalog_transport_stream& ts : network.transport_streams) {
            const bool any_chosen =
                std::any_of(ts.services.begin(), ts.services.end(), [&](const auto& service) {
                    return service_chosen(service, options.types);
                });
            std::string name = channel_id_styled(ts, options.style);
            if (name.empty()) {
                name = "TS" + std::to_string(ts.transport_stream_id);
            }
            if (!any_chosen || written.contains(name)) {
                continue;
            }
            if (put_entry(out, written.empty(), name, ts)) {
                written.insert(std::move(name));
            }
        }
    }
    return !written.empty();
}
