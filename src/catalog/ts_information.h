// The decoded fields of a TS information descriptor (tag 0xCD, ARIB STD-B10 Part 2).
#pragma once

#include <cstdint>
#include <vector>

#include "catalog/catalog_text.h"

// One transmission type of the descriptor and the services it carries.
struct ts_information_transmission_type {
    int32_t transmission_type_info;
    std::vector<int32_t> service_ids;
};

struct ts_information {
    int32_t remote_control_key_id;
    catalog_text ts_name;
    std::vector<ts_information_transmission_type> transmission_types;
};
