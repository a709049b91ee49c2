// The decoded fields of a TS information descriptor (tag 0xCD, ARIB STD-B10 Part 2).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// One transmission type of the descriptor and the services it carries.
struct ts_information_transmission_type {
    int32_t transmission_type_info;
    std::vector<int32_t> service_ids;
};

struct ts_information {
    int32_t remote_control_key_id;
    std::span<const uint8_t> ts_name; // in the descriptor's body, still in the ARIB 8-unit code
    std::vector<ts_information_transmission_type> transmission_types;
};
