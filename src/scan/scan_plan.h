// The channels a scan tunes: the terrestrial ones asked for, and per satellite network the
// channels tried one after the other until one gives its NIT.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/catalog_values.h"
#include "catalog/network_kind.h"
#include "scan/scan_options.h"

// One satellite network and the channels that may carry it, the likeliest first.
struct satellite_network_plan {
    const char* name;   // "BS", "CS network 6"
    int32_t network_id; // as its NIT says
    scan_tuner_type type;
    std::vector<std::string> candidates; // channel ids as satsi-channels writes them
    // The most channels the search tunes for the network: every channel id of its band plan
    // once, whatever its NIT lists.
    size_t tuning_limit;
};

// The transponders of the band plans: BS 1 to 23 odd, each with relative TS numbers 0 to 7 (the
// most a tuner selects in the TMCC), and the 110 degrees CS transponders 2 to 24 even; the UHF
// channels are the catalogue's (uhf_first_channel to uhf_last_channel).
inline constexpr int32_t bs_first_transponder = 1;
inline constexpr int32_t bs_last_transponder = 23;
inline constexpr int32_t bs_slots = 8;
inline constexpr int32_t cs_first_transponder = 2;
inline constexpr int32_t cs_last_transponder = 24;

// True when channel_id ("BS15_0", "CS2", "27" as satsi-channels writes them) lies in the band
// plan of type: a channel a tuner of that type can be asked for.
bool scan_channel_in_plan(const std::string& channel_id, scan_tuner_type type);

// The BS or CS transponder whose centre frequency lies within half a transponder spacing of
// frequency (units of 10 kHz, as the satellite delivery system descriptor gives it); -1 for none.
int32_t satellite_transponder(scan_tuner_type type, int32_t frequency);

// The centre frequency of BS or CS transponder number transponder (odd for BS, even for CS) in
// units of 10 kHz, as the satellite delivery system descriptor gives it.
int32_t satellite_transponder_centre(scan_tuner_type type, int32_t transponder);

// The satellite networks: BS (network 4) and the two 110 degrees CS networks (6 and 7).
std::vector<satellite_network_plan> satellite_network_plans();

// The channel id written for the tuner command in style: "27" / "T27", "CS2" / "CS02"; BS ids
// are the same in both.
std::string scan_channel_id_styled(const std::string& channel_id, scan_tuner_type type,
                                   channel_style style);

// The tuner type's name, as {type} and tuner servers spell it.
const char* scan_tuner_type_name(scan_tuner_type type);

// The command for channel: arguments with every {channel} and {type} replaced.
std::vector<std::string> tuner_command_expand(const std::vector<std::string>& arguments,
                                              const std::string& channel, scan_tuner_type type);
