// A TS information descriptor as the catalogue keeps it: its name converted.
#pragma once

#include <cstdint>
#include <vector>

#include "catalog/catalog_text.h"
#include "si/ts_information.h"

struct catalog_ts_information {
    int32_t remote_control_key_id;
    catalog_text ts_name;
    std::vector<ts_information_transmission_type> transmission_types;
};
