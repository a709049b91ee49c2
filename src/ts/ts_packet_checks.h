// The integrity results that a packet's reader gives each packet it delivers.
#pragma once

#include <cstdint>

struct ts_packet_checks {
    int32_t duplicate_count;  // 1 when the packet repeats the one delivered before it, else 0
    int32_t continuity_error; // 1 when its continuity_counter breaks its PID's sequence, else 0
    uint64_t packet_number;   // packets delivered before this one: tells apart two packets
                              // delivered at the same address
};
