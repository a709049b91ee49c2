// What names a sub-table among those gathered: its table_id, table_id_extension and, for an SDT,
// original_network_id (ISO/IEC 13818-1, 2.4.4; ARIB STD-B10 lets two networks reuse an SDT's
// transport_stream_id).
#pragma once

#include <compare>
#include <cstdint>

struct sub_table_key {
    int32_t table_id;
    int32_t original_network_id; // of an SDT; -1 for a NIT
    int32_t table_id_extension;  // network_id of a NIT, transport_stream_id of an SDT

    // By table_id first, so that the NITs (0x40, 0x41) come before the SDTs (0x42, 0x46).
    friend auto operator<=>(const sub_table_key&, const sub_table_key&) = default;
};

// The key of the NIT sub-table (actual or other, by table_id) of network_id.
constexpr sub_table_key sub_table_key_of_nit(int32_t table_id, int32_t network_id) {
    return {table_id, -1, network_id};
}

// The key of the SDT sub-table (actual or other, by table_id) of a transport stream.
constexpr sub_table_key sub_table_key_of_sdt(int32_t table_id, int32_t original_network_id,
                                             int32_t transport_stream_id) {
    return {table_id, original_network_id, transport_stream_id};
}
