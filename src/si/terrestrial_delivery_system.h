// The decoded fields of a terrestrial delivery system descriptor (tag 0xFA, ARIB STD-B10 Part 2).
#pragma once

#include <cstdint>
#include <vector>

struct terrestrial_delivery_system {
    int32_t area_code;                // 12 bits
    int32_t guard_interval;           // 2 bits: 0 is 1/32, 1 is 1/16, 2 is 1/8, 3 is 1/4
    int32_t transmission_mode;        // 2 bits: 0 is mode 1, 1 is mode 2, 2 is mode 3
    std::vector<int32_t> frequencies; // units of 1/7 MHz, in the descriptor's order
};
