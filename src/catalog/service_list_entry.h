// One entry of a service list descriptor (tag 0x41, ARIB STD-B10 Part 2).
#pragma once

#include <cstdint>

inline constexpr int32_t service_list_descriptor_tag = 0x41;

struct service_list_entry {
    int32_t service_id;
    int32_t service_type;
};
