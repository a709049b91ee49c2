#include "si/si_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "si/descriptors.h"

namespace {

// The frequency field's eight BCD digits as they read in hexadecimal, with the decimal point
// after digit point_after, as ARIB STD-B10 places it (GHz for satellite, MHz for cable).
double bcd_decimal(uint32_t field, int point_after) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08X", field);
    std::string text(digits);
    text.insert(static_cast<size_t>(point_after), ".");
    return std::strtod(text.c_str(), nullptr);
}

// A delivery descriptor body of 11 bytes whose frequency field is field, the rest zero.
std::vector<uint8_t> body_with_frequency(uint32_t field) {
    std::vector<uint8_t> body(11, 0);
    for (int index = 0; index < 4; ++index) {
        body[static_cast<size_t>(index)] = static_cast<uint8_t>(field >> (24 - 8 * index));
    }
    return body;
}

} // namespace

TEST(tuning_values, derive_from_transport_stream_id) {
    EXPECT_EQ(transponder_number(0x4010), 1);
    EXPECT_EQ(relative_stream_number(0x4010), 0);
    EXPECT_EQ(transponder_number(0x40F2), 15);
    EXPECT_EQ(relative_stream_number(0x40F2), 2);
    EXPECT_EQ(transponder_number(0xFFFF), 31); // bits 8 to 4 only
    EXPECT_EQ(relative_stream_number(0xFFFF), 7);
}

// Each frequency field decoded and converted to kHz against the field's digits read as a
// decimal number by strtod, the decimal point where the standard places it.
TEST(tuning_values, delivery_frequencies_in_khz_match_their_digits_read_as_decimals) {
    for (const uint32_t field : {0x01172748u, 0x01204600u, 0x01067800u, 0x00000000u, 0x99999999u,
                                 0x01000001u, 0x04050000u, 0x04050009u}) {
        SCOPED_TRACE(std::to_string(field));
        const std::optional<satellite_delivery_system> satellite =
            satellite_delivery_system_read(body_with_frequency(field));
        ASSERT_TRUE(satellite);
        const long long ghz_khz = std::llround(bcd_decimal(field, 3) * 1e6);
        EXPECT_EQ(satellite_frequency_khz(satellite->frequency), ghz_khz);
        EXPECT_EQ(satellite_intermediate_frequency_khz(satellite->frequency), ghz_khz - 10678000);
        const std::optional<cable_delivery_system> cable =
            cable_delivery_system_read(body_with_frequency(field));
        ASSERT_TRUE(cable);
        // Cable's unit is 100 Hz: the kHz are rounded down.
        EXPECT_EQ(cable_frequency_khz(cable->frequency),
                  static_cast<long long>(std::floor(bcd_decimal(field, 4) * 1e3 + 1e-6)));
        EXPECT_EQ(cable_frequency_hz(cable->frequency), std::llround(bcd_decimal(field, 4) * 1e6));
    }
    // A transport stream without a satellite delivery system descriptor keeps -1.
    EXPECT_EQ(satellite_frequency_khz(-1), -10);
    EXPECT_EQ(satellite_intermediate_frequency_khz(-1), -10678010);
}

TEST(tuning_values, terrestrial_frequencies_round_to_the_nearest_khz_and_hz) {
    // Units of 1/7 MHz: channel 13's centre 473 1/7 MHz, 27's 557 1/7 MHz, and the field's ends.
    for (const int32_t frequency : {3312, 3312 + 14 * 42, 3313, 3314, 3315, 0, 1, 3, 4, 0xFFFF}) {
        EXPECT_EQ(terrestrial_frequency_khz(frequency), std::llround(frequency * 1000.0 / 7.0))
            << frequency;
        EXPECT_EQ(terrestrial_frequency_hz(frequency), std::llround(frequency * 1e6 / 7.0))
            << frequency;
    }
}
