/*
 * Exercises the table through its own calls: init first, then adds, then searches by id pair, with
 * marks that take entries out of later searches. A search without a pending match returns the
 * table's count, the index just past the last entry, so the expected miss is 0, 48 or 7 depending
 * on how many entries were added.
 */
#include "satsi/ts_table.h"

#include <gtest/gtest.h>

namespace {

// A table filled with count entries whose ids and frequency follow their index.
ts_table table_with(int32_t count) {
    ts_table table;
    ts_table_init(table);
    for (int32_t index = 0; index < count; ++index) {
        EXPECT_TRUE(ts_table_add(table, 4, 0x4000 + index, 1000 + index));
    }
    return table;
}

} // namespace

TEST(ts_table, starts_empty_and_never_all_done) {
    ts_table table;
    ts_table_init(table);
    EXPECT_EQ(table.count, 0);
    EXPECT_FALSE(ts_table_all_done(table));
    EXPECT_EQ(ts_table_find_pending(table, 4, 0x4010), 0);
    // Walks the whole array, unused slots included, since count is still 0 here.
    for (const ts_entry& entry : table.entries) {
        EXPECT_EQ(entry.done, ts_entry_pending);
    }
}

TEST(ts_table, holds_48_and_refuses_each_further_one) {
    ts_table table = table_with(48);
    EXPECT_EQ(table.count, 48);
    EXPECT_FALSE(ts_table_add(table, 5, 0x7777, 2000));
    EXPECT_FALSE(ts_table_add(table, 5, 0x7778, 2001));
    EXPECT_EQ(table.count, 48);
    EXPECT_EQ(table.entries[0].transport_stream_id, 0x4000);
    EXPECT_EQ(table.entries[0].frequency, 1000);
    EXPECT_EQ(table.entries[47].transport_stream_id, 0x4000 + 47);
    EXPECT_EQ(ts_table_find_pending(table, 5, 0x7777), 48);
}

TEST(ts_table, takes_duplicate_ids_one_per_search_in_table_order) {
    ts_table table = table_with(7);
    // Both slots get the same ids but different frequencies; marking index 2 done is what lets the
    // next search reach index 5.
    table.entries[2] = ts_entry{9, 0x4321, 1, ts_entry_pending};
    table.entries[5] = ts_entry{9, 0x4321, 2, ts_entry_pending};
    EXPECT_EQ(ts_table_find_pending(table, 9, 0x4321), 2);
    ts_table_mark_done(table, 2);
    EXPECT_EQ(ts_table_find_pending(table, 9, 0x4321), 5);
    ts_table_mark_done(table, 5);
    EXPECT_EQ(ts_table_find_pending(table, 9, 0x4321), 7);
    // The ids are matched as a pair, each in its own place.
    EXPECT_EQ(ts_table_find_pending(table, 0x4001, 4), 7);
}

TEST(ts_table, is_all_done_once_the_last_pending_entry_is_marked) {
    // Marking out of order leaves index 1 pending behind a finished last entry, so a check of the
    // last entry alone would answer too early.
    ts_table table = table_with(3);
    ts_table_mark_done(table, 0);
    ts_table_mark_done(table, 2);
    ts_table_mark_done(table, 2); // marking twice leaves it done
    EXPECT_EQ(table.entries[2].done, ts_entry_done);
    EXPECT_FALSE(ts_table_all_done(table));
    ts_table_mark_done(table, 1);
    EXPECT_TRUE(ts_table_all_done(table));
}
