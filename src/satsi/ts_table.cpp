/*
 * Keeps the transport streams in a fixed array and counts the pending ones as they come and go, so
 * that asking whether all are done needs no walk. ts_table_init must run before the first
 * ts_table_add, which relies on the done flags it sets.
 */
#include "satsi/ts_table.h"

void ts_table_init(ts_table& table) {
    table.count = 0;
    table.pending_count = 0;
    for (ts_entry& entry : table.entries) {
        entry = ts_entry{0, 0, 0, ts_entry_pending};
    }
}

bool ts_table_add(ts_table& table, int32_t original_network_id, int32_t transport_stream_id,
                  int32_t frequency) {
    if (table.count >= ts_table_capacity) {
        return false;
    }
    // done is not written here: slots from count on still hold the pending value of ts_table_init.
    ts_entry& entry = table.entries[static_cast<size_t>(table.count)];
    entry.transport_stream_id = transport_stream_id;
    entry.original_network_id = original_network_id;
    entry.frequency = frequency;
    ++table.count;
    ++table.pending_count;
    return true;
}

int32_t ts_table_find_pending(const ts_table& table, int32_t original_network_id,
                              int32_t transport_stream_id) {
    for (int32_t index = 0; index < table.count; ++index) {
        const ts_entry& entry = table.entries[static_cast<size_t>(index)];
        if (entry.original_network_id == original_network_id &&
            entry.transport_stream_id == transport_stream_id && entry.done < 0) {
            return index;
        }
    }
    return table.count;
}

void ts_table_mark_done(ts_table& table, int32_t index) {
    // Also ignores count, which ts_table_find_pending returns when nothing matches.
    if (index < 0 || index >= table.count) {
        return;
    }
    ts_entry& entry = table.entries[static_cast<size_t>(index)];
    // Marking an entry twice lowers pending_count only once.
    if (entry.done < 0) {
        --table.pending_count;
    }
    entry.done = ts_entry_done;
}
