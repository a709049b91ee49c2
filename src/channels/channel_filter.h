// The filters of satsi-channels over the catalogue model: service types, free services only and
// chosen networks, applied once before any printer so that every format lists the same.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "catalog/catalog.h"
#include "channels/list_options.h"
#include "channels/service_type.h"

// The data service type (ARIB STD-B10): a channel that carries nothing else is no channel to
// watch or hear.
inline constexpr int32_t channel_filter_data_service_type = 0xC0;

struct channel_filter {
    // The service types kept; none for every service, those of unknown type included.
    std::optional<service_type_set> types;
    bool free_only = false;           // only services whose SDT entry has free_CA_mode 0
    std::vector<int32_t> network_ids; // the networks kept; empty for every network
    bool per_channel = false;         // the format lists one entry per transport stream
};

// The filter that options ask for: --types (for the channels format its television and radio
// default too), --free-only and --network, for the format options name.
channel_filter channel_filter_of(const list_options& options);

// The catalogue with only what filter keeps. A transport stream whose services the filter all
// removed is left out, and so is a network whose transport streams are all left out; one that
// was empty to begin with stays, as it tells what the recording lacks. In a per-channel format
// a transport stream stays only with a service kept, under free_only one that is not a data
// service. Completeness, what is missing, the statistics and the recordings stay as they are:
// they are about the recordings, not the listing.
catalog channels_filter(catalog listed, const channel_filter& filter);
