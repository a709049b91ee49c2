// The kind of broadcasting network, as a channel list sorts its transport streams.
#pragma once

#include <cstdint>

enum class network_kind {
    unknown,         // neither its network_id nor a delivery descriptor tells
    bs,              // network_id 4
    cs_110,          // 110 degrees East wide-band CS: network_id 6 and 7
    other_satellite, // a satellite delivery system descriptor under another network_id
    terrestrial,     // a terrestrial delivery system descriptor
    cable,           // a cable delivery system descriptor
};
