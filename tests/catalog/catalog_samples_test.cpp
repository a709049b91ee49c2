// The catalogue of real terrestrial and cable recordings: their delivery and TS information
// descriptors, derived channels, and names checked against libaribb24.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "arib_oracles.h"
#include "catalog/catalog_build.h"
#include "catalog_fixture.h"
#include "utf8_folding.h"

using namespace catalog_fixture;

namespace {

// The catalogue of the samples, each fed as one recording into the same gatherer.
catalog catalog_of(std::initializer_list<const char*> names) {
    auto gatherer = gatherer_with();
    for (const char* name : names) {
        feed(*gatherer, sample(name), name);
    }
    return catalog_build(*gatherer);
}

// Checks that the name holds the bytes it was broadcast in and that libaribb24 reads them as the
// catalogue's text (full-width forms of ASCII folded, as libaribb24 ignores the character size).
void expect_converted(const catalog_text& name, const std::string& expected) {
    aribb24_oracle oracle;
    EXPECT_EQ(name.text, expected);
    EXPECT_EQ(name.replaced, 0);
    const std::optional<std::string> theirs = oracle.utf8_of(name.bytes);
    ASSERT_TRUE(theirs.has_value()) << expected;
    EXPECT_EQ(fold_ascii_forms(name.text), fold_ascii_forms(*theirs));
}

} // namespace

TEST(catalog_samples, terrestrial_recording_with_its_delivery_and_ts_information) {
    const catalog built = catalog_of({"isdbt-nit-sdt-six-services.ts"});
    EXPECT_TRUE(built.complete);
    ASSERT_EQ(built.networks.size(), 1u);
    const catalog_network& network = built.networks[0];
    EXPECT_EQ(network.network_id, 0x7E87);
    EXPECT_EQ(network.kind, network_kind::terrestrial);
    ASSERT_TRUE(network.network_name.has_value());
    expect_converted(*network.network_name, "東京７");
    ASSERT_EQ(network.transport_streams.size(), 1u);
    const catalog_transport_stream& stream = network.transport_streams[0];
    ASSERT_TRUE(stream.terrestrial_delivery_system_descriptor.has_value());
    const terrestrial_delivery_system& delivery = *stream.terrestrial_delivery_system_descriptor;
    EXPECT_EQ(delivery.area_code, 0xAAC);
    EXPECT_EQ(delivery.guard_interval, 2);    // 1/8
    EXPECT_EQ(delivery.transmission_mode, 2); // mode 3
    ASSERT_EQ(delivery.frequencies.size(), 11u);
    EXPECT_EQ(delivery.frequencies[0], 3606); // 515 1/7 MHz
    EXPECT_EQ(stream.physical_channel, 20);
    EXPECT_EQ(stream.channel_id, "20");
    EXPECT_EQ(stream.frequency_khz, 515143);
    EXPECT_EQ(stream.intermediate_frequency_khz, -1);
    ASSERT_TRUE(stream.ts_information_descriptor.has_value());
    const catalog_ts_information& information = *stream.ts_information_descriptor;
    EXPECT_EQ(information.remote_control_key_id, 9);
    expect_converted(information.ts_name, "ＴＯＫＹＯ　ＭＸ");
    ASSERT_EQ(information.transmission_types.size(), 2u);
    EXPECT_EQ(information.transmission_types[0].transmission_type_info, 0x0F);
    EXPECT_EQ(information.transmission_types[0].service_ids,
              (std::vector<int32_t>{23608, 23609, 23610, 23615}));
    EXPECT_EQ(information.transmission_types[1].service_ids, (std::vector<int32_t>{23992, 23993}));
    EXPECT_EQ(stream.partial_reception_service_ids, (std::vector<int32_t>{23992, 23993}));
    EXPECT_EQ(service_ids(stream),
              (std::vector<int32_t>{23608, 23609, 23610, 23615, 23992, 23993}));
    const catalog_service& one_seg = stream.services[4];
    EXPECT_TRUE(one_seg.in_sdt && one_seg.in_service_list);
    EXPECT_EQ(one_seg.service_type, 0xC0);
    ASSERT_TRUE(one_seg.service_descriptor.has_value());
    expect_converted(one_seg.service_descriptor->service_name, "ＭＸワンセグ１");
    EXPECT_TRUE(one_seg.service_descriptor->service_provider_name.bytes.empty());
}

TEST(catalog_samples, cable_recording_with_services_without_a_service_descriptor) {
    const catalog built = catalog_of({"cable-nit-sdt-no-service-descriptor.ts"});
    EXPECT_TRUE(built.complete);
    ASSERT_EQ(built.networks.size(), 1u);
    EXPECT_EQ(built.networks[0].kind, network_kind::cable);
    const catalog_transport_stream* stream = find_stream(built, 3, 4363);
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(stream->cable_delivery_system_descriptor.has_value());
    const cable_delivery_system& delivery = *stream->cable_delivery_system_descriptor;
    EXPECT_EQ(delivery.frequency, 3750000); // 375 MHz
    EXPECT_EQ(delivery.frame_type, 15);     // the four bits as the sample sets them
    EXPECT_EQ(delivery.FEC_outer, 2);       // RS(204/188)
    EXPECT_EQ(delivery.modulation, 3);      // 64-QAM
    EXPECT_EQ(delivery.symbol_rate, 52740); // 5.274 Msymbol/s
    EXPECT_EQ(delivery.FEC_inner, 15);      // no convolutional coding
    EXPECT_EQ(stream->frequency_khz, 375000);
    EXPECT_EQ(stream->channel_id, "");
    // Two services are listed in the NIT as well, which gives them a type; two are not.
    EXPECT_EQ(service_ids(*stream), (std::vector<int32_t>{16586, 17367, 28874, 29655}));
    EXPECT_EQ(stream->services[0].service_type, 0x81);
    EXPECT_EQ(stream->services[1].service_type, 0x01);
    EXPECT_EQ(stream->services[2].service_type, -1);
    for (const catalog_service& service : stream->services) {
        EXPECT_TRUE(service.in_sdt);
        EXPECT_FALSE(service.service_descriptor.has_value());
    }
}

