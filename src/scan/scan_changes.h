// What changed between the channel list a folder held and the one a scan found: channels added
// and gone, services that moved to another channel id (a transponder reorganisation) and
// services renamed. The earlier list is read back from the folder's JSON listing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalog/catalog.h"
#include "channels/channel_style.h"

// A service of a list where a tuner finds it: the channel id its transport stream is on.
struct listed_service {
    std::string channel_id;
    std::string name; // the service descriptor's service_name, empty without one
};

// The channels and services of one list; a service by original_network_id and service_id,
// which a reorganisation of the transponders keeps.
struct listed_channels {
    std::set<std::string> channel_ids;
    std::map<std::pair<int32_t, int32_t>, listed_service> services;
};

// A service of both lists whose channel id or name differs.
struct scan_service_change {
    int32_t original_network_id;
    int32_t service_id;
    listed_service before;
    listed_service after;
};

struct scan_changes {
    std::vector<std::string> channels_added; // in the order of the channel ids
    std::vector<std::string> channels_gone;
    std::vector<scan_service_change> services_moved;   // to another channel id
    std::vector<scan_service_change> services_renamed; // on the same channel id or not
};

// The channels and services of a catalogue, channel ids spelled in style.
listed_channels listed_channels_of(const catalog& listed, channel_style style);

// The channels and services of a JSON listing's text, or none when it is not one.
std::optional<listed_channels> listed_channels_read(std::string_view json_text);

// What changed from before to after.
scan_changes scan_changes_between(const listed_channels& before, const listed_channels& after);

// True when nothing changed.
bool scan_changes_none(const scan_changes& changes);

// The changes as the JSON listing's "changes" member holds them.
nlohmann::ordered_json scan_changes_json(const scan_changes& changes);

// Writes a line per change to err, or one that says there is none.
void scan_changes_report(const scan_changes& changes, FILE* err);
