/*
 * Checks, mostly through tables of inputs and expected results, how broadcast ids and frequencies
 * turn into a network kind, a satellite channel id, a UHF channel number and kHz. The loops use
 * non-fatal expectations, so one bad row does not hide the next. The tests share no state and may
 * run in any order.
 */
#include "catalog/catalog_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "catalog/catalog.h"
#include "si/si_values.h"

namespace {

TEST(catalog_values, network_kind_from_network_id_before_delivery_descriptor) {
    struct row {
        int32_t network_id;
        delivery_presence delivery;
        network_kind kind;
    };
    // Ids 4, 6 and 7 settle the kind alone, so 4 stays bs even beside a terrestrial descriptor;
    // the other ids depend on the delivery, and 5 without one is unknown.
    const row rows[] = {
        {4, {}, network_kind::bs},
        {4, {.terrestrial = true}, network_kind::bs},
        {6, {}, network_kind::cs_110},
        {7, {.satellite = true}, network_kind::cs_110},
        {1, {.satellite = true}, network_kind::other_satellite},
        {0x7FE0, {.terrestrial = true}, network_kind::terrestrial},
        {0xFFFE, {.cable = true}, network_kind::cable},
        {5, {}, network_kind::unknown},
    };
    for (const row& r : rows) {
        EXPECT_EQ(network_kind_of(r.network_id, r.delivery), r.kind) << r.network_id;
    }
}

TEST(catalog_values, satellite_channel_ids) {
    struct row {
        network_kind kind;
        int32_t transport_stream_id;
        std::string channel_id;
    };
    // Bits 4 to 8 give the number and, for BS, the low three bits the suffix: 0x4632 has 3 and 2,
    // hence BS03_2. Other kinds yield an empty id, even for 0x4010.
    const row rows[] = {
        {network_kind::bs, 0x4010, "BS01_0"},        {network_kind::bs, 0x4011, "BS01_1"},
        {network_kind::bs, 0x4632, "BS03_2"},        {network_kind::bs, 0x47F7, "BS31_7"},
        {network_kind::cs_110, 0x6020, "CS2"},       {network_kind::cs_110, 0x7140, "CS20"},
        {network_kind::other_satellite, 0x4010, ""}, {network_kind::terrestrial, 0x7FE0, ""},
    };
    for (const row& r : rows) {
        EXPECT_EQ(satellite_channel_id(r.kind, r.transport_stream_id,
                                       relative_stream_number(r.transport_stream_id)),
                  r.channel_id)
            << r.transport_stream_id;
    }
}

TEST(catalog_values, uhf_channels_and_terrestrial_frequencies) {
    struct row {
        int32_t frequency; // units of 1/7 MHz
        int32_t channel;
        int64_t khz;
    };
    // A channel spans 42 units (6 MHz), from 21 below its centre to 20 above.
    const row rows[] = {
        {3312, 13, 473143},           // 473 1/7 MHz, the lowest centre
        {3312 + 14 * 42, 27, 557143}, // 557 1/7 MHz
        {3312 + 49 * 42, 62, 767143}, // the highest centre
        {3312 - 21, 13, 470143},      // half a raster below channel 13's centre
        {3312 - 22, -1, 470000},      // below the band
        {3312 + 49 * 42 + 20, 62, 770000},
        {3312 + 49 * 42 + 21, -1, 770143}, // above the band
        {0, -1, 0},
    };
    for (const row& r : rows) {
        EXPECT_EQ(uhf_channel(r.frequency), r.channel) << r.frequency;
        // The conversion holds outside the band too, and rounds to nearest: 3312 / 7 MHz is
        // 473142.857 kHz, so truncating would fail.
        EXPECT_EQ(terrestrial_frequency_khz(r.frequency), r.khz) << r.frequency;
    }
    // Every channel's centre, 3 1/7 MHz above its lower edge, is found as that channel.
    for (int32_t channel = uhf_first_channel; channel <= uhf_last_channel; ++channel) {
        const double centre_mhz = 470 + 6 * (channel - 13) + 3 + 1.0 / 7;
        EXPECT_EQ(terrestrial_frequency_khz(uhf_channel_centre(channel)),
                  std::llround(centre_mhz * 1000))
            << channel;
        EXPECT_EQ(uhf_channel(uhf_channel_centre(channel)), channel);
    }
}

TEST(catalog_values, model_records_start_empty) {
    const catalog empty{};
    EXPECT_FALSE(empty.complete);
    EXPECT_TRUE(empty.networks.empty());
    const catalog_sub_table none{};
    // Zero could not mean "none", being the PAT's table_id.
    EXPECT_EQ(none.table_id, -1);
}

} // namespace
