// The generated sample recordings read back through the packet source into the channel
// catalogue: the 110° CS network on its even transponders, the terrestrial stations on their UHF
// channels alone and merged, and the BS recording's copies in longer packets.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "catalog/catalog_build.h"
#include "catalog_fixture.h"

using namespace catalog_fixture;

namespace {

// The catalogue of the recordings, each read through a packet source into one gatherer as a
// recording that must complete its tables.
catalog catalogue_of(std::initializer_list<const char*> paths,
                     const catalog_options& options = {}) {
    auto gatherer = gatherer_with(options);
    for (const char* path : paths) {
        const sourced read = feed_file(*gatherer, path);
        EXPECT_TRUE(read.opened) << path;
        EXPECT_TRUE(read.complete) << path;
    }
    return catalog_build(*gatherer);
}

// Checks that every service is in both the SDT and the NIT's service list, with the same type
// in each, and has a service descriptor whose names converted without a replacement.
void expect_services_agree(const catalog_transport_stream& stream) {
    EXPECT_FALSE(stream.services.empty());
    for (const catalog_service& service : stream.services) {
        SCOPED_TRACE("service " + std::to_string(service.service_id));
        EXPECT_TRUE(service.in_sdt);
        EXPECT_TRUE(service.in_service_list);
        EXPECT_EQ(service.service_type, service.service_list_service_type);
        ASSERT_TRUE(service.service_descriptor.has_value());
        EXPECT_EQ(service.service_descriptor->service_type, service.service_type);
        EXPECT_FALSE(service.service_descriptor->service_name.text.empty());
        EXPECT_EQ(service.service_descriptor->service_name.replaced, 0);
        EXPECT_EQ(service.service_descriptor->service_provider_name.replaced, 0);
    }
}

// Checks that the catalogue is complete and lacks nothing.
void expect_complete(const catalog& built) {
    EXPECT_TRUE(built.complete);
    EXPECT_FALSE(built.missing.nit_actual || built.missing.nit_other);
    EXPECT_TRUE(built.missing.nit_sections.empty());
    EXPECT_TRUE(built.missing.sdts.empty());
    EXPECT_TRUE(built.missing.sdt_sections.empty());
}

} // namespace

// Networks 6 (NIT actual in two sections) and 7 (NIT other) share the even transponders ND2 to
// ND24, a transport stream each, at 12.291 GHz and 40 MHz further per even transponder, right-hand
// circular at 110.0 degrees East; one SDT other arrives once with a wrong CRC_32.
TEST(sample_catalogue, cs_network_on_every_even_transponder) {
    const catalog built = catalogue_of({SATSI_SAMPLE_CS}, {.nit_other = true});
    expect_complete(built);
    EXPECT_EQ(built.statistics.crc_failures, 1);
    ASSERT_EQ(built.networks.size(), 2u);
    EXPECT_EQ(built.networks[0].network_id, 6);
    EXPECT_EQ(built.networks[0].nit.table_id, 0x40);
    EXPECT_EQ(built.networks[0].nit.last_section_number, 1);
    EXPECT_EQ(built.networks[1].network_id, 7);
    EXPECT_EQ(built.networks[1].nit.table_id, 0x41);

    std::set<int> transponders;
    int actual_sdts = 0;
    for (const catalog_network& network : built.networks) {
        EXPECT_EQ(network.kind, network_kind::cs_110);
        EXPECT_TRUE(network.nit.complete);
        ASSERT_TRUE(network.network_name.has_value());
        EXPECT_EQ(network.network_name->replaced, 0);
        for (const catalog_transport_stream& stream : network.transport_streams) {
            const int tsid = stream.transport_stream_id;
            const int transponder = tsid >> 4 & 0x1F;
            SCOPED_TRACE("transport_stream_id " + std::to_string(tsid));
            transponders.insert(transponder);
            EXPECT_EQ(stream.original_network_id, network.network_id);
            EXPECT_EQ(tsid >> 12, network.network_id);
            EXPECT_EQ(stream.channel_id, "CS" + std::to_string(transponder));
            const int64_t frequency_khz = 12'291'000 + (transponder - 2) / 2 * 40'000;
            EXPECT_EQ(stream.frequency_khz, frequency_khz);
            EXPECT_EQ(stream.intermediate_frequency_khz, frequency_khz - 10'678'000);
            ASSERT_TRUE(stream.satellite_delivery_system_descriptor.has_value());
            const satellite_delivery_system& delivery =
                *stream.satellite_delivery_system_descriptor;
            EXPECT_EQ(delivery.frequency, frequency_khz / 10);
            EXPECT_EQ(delivery.orbital_position, 1100);
            EXPECT_EQ(delivery.west_east_flag, 1); // East
            EXPECT_EQ(delivery.polarisation, 3);   // circular, right-hand
            EXPECT_EQ(delivery.symbol_rate, 288600);
            EXPECT_EQ(delivery.modulation, 8); // ISDB-S: the TMCC signal tells
            EXPECT_EQ(delivery.FEC_inner, 8);  // the same
            EXPECT_TRUE(stream.sdt.complete);
            if (stream.sdt.table_id == 0x42) {
                ++actual_sdts;
                EXPECT_EQ(stream.sdt.last_section_number, 1);
            } else {
                EXPECT_EQ(stream.sdt.table_id, 0x46);
            }
            expect_services_agree(stream);
        }
    }
    EXPECT_EQ(actual_sdts, 1);
    std::set<int> even;
    for (int transponder = 2; transponder <= 24; transponder += 2) {
        even.insert(transponder);
    }
    EXPECT_EQ(transponders, even);
}

