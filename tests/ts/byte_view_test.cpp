#include "ts/byte_view.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

// Six bytes, and a view of the first four: the two behind it stand for the bytes that follow a
// section in its buffer, which no read through the view may return.
const std::array<uint8_t, 6> held = {0x12, 0x34, 0x56, 0x78, 0xAB, 0xCD};
const byte_view four{std::span<const uint8_t>(held).first(4)};

TEST(byte_view, tells_which_runs_lie_inside_it) {
    EXPECT_TRUE(byte_view_has(four, 0, 4));
    EXPECT_FALSE(byte_view_has(four, 1, 4));
    EXPECT_FALSE(byte_view_has(four, 4, -1));
}

TEST(byte_cursor, a_read_past_the_run_reads_nothing_and_every_later_read_fails) {
    byte_cursor cursor = byte_cursor_at(four, 1);
    EXPECT_EQ(byte_cursor_u16(cursor), 0x3456u);
    EXPECT_FALSE(cursor.error);
    EXPECT_EQ(byte_cursor_u16(cursor), 0u); // one byte left: none is taken
    EXPECT_TRUE(cursor.error);
    EXPECT_EQ(cursor.position, 3);
    EXPECT_EQ(byte_cursor_u8(cursor), 0u); // the error sticks, though this byte lies in the run
    EXPECT_TRUE(byte_cursor_bytes(cursor, 0).empty());
}

TEST(byte_cursor, a_window_is_cut_back_to_the_view) {
    struct case_t {
        int64_t start;
        int64_t length;
        std::vector<uint8_t> bytes; // all the window yields
    };
    const case_t cases[] = {
        {1, 2, {0x34, 0x56}}, {1, 200, {0x34, 0x56, 0x78}}, // a length past the view's end
        {0, 0, {}},           {4, 2, {}},                   // starts at the view's end
        {9, 2, {}},                                         // starts behind it
        {1, -3, {}},
    };
    for (const case_t& c : cases) {
        byte_cursor window = byte_cursor_window(four, c.start, c.length);
        std::vector<uint8_t> read;
        while (true) {
            const uint32_t byte = byte_cursor_u8(window);
            if (window.error) {
                break;
            }
            read.push_back(static_cast<uint8_t>(byte));
        }
        EXPECT_EQ(read, c.bytes) << c.start << "+" << c.length;
    }
}

TEST(byte_cursor, skipping_past_the_run_sets_the_error) {
    byte_cursor cursor = byte_cursor_window(four, 0, 3);
    byte_cursor_skip(cursor, 3);
    EXPECT_FALSE(cursor.error);
    byte_cursor_skip(cursor, 1);
    EXPECT_TRUE(cursor.error);
    byte_cursor taken = byte_cursor_at(four, 2);
    const std::span<const uint8_t> bytes = byte_cursor_bytes(taken, 2);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), (std::vector<uint8_t>{0x56, 0x78}));
}

TEST(byte_cursor, bit_fields_are_read_most_significant_first_across_bytes) {
    // 0x12 0x34 0x56 0x78: 0001 0010 0011 0100 0101 0110 0111 1000.
    byte_cursor cursor = byte_cursor_at(four, 0);
    EXPECT_EQ(byte_cursor_bits(cursor, 1), 0u);
    EXPECT_EQ(byte_cursor_bits(cursor, 2), 0u);
    EXPECT_EQ(byte_cursor_bits(cursor, 5), 0x12u);
    EXPECT_EQ(byte_cursor_bits(cursor, 12), 0x345u); // a field that crosses a byte
    EXPECT_EQ(byte_cursor_bits(cursor, 4), 0x6u);
    EXPECT_EQ(cursor.position, 3);
    EXPECT_EQ(byte_cursor_u8(cursor), 0x78u); // a whole byte again: byte reads go on
    EXPECT_FALSE(cursor.error);
    byte_cursor whole = byte_cursor_at(four, 0);
    EXPECT_EQ(byte_cursor_bits(whole, 32), 0x12345678u);
    byte_cursor offset = byte_cursor_at(four, 0);
    byte_cursor_bits(offset, 3);
    EXPECT_EQ(byte_cursor_bits(offset, 28), 0x091A2B3Cu); // bits 3 to 30 of 0x12345678
    EXPECT_FALSE(offset.error);
}

TEST(byte_cursor, a_bit_field_past_the_run_or_a_byte_read_inside_a_byte_fails) {
    struct case_t {
        const char* what;
        void (*read)(byte_cursor&);
    };
    const case_t cases[] = {
        {"33 bits", [](byte_cursor& c) { byte_cursor_bits(c, 33); }},
        {"0 bits", [](byte_cursor& c) { byte_cursor_bits(c, 0); }},
        {"a bit behind the run",
         [](byte_cursor& c) {
             byte_cursor_bits(c, 31);
             byte_cursor_bits(c, 2);
         }},
        {"a byte after 4 bits",
         [](byte_cursor& c) {
             byte_cursor_bits(c, 4);
             byte_cursor_u8(c);
         }},
    };
    for (const case_t& c : cases) {
        byte_cursor cursor = byte_cursor_at(four, 0);
        c.read(cursor);
        EXPECT_TRUE(cursor.error) << c.what;
        EXPECT_EQ(byte_cursor_bits(cursor, 1), 0u) << c.what; // and the error sticks
    }
    // The run is cut at the view: the two bytes behind it are never read.
    byte_cursor cursor = byte_cursor_at(four, 2);
    EXPECT_EQ(byte_cursor_bits(cursor, 16), 0x5678u);
    EXPECT_EQ(byte_cursor_bits(cursor, 1), 0u);
    EXPECT_TRUE(cursor.error);
}

TEST(byte_cursor, bcd_digits_read_most_significant_first) {
    struct case_t {
        std::vector<uint8_t> bytes;
        int32_t digit_count;
        int32_t value;
    };
    const case_t cases[] = {
        {{0x01, 0x17, 0x27, 0x48}, 8, 1172748},
        {{0x11, 0x00}, 4, 1100},
        {{0x02, 0x88, 0x60, 0x03}, 7, 288600}, // the symbol rate's 7 digits stop inside a byte
        {{0x99, 0x99, 0x99, 0x99}, 8, 99999999},
        {{0x01, 0x17, 0x27, 0x4A}, 8, 1172750}, // a digit above 9 enters with its value
        {{0x0A}, 2, 10},                        // 0 and 10 read like 1 and 0
        {{0x10}, 2, 10},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 8, 166666665},
    };
    for (const case_t& c : cases) {
        byte_cursor cursor = byte_cursor_at(byte_view{c.bytes}, 0);
        EXPECT_EQ(byte_cursor_bcd(cursor, c.digit_count), c.value) << c.value;
        EXPECT_FALSE(cursor.error) << c.value;
    }
    byte_cursor short_run = byte_cursor_at(four, 2);
    EXPECT_EQ(byte_cursor_bcd(short_run, 5), 0);
    EXPECT_TRUE(short_run.error);
}

} // namespace
