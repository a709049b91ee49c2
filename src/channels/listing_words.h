// The words and numbers that several listings share: names of network kinds, polarisations and
// frequencies as people and programs read them.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/network_kind.h"

// The kind as a program reads it: "bs", "cs_110", "other_satellite", "terrestrial", "cable",
// "unknown".
const char* network_kind_key(network_kind kind);

// The kind as a person reads it: "BS", "110° CS", "satellite", "terrestrial", "cable", "unknown".
const char* network_kind_words(network_kind kind);

// The polarisation field of a satellite delivery system descriptor in words ("right-hand
// circular"), or "" for a value it cannot hold.
const char* polarisation_words(int32_t polarisation);

// The modulation field of a cable delivery system descriptor in words ("64-QAM"), or "" for a
// value ETSI EN 300 468 does not assign.
const char* cable_modulation_words(int32_t modulation);

// "16400 (0x4010)": an identifier in decimal, then in the hexadecimal that tables print.
std::string id_words(int32_t id);

// frequency_khz in GHz for satellite kinds and in MHz for the others, without trailing zeros
// ("11.72748 GHz", "557.143 MHz"), or "" when it is below 0.
std::string frequency_words(network_kind kind, int64_t frequency_khz);
