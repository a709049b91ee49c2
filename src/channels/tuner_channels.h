// The channels that tuner servers tune by type and channel id, gathered once for the channel
// lists of Mirakurun and mirakc.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "channels/channels_print_options.h"

// One physical channel: the transport stream a tuner reaches with type and channel, and the
// chosen services it carries.
struct tuner_channel {
    const char* type;    // "GR", "BS" or "CS"
    std::string channel; // the channel id in the chosen style
    std::string name;    // terrestrial: the TS name, else the network name; else the channel id
    std::vector<int32_t> service_ids; // chosen services, by service_id
    int32_t transport_stream_id;      // of the first stream on the channel
};

// A transport stream that a tuner server tunes: its network, its tuner type and channel id.
struct tuner_stream {
    const catalog_network* network;
    const catalog_transport_stream* ts;
    const char* type;    // "GR", "BS" or "CS"
    std::string channel; // the channel id in the chosen style
};

// The tuner type of a network kind: "GR" terrestrial, "BS", "CS" (110 degrees CS), or null for
// kinds a tuner server does not tune by channel id.
const char* tuner_type(network_kind kind);

// The name an entry of a configuration file carries: the service name, or for a service no SDT
// named the channel id and the service_id ("BS01_1 103"; the service_id alone without a
// channel id), so that every entry has one to show.
std::string service_entry_name(const std::string& channel, const catalog_service& service);

// True when the service's type is known and in types.
bool service_chosen(const catalog_service& service, const service_type_set& types);

// Every transport stream of the catalogue with a tuner type and a channel id, in order.
std::vector<tuner_stream> tuner_streams(const catalog& listed, channel_style style);

// Every channel with a tuner type, a channel id and at least one chosen service, in catalogue
// order; a channel that two transport streams share (the same type and id) is listed once, with
// the first stream's name and the services of both.
std::vector<tuner_channel> tuner_channels(const catalog& listed,
                                          const channels_print_options& options);