// One terrestrial recording per physical channel, merged into one catalogue: complete while
// every recording carried its SDT, and the one without it is reported.
TEST(catalog_samples, terrestrial_recordings_merge_into_one_catalogue) {
    const catalog both =
        catalog_of({"isdbt-nit-sdt-six-services.ts", "isdbt-nit-sdt-three-services.ts"});
    EXPECT_TRUE(both.complete);
    ASSERT_EQ(both.networks.size(), 2u);
    EXPECT_EQ(both.networks[0].network_id, 0x7E87);
    EXPECT_EQ(both.networks[1].network_id, 0x7ED0);
    EXPECT_EQ(both.networks[1].transport_streams[0].physical_channel, 14);
    ASSERT_EQ(both.recordings.size(), 2u);
    EXPECT_EQ(both.recordings[1].name, "isdbt-nit-sdt-three-services.ts");
    EXPECT_TRUE(both.recordings[0].complete && both.recordings[1].complete);
    EXPECT_EQ(both.statistics.sections_taken, 4);

    const catalog three = catalog_of(
        {"isdbt-nit-sdt-six-services.ts", "isdbt-nit-1.ts", "isdbt-nit-sdt-three-services.ts"});
    EXPECT_FALSE(three.complete);
    EXPECT_FALSE(three.recordings[1].complete);
    ASSERT_EQ(three.missing.sdts.size(), 1u);
    EXPECT_EQ(three.missing.sdts[0].transport_stream_id, 0x7ED4);
    const catalog_transport_stream* unseen = find_stream(three, 0x7ED4, 0x7ED4);
    ASSERT_NE(unseen, nullptr);
    EXPECT_EQ(unseen->physical_channel, 13);
    EXPECT_EQ(unseen->sdt.table_id, -1);
    EXPECT_EQ(service_ids(*unseen), (std::vector<int32_t>{18464, 18465, 18466, 18848}));
}

TEST(catalog_samples, bs_nit_without_sdt_lists_every_transport_stream) {
    const catalog built = catalog_of({"bs-nit-26ts.ts"});
    EXPECT_FALSE(built.complete);
    ASSERT_EQ(built.networks.size(), 1u);
    const catalog_network& network = built.networks[0];
    EXPECT_EQ(network.kind, network_kind::bs);
    ASSERT_TRUE(network.network_name.has_value());
    expect_converted(*network.network_name, "BS Digital");
    EXPECT_EQ(network.transport_streams.size(), 26u);
    EXPECT_EQ(built.missing.sdts.size(), 26u);
    const catalog_transport_stream* first = find_stream(built, 4, 0x4010);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->channel_id, "BS01_0");
    EXPECT_EQ(first->frequency_khz, 11727480);
    EXPECT_EQ(first->intermediate_frequency_khz, 1049480);
    EXPECT_EQ(first->services.size(), 7u);
}

// Tuners count a transponder's streams 0, 1, 2 ... without gaps; in the real capture four streams
// keep bits 2 to 0 of a slot vacated below them, and their channel ids follow the tuners' count.
TEST(catalog_samples, bs_channel_ids_count_the_slots_as_tuners_do) {
    const catalog built = catalog_of({"bs-nit-26ts.ts"});
    const std::map<int32_t, std::string> moved = {
        {16625, "BS15_0"}, {16626, "BS15_1"}, {18097, "BS11_0"}, {18098, "BS11_1"}};
    ASSERT_EQ(built.networks.size(), 1u);
    ASSERT_EQ(built.networks[0].transport_streams.size(), 26u);
    for (const catalog_transport_stream& stream : built.networks[0].transport_streams) {
        const int32_t tsid = stream.transport_stream_id;
        EXPECT_EQ(stream.transport_stream_id_low_bits, tsid & 7) << tsid;
        const auto found = moved.find(tsid);
        if (found != moved.end()) {
            EXPECT_EQ(stream.channel_id, found->second) << tsid;
            EXPECT_EQ(stream.relative_ts_number, (tsid & 7) - 1) << tsid;
            continue;
        }
        char unchanged[16];
        std::snprintf(unchanged, sizeof unchanged, "BS%02d_%d", tsid >> 4 & 0x1F, tsid & 7);
        EXPECT_EQ(stream.channel_id, unchanged) << tsid;
        EXPECT_EQ(stream.relative_ts_number, tsid & 7) << tsid;
    }
}

// Terrestrial and cable networks broadcast no NIT other that a recording should wait for: asked
// for the other networks, each real recording completes as it does without, in the same packet.
TEST(catalog_samples, other_networks_asked_for_keep_terrestrial_and_cable_recordings_complete) {
    for (const char* name : {"isdbt-nit-sdt-six-services.ts", "isdbt-nit-sdt-three-services.ts",
                             "cable-nit-sdt-no-service-descriptor.ts"}) {
        auto without = gatherer_with();
        auto with = gatherer_with({.nit_other = true});
        const fed alone = feed(*without, sample(name), name);
        const fed all = feed(*with, sample(name), name);
        EXPECT_TRUE(all.complete) << name;
        EXPECT_EQ(all.packets, alone.packets) << name;
        EXPECT_EQ(catalog_build(*with).complete, catalog_build(*without).complete) << name;
    }
}
