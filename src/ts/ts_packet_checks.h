// What a packet source found out about one delivered packet beside its header: the
// integrity results that the section assembler needs (ISO/IEC 13818-1, 2.4.3.3).
#pragma once

#include <cstdint>

struct ts_packet_checks {
    int32_t duplicate_count;  // 1 when the packet repeats the one before it, else 0
    int32_t continuity_error; // 1 when its continuity_counter breaks its PID's sequence, else 0
    // Packets delivered so far, this one included: tells apart two packets that a source
    // delivers at the same buffer address.
    uint64_t packet_number;
};
