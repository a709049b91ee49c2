// What every printer of the listing is told besides the catalogue: the services chosen, the
// spelling of channel ids, and the per-service form of the channel lists.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "channels/channel_style.h"
#include "channels/service_type.h"

struct channels_print_options {
    service_type_set types = service_type_set_broadcast();
    channel_style style = channel_style::recpt1;
    bool per_service = false; // the channel lists: one entry per service, not per channel
    // The JSON listing: an object whose members are written behind the listing's own (a
    // command's additions, such as the scan's relays), or nullptr for none.
    const nlohmann::ordered_json* json_members = nullptr;
};
