// One transport stream of the network, as the NIT's transport stream loop lists it.
#pragma once

#include <cstdint>

inline constexpr int32_t ts_entry_pending = -1;
inline constexpr int32_t ts_entry_done = 1;
// The frequency of a transport stream whose NIT entry has no satellite delivery system
// descriptor: -1, as for every value a section lacks.
inline constexpr int32_t ts_entry_no_frequency = -1;

struct ts_entry {
    int32_t original_network_id; // 0 to 65535
    int32_t transport_stream_id; // 0 to 65535
    int32_t frequency;           // units of 10 kHz, from the satellite delivery descriptor, or -1
    int32_t done;                // ts_entry_pending until an SDT section 0 has been read for it
};
