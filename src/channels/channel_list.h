// The Mirakurun channel list (channels.yml), the YAML list that Linux tuner servers read: by
// default one entry per physical channel with its name, tuner type and channel id; in the
// per-service form one entry per chosen service with its service_id.
#pragma once

#include <cstdio>

#include "catalog/catalog.h"
#include "channels/channels_print_options.h"

// Writes an entry for every channel (or chosen service) whose transport stream has a channel id
// and a tuner type; a catalogue without one gives the empty list "[]" and false.
bool channel_list_print(const catalog& listed, const channels_print_options& options, FILE* out);
