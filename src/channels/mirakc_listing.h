// The channels of mirakc's config.yml: a mapping whose one key "channels" holds an entry per
// physical channel, with only the keys mirakc's channel entry knows, so that it can be pasted
// into a config or merged with one (yq).
#pragma once

#include <cstdio>

#include "catalog/catalog.h"
#include "channels/channels_print_options.h"

// Writes "channels:" and an entry for every channel whose transport stream has a channel id, a
// tuner type and a chosen service; in the per-service form each entry's services name the
// chosen ones, else the list is empty (every service mirakc finds). True when it wrote an entry.
bool mirakc_listing_print(const catalog& listed, const channels_print_options& options, FILE* out);
