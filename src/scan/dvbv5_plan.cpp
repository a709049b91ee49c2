#include "scan/dvbv5_plan.h"

#include <cstdint>
#include <cstdio>

#include "catalog/catalog_values.h"
#include "scan/scan_plan.h"
#include "si/si_values.h"

namespace {

// Appends "[name]" behind an empty line (none before the first) and the properties.
void put_entry(std::string& out, const std::string& name, const std::string& properties) {
    out += (out.empty() ? "[" : "\n[") + name + "]\n" + properties;
}

// "\tKEY = value\n".
std::string property(const char* key, int64_t value) {
    char line[64];
    std::snprintf(line, sizeof line, "\t%s = %lld\n", key, static_cast<long long>(value));
    return line;
}

} // namespace

std::string dvbv5_plan_file(channel_style style) {
    std::string out;
    // Each UHF channel at its centre, in Hz as a delivery descriptor naming it converts.
    for (int32_t channel = uhf_first_channel; channel <= uhf_last_channel; ++channel) {
        put_entry(out, scan_channel_id_styled(std::to_string(channel), scan_tuner_type::GR, style),
                  "\tDELIVERY_SYSTEM = ISDBT\n" +
                      property("FREQUENCY", terrestrial_frequency_hz(uhf_channel_centre(channel))) +
                      "\tBANDWIDTH_HZ = 6000000\n");
    }
    // The satellite frequencies in kHz, which libdvbv5 turns into the intermediate frequency of
    // the 110BS converter. That converter switches nothing by polarisation, so none is written.
    // A BS transponder's slots go as the stream id, which drivers that take a stream id below 8
    // as the relative number of the stream on the transponder tune by.
    for (int32_t transponder = bs_first_transponder; transponder <= bs_last_transponder;
         transponder += 2) {
        const int64_t khz =
            satellite_frequency_khz(satellite_transponder_centre(scan_tuner_type::BS, transponder));
        for (int32_t slot = 0; slot < bs_slots; ++slot) {
            char id[16];
            std::snprintf(id, sizeof id, "BS%02d_%d", transponder, slot);
            put_entry(out, id,
                      "\tDELIVERY_SYSTEM = ISDBS\n\tLNB = 110BS\n" + property("FREQUENCY", khz) +
                          property("STREAM_ID", slot));
        }
    }
    // A 110 degrees CS transponder carries one stream, so none is named.
    for (int32_t transponder = cs_first_transponder; transponder <= cs_last_transponder;
         transponder += 2) {
        const int64_t khz =
            satellite_frequency_khz(satellite_transponder_centre(scan_tuner_type::CS, transponder));
        put_entry(
            out,
            scan_channel_id_styled("CS" + std::to_string(transponder), scan_tuner_type::CS, style),
            "\tDELIVERY_SYSTEM = ISDBS\n\tLNB = 110BS\n" + property("FREQUENCY", khz));
    }
    return out;
}
