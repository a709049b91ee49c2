// One transport stream of the catalogue: its NIT transport stream loop entry with the decoded
// delivery and TS information descriptors, derived tuning values, and its SDT's services.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalog/catalog_service.h"
#include "catalog/catalog_sub_table.h"
#include "catalog/catalog_ts_information.h"
#include "catalog/network_kind.h"
#include "si/cable_delivery_system.h"
#include "si/satellite_delivery_system.h"
#include "si/service_list_entry.h"
#include "si/terrestrial_delivery_system.h"

struct catalog_transport_stream {
    int32_t original_network_id;
    int32_t transport_stream_id;
    bool in_nit = false; // listed in the transport stream loop of a NIT
    network_kind kind = network_kind::unknown;
    // The first descriptor of each kind in the NIT entry.
    std::optional<satellite_delivery_system> satellite_delivery_system_descriptor;
    std::optional<cable_delivery_system> cable_delivery_system_descriptor;
    std::optional<terrestrial_delivery_system> terrestrial_delivery_system_descriptor;
    std::optional<catalog_ts_information> ts_information_descriptor;
    // Every entry of the NIT entry's service list descriptors, as broadcast.
    std::vector<service_list_entry> service_list;
    // The services of the partial reception descriptor (tag 0xFB): a terrestrial stream's
    // one-segment services.
    std::vector<int32_t> partial_reception_service_ids;
    // Derived values; empty or -1 when the entry does not give them.
    std::string channel_id; // as Japanese tuner software names it: BS01_0, CS2, 27
    // BS: the relative TS number that tuners count in the TMCC, 0, 1, 2 ... without gaps: the
    // stream's rank on its transponder (bits 8 to 4 of transport_stream_id) among the streams its
    // NIT lists, by bits 2 to 0; ARIB TR-B15 lets these bits keep the number of a slot that was
    // vacated below.
    int32_t relative_ts_number = -1;
    int32_t transport_stream_id_low_bits = -1; // BS: bits 2 to 0 of transport_stream_id
    int64_t frequency_khz = -1;                // the delivery descriptor's (first) frequency
    int64_t intermediate_frequency_khz = -1;   // satellite: behind a 10.678 GHz converter
    int32_t physical_channel = -1;             // terrestrial: the UHF channel 13 to 62
    catalog_sub_table sdt;                     // table_id 0x42 or 0x46; -1 when no SDT section
    std::vector<catalog_service> services;     // by service_id
};
