// Values derived from a transport stream's NIT entry: the kind of its network and the channel id
// of Japanese tuner software (its frequencies in kHz are in si/si_values.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "catalog/network_kind.h"

inline constexpr int32_t bs_network_id = 4;
// The two 110 degrees East wide-band CS networks, each of which announces the other in a NIT
// other.
inline constexpr std::array<int32_t, 2> cs_110_network_ids = {6, 7};

// The network that the NIT other of a 110 degrees CS network describes: the other of the two.
constexpr int32_t announced_network_id(int32_t cs_110_network_id) {
    return cs_110_network_id == cs_110_network_ids[0] ? cs_110_network_ids[1]
                                                      : cs_110_network_ids[0];
}

// Which delivery system descriptors a NIT entry carries.
struct delivery_presence {
    bool satellite = false;
    bool terrestrial = false;
    bool cable = false;
};

// The kind of network: BS for network_id 4, 110 degrees CS for 6 and 7, otherwise the kind of
// its delivery descriptor (satellite first), or unknown.
network_kind network_kind_of(int32_t network_id, delivery_presence delivery);

// The channel id of a BS or 110 degrees CS transport stream ("BS01_0", "CS2") from its
// transport_stream_id and, for BS, its relative TS number as tuners count it; empty for other
// kinds.
std::string satellite_channel_id(network_kind kind, int32_t transport_stream_id,
                                 int32_t relative_ts_number);

// The UHF physical channels of Japanese terrestrial broadcasting.
inline constexpr int32_t uhf_first_channel = 13;
inline constexpr int32_t uhf_last_channel = 62;

// The centre frequency of UHF physical channel `channel` in units of 1/7 MHz, as the terrestrial
// delivery descriptor gives it: channel 13 spans 470 to 476 MHz, each next one 6 MHz higher, and
// a centre lies 3 MHz + 1/7 MHz above the lower edge (ARIB STD-B31).
constexpr int32_t uhf_channel_centre(int32_t channel) {
    return (473 + 6 * (channel - uhf_first_channel)) * 7 + 1;
}

// The UHF physical channel 13 to 62 whose centre frequency lies nearest frequency (units of 1/7
// MHz, as the terrestrial delivery descriptor gives it); -1 when none lies within 3 MHz.
int32_t uhf_channel(int32_t frequency);
