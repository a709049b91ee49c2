// One service of a transport stream: its SDT service loop entry and service descriptor, joined
// with the NIT's service list descriptor entry.
#pragma once

#include <cstdint>
#include <optional>

#include "catalog/catalog_text.h"

// The fields of a service descriptor (tag 0x48), names converted and as broadcast.
struct catalog_service_descriptor {
    int32_t service_type;
    catalog_text service_provider_name;
    catalog_text service_name;
};

struct catalog_service {
    int32_t service_id;
    bool in_sdt = false;          // listed in the service loop of an SDT section
    bool in_service_list = false; // listed in the NIT's service list descriptor
    // The service descriptor's service_type, else the service list's, else -1.
    int32_t service_type = -1;
    int32_t service_list_service_type = -1; // as the service list descriptor gives it, or -1
    // The SDT service loop fields; -1 when the service is not in an SDT.
    int32_t EIT_user_defined_flags = -1;
    int32_t EIT_schedule_flag = -1;
    int32_t EIT_present_following_flag = -1;
    int32_t running_status = -1;
    int32_t free_CA_mode = -1;
    std::optional<catalog_service_descriptor> service_descriptor; // the first one of the entry
};
