/*
 * Sorts a network into a kind, spells the channel id of a satellite stream and finds the UHF
 * channel of a frequency. Each function works from its arguments alone and has a value for no
 * match: unknown, an empty string or -1.
 */
#include "catalog/catalog_values.h"

#include <cstdio>

#include "si/si_values.h"

namespace {

// The 6 MHz raster of the UHF channels, in units of 1/7 MHz.
constexpr int32_t uhf_spacing = 6 * 7;

} // namespace

network_kind network_kind_of(int32_t network_id, delivery_presence delivery) {
    if (network_id == bs_network_id) {
        return network_kind::bs;
    }
    for (const int32_t id : cs_110_network_ids) {
        if (network_id == id) {
            return network_kind::cs_110;
        }
    }
    if (delivery.satellite) {
        return network_kind::other_satellite;
    }
    if (delivery.terrestrial) {
        return network_kind::terrestrial;
    }
    if (delivery.cable) {
        return network_kind::cable;
    }
    return network_kind::unknown;
}

std::string satellite_channel_id(network_kind kind, int32_t transport_stream_id,
                                 int32_t relative_ts_number) {
    char id[16];
    const int32_t transponder = transponder_number(transport_stream_id);
    if (kind == network_kind::bs) {
        std::snprintf(id, sizeof id, "BS%02d_%d", transponder, relative_ts_number);
        return id;
    }
    if (kind == network_kind::cs_110) {
        std::snprintf(id, sizeof id, "CS%d", transponder);
        return id;
    }
    return {};
}

int32_t uhf_channel(int32_t frequency) {
    // Half a raster step either side of a centre belongs to that channel.
    const int32_t offset = frequency - uhf_channel_centre(uhf_first_channel) + uhf_spacing / 2;
    // Division truncates towards zero, so without this test an offset from -41 to -1 would pass as
    // channel 13.
    if (offset < 0) {
        return -1;
    }
    // For frequency 3900 the offset is 3900 - 3312 + 21 = 609, and 609 / 42 gives 14: channel 27.
    const int32_t channel = uhf_first_channel + offset / uhf_spacing;
    return channel <= uhf_last_channel ? channel : -1;
}
