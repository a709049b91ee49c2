// The decoded fields of a satellite delivery system descriptor (tag 0x43, ARIB STD-B10 Part 2).
#pragma once

#include <cstdint>

inline constexpr int32_t satellite_delivery_system_body_size = 11;

struct satellite_delivery_system {
    int32_t frequency;        // 8 BCD digits, units of 10 kHz
    int32_t orbital_position; // 4 BCD digits, tenths of a degree
    int32_t west_east_flag;
    int32_t polarisation;
    int32_t modulation;
    int32_t symbol_rate; // 7 BCD digits, units of 100 symbols per second
    int32_t FEC_inner;
};
