#include "scan/dvbv5_plan.h"

#include <cstdint>
#include <cstdio>

#include "scan/scan_plan.h"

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
    // UHF channel n spans 470 + 6 (n - 13) MHz upwards; its centre, 3 MHz above, is raised by
    // 1/7 MHz (ARIB STD-B31), in Hz rounded to the nearest as the delivery descriptor's units of
    // 1/7 MHz give it.
    for (int64_t channel = 13; channel <= 62; ++channel) {
        const int64_t sevenths = (473 + 6 * (channel - 13)) * 7 + 1;
        put_entry(out, scan_channel_id_styled(std::to_string(channel), scan_tuner_type::GR, style),
                  "\tDELIVERY_SYSTEM = ISDBT\n" +
                      property("FREQUENCY", (sevenths * 1000000 + 3) / 7) +
                      "\tBANDWIDTH_HZ = 6000000\n");
    }
    // The satellite frequencies in kHz, which libdvbv5 turns into the intermediate frequency of
    // the 110BS converter. That converter switches nothing by polarisation, so none is written.
    // BS transponder n (odd, 1 to 23) is at 11727.48 MHz + 19.18 MHz (n - 1) (ARIB STD-B20); its
    // slots go as the stream id, which drivers that take a stream id below 8 as the relative
    // number of the stream on the transponder tune by.
    for (int transponder = 1; transponder <= 23; transponder += 2) {
        const int64_t khz = 11727480 + 19180 * (transponder - 1);
        for (int slot = 0; slot < 8; ++slot) {
            char id[16];
            std::snprintf(id, sizeof id, "BS%02d_%d", transponder, slot);
            put_entry(out, id,
                      "\tDELIVERY_SYSTEM = ISDBS\n\tLNB = 110BS\n" + property("FREQUENCY", khz) +
                          property("STREAM_ID", slot));
        }
    }
    // 110 degrees CS transponder n (even, 2 to 24) is at 12291 MHz + 20 MHz (n - 2); each carries
    // one stream, so none is named.
    for (int transponder = 2; transponder <= 24; transponder += 2) {
        const int64_t khz = 12291000 + 20000 * (transponder - 2);
        put_entry(
            out,
            scan_channel_id_styled("CS" + std::to_string(transponder), scan_tuner_type::CS, style),
            "\tDELIVERY_SYSTEM = ISDBS\n\tLNB = 110BS\n" + property("FREQUENCY", khz));
    }
    return out;
}
