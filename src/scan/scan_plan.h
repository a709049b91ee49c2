// The channels a scan tunes: the terrestrial ones asked for, and per satellite network the
// channels tried one after the other until one gives its NIT.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/network_kind.h"
#include "scan/scan_options.h"

// One satellite network and the channels that may carry it, the likeliest first.
struct satellite_network_plan {
    const char* name;   // "BS", "CS network 6"
    int32_t network_id; // as its NIT says
    scan_tuner_type type;
    std::vector<std::string> candidates; // channel ids as satsi-channels writes them
};

// The satellite networks: BS (network 4) and the two 110 degrees CS networks (6 and 7).
std::vector<satellite_network_plan> satellite_network_plans();

// The network kind that a tuner of the type receives: terrestrial, BS or 110 degrees CS.
network_kind scan_tuner_network_kind(scan_tuner_type type);

// The channel id written for the tuner command in style: "27" / "T27", "CS2" / "CS02"; BS ids
// are the same in both.
std::string scan_channel_id_styled(const std::string& channel_id, scan_tuner_type type,
                                   channel_style style);

// The tuner type's name, as {type} and tuner servers spell it.
const char* scan_tuner_type_name(scan_tuner_type type);

// The command for channel: arguments with every {channel} and {type} replaced.
std::vector<std::string> tuner_command_expand(const std::vector<std::string>& arguments,
                                              const std::string& channel, scan_tuner_type type);
