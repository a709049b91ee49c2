// The channels listing: the YAML channel list that Linux tuner servers read, one entry per
// chosen service with its name, tuner type, channel id and service_id.
#pragma once

#include <cstdio>

#include "catalog/catalog.h"
#include "channels/service_type.h"

// The tuner type of a network kind: "GR" terrestrial, "BS", "CS" (110 degrees CS), or null for
// kinds a tuner server does not tune by channel id.
const char* channel_list_type(network_kind kind);

// Writes an entry for every service whose service_type is in types and whose transport stream
// has a channel id and a tuner type; a catalogue without one gives the empty list "[]".
void channel_list_print(const catalog& listed, const service_type_set& types, FILE* out);
