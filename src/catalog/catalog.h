// The channel catalogue: every network, transport stream and service the recordings carry, with
// an account of what they did not carry.
#pragma once

#include <vector>

#include "catalog/catalog_missing.h"
#include "catalog/catalog_network.h"
#include "catalog/catalog_recording.h"
#include "catalog/catalog_statistics.h"

struct catalog {
    // NIT actual networks first, then NIT other, then networks known from SDTs alone; each by
    // network_id.
    std::vector<catalog_network> networks;
    // Every section of the NIT actual, of every NIT other chosen, and of the SDT of every
    // transport stream they list was gathered, and no NIT other is owed (catalog_gatherer.h).
    bool complete = false;
    catalog_missing missing;
    catalog_statistics statistics; // over every recording
    std::vector<catalog_recording> recordings;
};
