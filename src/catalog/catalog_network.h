// One network of the catalogue: its NIT (actual or other) and the transport streams it lists.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "catalog/catalog_sub_table.h"
#include "catalog/catalog_text.h"
#include "catalog/catalog_transport_stream.h"
#include "catalog/network_kind.h"

struct catalog_network {
    // The NIT's table_id_extension; for transport streams known from SDTs alone, no NIT, their
    // original_network_id.
    int32_t network_id;
    catalog_sub_table nit; // table_id 0x40 or 0x41; -1 when no NIT section was taken
    std::optional<catalog_text> network_name;
    network_kind kind = network_kind::unknown;
    std::vector<catalog_transport_stream> transport_streams; // by original_network_id, then id
};
