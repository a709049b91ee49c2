// The transport streams of the network learnt from one NIT section, shared by both stages.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "satsi/ts_entry.h"

inline constexpr int32_t ts_table_capacity = 48;

struct ts_table {
    std::array<ts_entry, ts_table_capacity> entries;
    int32_t count;         // entries held, in the order of the NIT's loop
    int32_t pending_count; // entries held whose done is still pending
};

// Empties the table: no entry, every done flag pending.
void ts_table_init(ts_table& table);

// Appends a transport stream; false, with nothing added, when 48 are held.
bool ts_table_add(ts_table& table, int32_t original_network_id, int32_t transport_stream_id,
                  int32_t frequency);

// The lowest index of a pending entry with these ids, or count when there is none.
int32_t ts_table_find_pending(const ts_table& table, int32_t original_network_id,
                              int32_t transport_stream_id);

// Marks the entry at index (below count) done.
void ts_table_mark_done(ts_table& table, int32_t index);

// True when the table holds entries and none of them is pending; inline, as the service stage
// asks it for every packet.
inline bool ts_table_all_done(const ts_table& table) {
    return table.count > 0 && table.pending_count == 0;
}