// Each station's recording describes its one transport stream on its UHF channel, whose centre
// lies at 473 MHz + 6 MHz per channel above 13 + 1/7 MHz; the three make one catalogue in which
// each network is as its own recording gives it.
TEST(sample_catalogue, terrestrial_stations_alone_and_merged) {
    const struct {
        const char* path;
        int channel;
    } stations[] = {{SATSI_SAMPLE_TERRESTRIAL_27, 27},
                    {SATSI_SAMPLE_TERRESTRIAL_26, 26},
                    {SATSI_SAMPLE_TERRESTRIAL_25, 25}};
    std::vector<std::string> alone;
    for (const auto& station : stations) {
        SCOPED_TRACE(station.path);
        const catalog built = catalogue_of({station.path});
        expect_complete(built);
        EXPECT_EQ(built.statistics.crc_failures, 0);
        ASSERT_EQ(built.networks.size(), 1u);
        const catalog_network& network = built.networks[0];
        alone.push_back(rendering(network));
        EXPECT_EQ(network.kind, network_kind::terrestrial);
        ASSERT_EQ(network.transport_streams.size(), 1u);
        const catalog_transport_stream& stream = network.transport_streams[0];
        EXPECT_EQ(stream.transport_stream_id, network.network_id);
        EXPECT_EQ(stream.original_network_id, network.network_id);
        EXPECT_EQ(stream.physical_channel, station.channel);
        EXPECT_EQ(stream.channel_id, std::to_string(station.channel));
        const int centre_mhz = 473 + 6 * (station.channel - 13);
        EXPECT_EQ(stream.frequency_khz, centre_mhz * 1000 + 143);
        ASSERT_TRUE(stream.terrestrial_delivery_system_descriptor.has_value());
        EXPECT_EQ(stream.terrestrial_delivery_system_descriptor->frequencies,
                  (std::vector<int32_t>{centre_mhz * 7 + 1}));

        ASSERT_TRUE(stream.ts_information_descriptor.has_value());
        const catalog_ts_information& information = *stream.ts_information_descriptor;
        EXPECT_GE(information.remote_control_key_id, 1);
        EXPECT_LE(information.remote_control_key_id, 12);
        EXPECT_FALSE(information.ts_name.text.empty());
        EXPECT_EQ(information.ts_name.replaced, 0);
        // The transmission types together carry the services the SDT describes.
        std::set<int32_t> carried;
        for (const ts_information_transmission_type& type : information.transmission_types) {
            carried.insert(type.service_ids.begin(), type.service_ids.end());
        }
        const std::vector<int32_t> ids = service_ids(stream);
        EXPECT_EQ(carried, std::set<int32_t>(ids.begin(), ids.end()));

        EXPECT_EQ(stream.sdt.table_id, 0x42);
        expect_services_agree(stream);
        std::set<int32_t> types;
        for (const catalog_service& service : stream.services) {
            types.insert(service.service_type);
        }
        for (const int32_t type : {0x01, 0xA1, 0xC0}) {
            EXPECT_TRUE(types.contains(type)) << "service_type " << type;
        }
    }

    const catalog merged = catalogue_of({stations[0].path, stations[1].path, stations[2].path});
    expect_complete(merged);
    ASSERT_EQ(merged.recordings.size(), 3u);
    for (const catalog_recording& recording : merged.recordings) {
        EXPECT_TRUE(recording.complete) << recording.name;
    }
    std::set<std::string> merged_networks;
    for (const catalog_network& network : merged.networks) {
        merged_networks.insert(rendering(network));
    }
    EXPECT_EQ(merged_networks, std::set<std::string>(alone.begin(), alone.end()));
}

// The BS recording in 192-byte (M2TS) and 204-byte units: the packet source finds their size,
// and they give the catalogue of the 188-byte recording from the same packets.
TEST(sample_catalogue, copies_in_longer_packets_give_the_same_catalogue) {
    auto original_gatherer = gatherer_with();
    const sourced original = feed_file(*original_gatherer, SATSI_SAMPLE_RECORDING);
    ASSERT_TRUE(original.opened);
    EXPECT_EQ(original.packet_size, 188);
    const catalog expected = catalog_build(*original_gatherer);
    EXPECT_FALSE(expected.networks.empty());
    const std::string expected_text = rendering(expected);
    const struct {
        const char* path;
        int packet_size;
    } copies[] = {{SATSI_SAMPLE_M2TS, 192}, {SATSI_SAMPLE_204, 204}};
    for (const auto& copy : copies) {
        SCOPED_TRACE(copy.path);
        auto gatherer = gatherer_with();
        const sourced read = feed_file(*gatherer, copy.path);
        ASSERT_TRUE(read.opened);
        EXPECT_EQ(read.complete, original.complete);
        EXPECT_EQ(read.packet_size, copy.packet_size);
        EXPECT_EQ(read.packets, original.packets);
        const catalog built = catalog_build(*gatherer);
        ASSERT_EQ(built.recordings.size(), 1u);
        EXPECT_EQ(built.recordings[0].packet_size, copy.packet_size);
        EXPECT_EQ(rendering(built), expected_text);
    }
}
