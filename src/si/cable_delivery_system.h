// The decoded fields of a cable delivery system descriptor (tag 0x44, ARIB STD-B10 Part 2: the
// ETSI EN 300 468 layout with frame_type in four of its reserved bits).
#pragma once

#include <cstdint>

struct cable_delivery_system {
    int32_t frequency;   // 8 BCD digits, units of 100 Hz
    int32_t frame_type;  // 4 bits
    int32_t FEC_outer;   // 4 bits
    int32_t modulation;  // 8 bits
    int32_t symbol_rate; // 7 BCD digits, units of 100 symbols per second
    int32_t FEC_inner;   // 4 bits
};
