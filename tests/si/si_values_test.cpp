#include "si/si_values.h"

#include <gtest/gtest.h>

TEST(bcd_value, reads_digits_most_significant_first) {
    struct case_t {
        uint32_t field;
        int32_t digit_count;
        int32_t value;
    };
    const case_t cases[] = {
        {0x01172748, 8, 1172748},
        {0x1100, 4, 1100},
        {0x0288600, 7, 288600},
        {0x99999999, 8, 99999999},
        {0x0117274A, 8, 1172750}, // a digit above 9 enters with its value
        {0x0A, 2, 10},            // 0 and 10 read like 1 and 0
        {0x10, 2, 10},
        {0xFFFFFFFF, 8, 166666665},
        {0xABCD1234, 4, 1234},    // only the low digits count
        {0x98765432, 7, 8765432}, // an odd count stops inside a byte, as the symbol rate's does
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(bcd_value(c.field, c.digit_count), c.value) << std::hex << c.field;
    }
}

TEST(tuning_values, derive_from_transport_stream_id_and_frequency) {
    EXPECT_EQ(transponder_number(0x4010), 1);
    EXPECT_EQ(relative_stream_number(0x4010), 0);
    EXPECT_EQ(transponder_number(0x40F2), 15);
    EXPECT_EQ(relative_stream_number(0x40F2), 2);
    EXPECT_EQ(transponder_number(0xFFFF), 31); // bits 8 to 4 only
    EXPECT_EQ(relative_stream_number(0xFFFF), 7);
    EXPECT_EQ(frequency_khz(1172748), 11727480);
    EXPECT_EQ(intermediate_frequency_khz(1172748), 1049480);
    EXPECT_EQ(intermediate_frequency_khz(1067800), 0);
    // A transport stream without a satellite delivery system descriptor keeps -1.
    EXPECT_EQ(frequency_khz(-1), -10);
    EXPECT_EQ(intermediate_frequency_khz(-1), -10678010);
}
