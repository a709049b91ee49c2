// One input recording that added its tables to the catalogue, and what reading it took.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/catalog_statistics.h"

struct catalog_recording {
    std::string name;         // as the command was given it
    int32_t packet_size = -1; // 188, 192 or 204: set by whoever reads the packets
    uint64_t packets = 0;     // set by whoever reads the packets
    uint64_t bytes = 0;       // set by whoever reads the packets
    bool complete = false;    // the scan stopped in the packet that completed its tables
    catalog_statistics statistics;
};
