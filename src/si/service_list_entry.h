// One entry of a service list descriptor (tag 0x41, ARIB STD-B10 Part 2).
#pragma once

#include <cstdint>

struct service_list_entry {
    int32_t service_id;
    int32_t service_type;
};
