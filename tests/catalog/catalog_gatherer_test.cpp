// The gathering of every section of the NIT and SDT sub-tables, checked, and the catalogue built
// from them, over streams written by the stream builder.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "catalog/catalog_build.h"
#include "catalog_fixture.h"
#include "si/nit_section.h"

namespace sb = stream_builder;
using namespace catalog_fixture;

namespace {

constexpr int bs = 4;

const sb::bytes bs_delivery = sb::satellite_delivery_descriptor(sb::satellite_delivery{});

// The parts one after another.
sb::bytes joined(std::initializer_list<sb::bytes> parts) {
    sb::bytes all;
    for (const sb::bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// A NIT section of network_id listing the entries.
sb::bytes nit(int table_id, int network_id, int section_number, int last_section_number,
              std::vector<sb::nit_entry> entries, sb::bytes network_descriptors = {},
              int version_number = 0) {
    return sb::nit_section(
        network_id, entries,
        section_of(table_id, network_id, section_number, last_section_number, version_number),
        network_descriptors);
}

// An SDT section of transport_stream_id in network original_network_id with one named service
// per service id.
sb::bytes sdt(int table_id, int original_network_id, int transport_stream_id, int section_number,
              int last_section_number, std::vector<int> service_ids, int version_number = 0) {
    std::vector<sb::sdt_service> services;
    for (const int service_id : service_ids) {
        sb::sdt_service service;
        service.service_id = service_id;
        service.descriptors = service_named(1, "P", "S" + std::to_string(service_id));
        services.push_back(service);
    }
    return sb::sdt_section(section_of(table_id, transport_stream_id, section_number,
                                      last_section_number, version_number),
                           original_network_id, services);
}

// The stream of the sections, each on its PID in its own packets, in the order given.
sb::bytes stream_of(std::vector<std::pair<int, sb::bytes>> sections) {
    sb::stream stream;
    for (const auto& [pid, section] : sections) {
        stream.add_section(pid, section);
    }
    return stream.data;
}

catalog gather(const sb::bytes& data, fed& result, const catalog_options& options = {}) {
    auto gatherer = gatherer_with(options);
    result = feed(*gatherer, data);
    return catalog_build(*gatherer);
}

} // namespace

// A NIT in two sections and an SDT in three, with another transport stream's SDT other between
// them: complete in the packet of the last section, and every section's content is there.
TEST(catalog_gatherer, gathers_every_section_and_stops_in_the_completing_packet) {
    const sb::bytes name = sb::descriptor(0x40, ascii_text("BS"));
    const std::vector<std::pair<int, sb::bytes>> sections = {
        {network_information_pid, nit(0x40, bs, 0, 1, {{0x4010, bs, joined({bs_delivery})}}, name)},
        {service_description_pid, sdt(0x42, bs, 0x4010, 0, 2, {101})},
        {service_description_pid, sdt(0x42, bs, 0x4010, 1, 2, {102, 103})},
        {network_information_pid, nit(0x40, bs, 1, 1, {{0x4011, bs, bs_delivery}})},
        {service_description_pid, sdt(0x46, bs, 0x4011, 0, 0, {111})},
        {service_description_pid, sdt(0x42, bs, 0x4010, 2, 2, {104})},
        {service_description_pid, sdt(0x42, bs, 0x4010, 2, 2, {104})},
    };
    sb::bytes data = stream_of(sections);
    fed result;
    const catalog built = gather(data, result);
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.packets, 6u);
    EXPECT_TRUE(built.complete);
    EXPECT_EQ(built.statistics.sections_taken, 6);
    ASSERT_EQ(built.networks.size(), 1u);
    const catalog_network& network = built.networks[0];
    EXPECT_EQ(network.nit.table_id, 0x40);
    EXPECT_EQ(network.nit.last_section_number, 1);
    EXPECT_EQ(network.network_name->text, "BS");
    ASSERT_EQ(network.transport_streams.size(), 2u);
    const catalog_transport_stream& first = network.transport_streams[0];
    EXPECT_EQ(first.channel_id, "BS01_0");
    EXPECT_EQ(first.sdt.table_id, 0x42);
    EXPECT_EQ(service_ids(first), (std::vector<int32_t>{101, 102, 103, 104}));
    EXPECT_EQ(first.services[2].service_descriptor->service_name.text, "S103");
    EXPECT_EQ(first.services[2].service_descriptor->service_provider_name.text, "P");
    EXPECT_EQ(network.transport_streams[1].sdt.table_id, 0x46);
    EXPECT_EQ(service_ids(network.transport_streams[1]), (std::vector<int32_t>{111}));

    // Cut before the last SDT section, the catalogue names that section as missing.
    data.resize(5 * 188);
    const catalog cut = gather(data, result);
    EXPECT_FALSE(result.complete);
    EXPECT_FALSE(cut.complete);
    ASSERT_EQ(cut.missing.sdt_sections.size(), 1u);
    const catalog_missing_section& missing = cut.missing.sdt_sections[0];
    EXPECT_EQ(missing.table_id, 0x42);
    EXPECT_EQ(missing.table_id_extension, 0x4010);
    EXPECT_EQ(missing.original_network_id, bs);
    EXPECT_EQ(missing.section_number, 2);
    EXPECT_TRUE(cut.missing.nit_sections.empty() && cut.missing.sdts.empty());
    EXPECT_EQ(catalog_sub_table_missing(cut.networks[0].transport_streams[0].sdt),
              (std::vector<int32_t>{2}));

    // Without its second NIT section, that section is missing and the stream it lists unknown.
    const sb::bytes first_nit_only =
        stream_of({sections[0], sections[1], sections[2], sections[5]});
    const catalog half = gather(first_nit_only, result);
    EXPECT_FALSE(half.complete);
    ASSERT_EQ(half.missing.nit_sections.size(), 1u);
    EXPECT_EQ(half.missing.nit_sections[0].section_number, 1);
    EXPECT_EQ(half.networks[0].transport_streams.size(), 1u);
}

// Sections packed one behind the other in the packets of their PID, as multiplexers send them,
// are each taken; the verdict comes in the packet that holds the last of them.
TEST(catalog_gatherer, packed_sections_are_each_taken) {
    sb::stream stream;
    stream.add_section(
        network_information_pid,
        nit(0x40, bs, 0, 0,
            {{0x4010, bs, bs_delivery}, {0x4011, bs, bs_delivery}, {0x4012, bs, bs_delivery}}));
    const std::vector<sb::bytes> sdts = {
        sdt(0x42, bs, 0x4010, 0, 1, {101, 102, 103, 104, 105, 106, 107, 108, 109}),
        sdt(0x42, bs, 0x4010, 1, 1, {110}),
        sdt(0x46, bs, 0x4011, 0, 0, {111, 112, 113, 114, 115, 116, 117, 118, 119}),
        sdt(0x46, bs, 0x4012, 0, 0, {121, 122, 123, 124, 125, 126, 127, 128, 129}),
    };
    stream.add_sections(service_description_pid, sdts, sb::section_packing::packed);
    const uint64_t packets = stream.data.size() / 188;
    stream.add_null();
    fed result;
    const catalog built = gather(stream.data, result);
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.packets, packets);
    EXPECT_EQ(built.statistics.sections_taken, 5);
    EXPECT_EQ(service_ids(built.networks[0].transport_streams[2]).size(), 9u);
}

// A new version_number starts the sub-table again: the sections of the old version are dropped.
TEST(catalog_gatherer, a_new_version_starts_the_sub_table_again) {
    const sb::bytes data = stream_of({
        {network_information_pid, nit(0x40, bs, 0, 0, {{0x4010, bs, bs_delivery}})},
        {service_description_pid, sdt(0x42, bs, 0x4010, 0, 1, {101}, 0)},
        {service_description_pid, sdt(0x42, bs, 0x4010, 0, 1, {201}, 1)},
        {service_description_pid, sdt(0x42, bs, 0x4010, 1, 1, {202}, 1)},
    });
    fed result;
    const catalog built = gather(data, result);
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(built.statistics.version_changes, 1);
    const catalog_transport_stream& stream = built.networks[0].transport_streams[0];
    EXPECT_EQ(stream.sdt.version_number, 1);
    EXPECT_EQ(service_ids(stream), (std::vector<int32_t>{201, 202}));
}

// A section with a wrong CRC_32 is dropped and counted, and its repetition taken; so is a damaged
// copy of a section taken before, which a repeat's comparison with the bytes kept must not let
// through; sections that are not current, of other tables or repeated are passed over and
// counted.
TEST(catalog_gatherer, sections_are_checked_and_passed_over_with_a_count) {
    sb::bytes damaged = sdt(0x42, bs, 0x4010, 0, 0, {101});
    damaged[damaged.size() - 8] ^= 0x01; // in the service name
    sb::section_fields next = section_of(0x42, 0x4010, 0, 0, 1);
    next.current_next_indicator = 0;
    sb::sdt_service next_service;
    next_service.service_id = 999;
    const sb::bytes nit_section = nit(0x40, bs, 0, 0, {{0x4010, bs, bs_delivery}});
    sb::bytes damaged_nit = nit_section;
    damaged_nit[damaged_nit.size() - 6] ^= 0x01; // in the delivery descriptor
    const sb::bytes data = stream_of({
        {network_information_pid, nit_section},
        {network_information_pid, nit_section},
        {network_information_pid, damaged_nit},
        {service_description_pid, sb::sdt_section(next, bs, std::span(&next_service, 1))},
        {service_description_pid,
         sb::build_section(section_of(0x4A, 1, 0, 0), sb::bytes{0xF0, 0x00, 0xF0, 0x00})},
        {service_description_pid, damaged},
        {service_description_pid, sdt(0x42, bs, 0x4010, 0, 0, {101})},
    });
    fed result;
    const catalog built = gather(data, result);
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.packets, 7u);
    EXPECT_EQ(built.statistics.crc_failures, 2);
    EXPECT_EQ(built.statistics.sections_not_current, 1);
    EXPECT_EQ(built.statistics.sections_other, 1);
    EXPECT_EQ(built.statistics.sections_repeated, 1);
    EXPECT_EQ(built.statistics.sections_taken, 2);
    const catalog_transport_stream& stream = built.networks[0].transport_streams[0];
    EXPECT_EQ(service_ids(stream), (std::vector<int32_t>{101}));
    EXPECT_EQ(stream.services[0].service_descriptor->service_name.text, "S101");
}

// The NIT other is gathered only when asked for; then its transport streams need SDTs too.
TEST(catalog_gatherer, nit_other_when_asked_for) {
    const sb::bytes data = stream_of({
        {network_information_pid, nit(0x40, bs, 0, 0, {{0x4010, bs, bs_delivery}})},
        {network_information_pid, nit(0x41, 6, 0, 0, {{0x6020, 6, bs_delivery}})},
        {service_description_pid, sdt(0x42, bs, 0x4010, 0, 0, {101})},
        {service_description_pid, sdt(0x46, 6, 0x6020, 0, 0, {601})},
    });
    fed result;
    const catalog actual_only = gather(data, result);
    EXPECT_EQ(result.packets, 3u);
    EXPECT_EQ(actual_only.statistics.sections_other, 1);
    ASSERT_EQ(actual_only.networks.size(), 1u);

    const catalog with_other = gather(data, result, {.nit_other = true});
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.packets, 4u);
    ASSERT_EQ(with_other.networks.size(), 2u);
    const catalog_network& other = with_other.networks[1];
    EXPECT_EQ(other.nit.table_id, 0x41);
    EXPECT_EQ(other.kind, network_kind::cs_110);
    EXPECT_EQ(other.transport_streams[0].channel_id, "CS2");
    EXPECT_EQ(service_ids(other.transport_streams[0]), (std::vector<int32_t>{601}));
}

// Asked for, a NIT other is owed only where one is broadcast: each 110 degrees CS network
// announces the other; BS, terrestrial and cable networks complete without one. A NIT other
// that was met is owed whole, with the SDTs of its streams.
TEST(catalog_gatherer, a_nit_other_is_owed_where_one_is_broadcast) {
    struct row {
        const char* what;
        int network_id;
        // NIT other and SDT sections, met before those of the NIT actual.
        std::vector<std::pair<int, sb::bytes>> others;
        bool complete;
        bool nit_other_missing;
    };
    const int cs1 = 6;
    const int cs2 = 7;
    const row rows[] = {
        {"BS alone", bs, {}, true, false},
        {"terrestrial alone", 0x7FE0, {}, true, false},
        {"CS alone", cs1, {}, false, true},
        {"CS with its partner's NIT other",
         cs1,
         {{network_information_pid, nit(0x41, cs2, 0, 0, {{0x7040, cs2, {}}})},
          {service_description_pid, sdt(0x46, cs2, 0x7040, 0, 0, {701})}},
         true,
         false},
        {"the other CS with its partner's",
         cs2,
         {{network_information_pid, nit(0x41, cs1, 0, 0, {{0x6020, cs1, {}}})},
          {service_description_pid, sdt(0x46, cs1, 0x6020, 0, 0, {601})}},
         true,
         false},
        {"CS with a NIT other of a network it does not announce",
         cs1,
         {{network_information_pid, nit(0x41, bs, 0, 0, {{0x4010, bs, {}}})},
          {service_description_pid, sdt(0x46, bs, 0x4010, 0, 0, {101})}},
         false,
         true},
        {"BS with half a NIT other",
         bs,
         {{network_information_pid, nit(0x41, cs1, 0, 1, {{0x6020, cs1, {}}})},
          {service_description_pid, sdt(0x46, cs1, 0x6020, 0, 0, {601})}},
         false,
         false},
        {"BS with a NIT other whose stream has no SDT",
         bs,
         {{network_information_pid, nit(0x41, cs1, 0, 0, {{0x6020, cs1, {}}})}},
         false,
         false},
    };
    for (const row& r : rows) {
        const int tsid = r.network_id == bs ? 0x4011 : r.network_id * 0x1000 + 0x10;
        std::vector<std::pair<int, sb::bytes>> sections = r.others;
        sections.emplace_back(network_information_pid,
                              nit(0x40, r.network_id, 0, 0, {{tsid, r.network_id, {}}}));
        sections.emplace_back(service_description_pid, sdt(0x42, r.network_id, tsid, 0, 0, {1}));
        fed result;
        const catalog built = gather(stream_of(sections), result, {.nit_other = true});
        EXPECT_EQ(result.complete, r.complete) << r.what;
        EXPECT_EQ(built.complete, r.complete) << r.what;
        EXPECT_EQ(built.missing.nit_other, r.nit_other_missing) << r.what;
        EXPECT_FALSE(built.missing.nit_actual) << r.what;
    }
}

// A transport stream that no SDT describes keeps the services of the NIT's service list, and a
// service only in the service list joins those of the SDT.
TEST(catalog_gatherer, service_list_services_and_a_transport_stream_without_sdt) {
    const sb::bytes data = stream_of({
        {network_information_pid,
         nit(0x40, bs, 0, 0,
             {{0x4010, bs, joined({bs_delivery, service_list({{101, 1}, {102, 2}})})},
              {0x4011, bs, service_list({{111, 0xC0}})}})},
        {service_description_pid, sdt(0x42, bs, 0x4010, 0, 0, {101})},
    });
    fed result;
    const catalog built = gather(data, result);
    EXPECT_FALSE(result.complete);
    EXPECT_FALSE(built.complete);
    ASSERT_EQ(built.missing.sdts.size(), 1u);
    EXPECT_EQ(built.missing.sdts[0].network_id, bs);
    EXPECT_EQ(built.missing.sdts[0].transport_stream_id, 0x4011);
    EXPECT_EQ(built.missing.sdts[0].original_network_id, bs);
    const catalog_transport_stream& described = built.networks[0].transport_streams[0];
    ASSERT_EQ(service_ids(described), (std::vector<int32_t>{101, 102}));
    EXPECT_TRUE(described.services[0].in_sdt && described.services[0].in_service_list);
    EXPECT_FALSE(described.services[1].in_sdt);
    EXPECT_EQ(described.services[1].service_type, 2);
    EXPECT_EQ(described.services[1].running_status, -1);
    const catalog_transport_stream& undescribed = built.networks[0].transport_streams[1];
    EXPECT_EQ(undescribed.sdt.table_id, -1);
    ASSERT_EQ(service_ids(undescribed), (std::vector<int32_t>{111}));
    EXPECT_EQ(undescribed.services[0].service_type, 0xC0);
    EXPECT_EQ(undescribed.channel_id, "BS01_1");
    EXPECT_EQ(undescribed.frequency_khz, -1);
}

// A stream that a NIT lists twice is one stream, its descriptors taken from both entries; one
// that only SDTs describe, actual and other, joins the network of its original_network_id once,
// or a network of its own.
TEST(catalog_gatherer, each_stream_is_catalogued_once_in_its_network) {
    const sb::bytes data = stream_of({
        {network_information_pid, nit(0x40, bs, 0, 0,
                                      {{0x4012, bs, {}},
                                       {0x4010, bs, bs_delivery},
                                       {0x4010, bs, service_list({{101, 1}})}})},
        {service_description_pid, sdt(0x42, bs, 0x4011, 0, 0, {111})},
        {service_description_pid, sdt(0x46, bs, 0x4011, 0, 0, {112})},
        {service_description_pid, sdt(0x46, 6, 0x6020, 0, 0, {601})},
    });
    fed result;
    const catalog built = gather(data, result);
    ASSERT_EQ(built.networks.size(), 2u);
    const std::vector<catalog_transport_stream>& streams = built.networks[0].transport_streams;
    ASSERT_EQ(streams.size(), 3u);
    EXPECT_EQ(streams[0].transport_stream_id, 0x4010);
    EXPECT_TRUE(streams[0].in_nit && streams[0].satellite_delivery_system_descriptor);
    EXPECT_EQ(service_ids(streams[0]), (std::vector<int32_t>{101}));
    EXPECT_EQ(streams[1].transport_stream_id, 0x4011);
    EXPECT_FALSE(streams[1].in_nit);
    // The complete actual SDT stands before the other.
    EXPECT_EQ(service_ids(streams[1]), (std::vector<int32_t>{111}));
    EXPECT_EQ(streams[2].transport_stream_id, 0x4012);
    EXPECT_EQ(built.networks[1].network_id, 6);
    ASSERT_EQ(built.networks[1].transport_streams.size(), 1u);
    EXPECT_EQ(service_ids(built.networks[1].transport_streams[0]), (std::vector<int32_t>{601}));
}

// Without a NIT the catalogue holds the SDTs' transport streams alone, marked incomplete.
TEST(catalog_gatherer, a_recording_without_nit) {
    const sb::bytes data = stream_of({
        {service_description_pid, sdt(0x42, bs, 0x4010, 0, 0, {101})},
        {service_description_pid, sdt(0x46, bs, 0x4011, 0, 1, {111})},
        {service_description_pid, sdt(0x46, 6, 0x6020, 0, 0, {601})},
    });
    fed result;
    const catalog built = gather(data, result);
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(result.packets, 3u);
    EXPECT_FALSE(built.complete);
    EXPECT_TRUE(built.missing.nit_actual);
    // Only what a NIT lists is owed: the SDT section missing here is not counted against it.
    EXPECT_TRUE(built.missing.sdt_sections.empty());
    ASSERT_EQ(built.networks.size(), 2u);
    EXPECT_EQ(built.networks[0].network_id, bs);
    EXPECT_EQ(built.networks[0].nit.table_id, -1);
    ASSERT_EQ(built.networks[0].transport_streams.size(), 2u);
    const catalog_transport_stream& first = built.networks[0].transport_streams[0];
    EXPECT_FALSE(first.in_nit);
    EXPECT_EQ(first.kind, network_kind::bs);
    EXPECT_EQ(first.channel_id, "BS01_0");
    EXPECT_EQ(catalog_sub_table_missing(built.networks[0].transport_streams[1].sdt),
              (std::vector<int32_t>{1}));
    EXPECT_EQ(built.networks[1].transport_streams[0].channel_id, "CS2");
}

// A second recording adds its tables to the first's; each recording stops when its own tables
// are complete, and one that repeats complete tables stops at once.
TEST(catalog_gatherer, recordings_add_to_one_catalogue) {
    const sb::bytes first = stream_of({
        {network_information_pid, nit(0x40, 0x7FE0, 0, 0, {{0x7FE0, 0x7FE0, {}}})},
        {service_description_pid, sdt(0x42, 0x7FE0, 0x7FE0, 0, 0, {1024})},
    });
    const sb::bytes second = stream_of({
        {network_information_pid, nit(0x40, 0x7FE8, 0, 0, {{0x7FE8, 0x7FE8, {}}})},
        {service_description_pid, sdt(0x42, 0x7FE8, 0x7FE8, 0, 0, {1032})},
    });
    auto gatherer = gatherer_with();
    EXPECT_TRUE(feed(*gatherer, first, "first").complete);
    EXPECT_TRUE(feed(*gatherer, second, "second").complete);
    const fed again = feed(*gatherer, first, "again");
    EXPECT_TRUE(again.complete);
    EXPECT_EQ(again.packets, 1u);
    const catalog built = catalog_build(*gatherer);
    EXPECT_TRUE(built.complete);
    ASSERT_EQ(built.networks.size(), 2u);
    EXPECT_EQ(built.recordings.size(), 3u);
    EXPECT_EQ(built.recordings[2].statistics.sections_repeated, 1);
    EXPECT_EQ(built.recordings[1].packets, 2u);
    EXPECT_EQ(built.recordings[1].packet_size, 188);
    EXPECT_EQ(built.statistics.sections_taken, 4);
}

// A recording that meets a settled NIT again counts that NIT's streams for its verdict at once,
// but not for free without end: recordings of one section of a NIT of about 1 MB each, one after
// another, come to one that the sections so far do not allow, which stays incomplete. A
// recording that then brings the NIT whole again, twice, completes, and so does the catalogue.
TEST(catalog_gatherer, a_big_nit_met_again_is_walked_as_far_as_sections_allow) {
    const sb::bytes filler = sb::descriptor(0xFE, sb::bytes(255, 0x20));
    sb::bytes network_descriptors;
    for (int count = 0; count < 15; ++count) {
        network_descriptors.insert(network_descriptors.end(), filler.begin(), filler.end());
    }
    const sb::bytes first = nit(0x40, bs, 0, 255, {{0x40F1, bs, {}}});
    std::vector<std::pair<int, sb::bytes>> whole = {{network_information_pid, first}};
    for (int number = 1; number <= 255; ++number) {
        whole.emplace_back(network_information_pid,
                           nit(0x40, bs, number, 255, {}, network_descriptors));
    }
    auto gatherer = gatherer_with();
    std::vector<std::pair<int, sb::bytes>> with_sdt = whole;
    with_sdt.emplace_back(service_description_pid, sdt(0x42, bs, 0x40F1, 0, 0, {101}));
    ASSERT_TRUE(feed(*gatherer, stream_of(with_sdt), "whole").complete);
    const sb::bytes once_more = stream_of({{network_information_pid, first}});
    ASSERT_TRUE(feed(*gatherer, once_more, "again").complete);
    int waiting = 0;
    while (waiting < 64 && feed(*gatherer, once_more, "again").complete) {
        ++waiting;
    }
    ASSERT_LT(waiting, 64);
    std::vector<std::pair<int, sb::bytes>> twice = whole;
    twice.insert(twice.end(), whole.begin(), whole.end());
    EXPECT_TRUE(feed(*gatherer, stream_of(twice), "whole again").complete);
    EXPECT_TRUE(catalog_build(*gatherer).complete);
}

namespace {

// The recording's verdict worked out afresh from the sub-tables gathered: a NIT actual met in the
// recording, every chosen NIT met in it settled, an SDT settled of each stream those list, and
// no NIT other owed.
bool verdict_afresh(const catalog_gatherer& gatherer) {
    bool nit_actual = false;
    for (const auto& [key, table] : gatherer.sub_tables) {
        if ((key.table_id != 0x40 && key.table_id != 0x41) ||
            table.recording != gatherer.recordings.size() ||
            !catalog_gatherer_nit_chosen(gatherer, table)) {
            continue;
        }
        nit_actual = nit_actual || key.table_id == 0x40;
        if (!gathered_sub_table_settled(table)) {
            return false;
        }
        for (const gathered_section& section : table.standing.sections) {
            nit_walk walk{};
            if (!nit_walk_start(walk, gathered_section_view(section.bytes))) {
                continue;
            }
            nit_transport_stream stream{};
            while (nit_walk_next(walk, stream)) {
                bool served = false;
                for (const int table_id : {0x42, 0x46}) {
                    const gathered_sub_table* sdt = catalog_gatherer_find(
                        gatherer, sub_table_key_of_sdt(table_id, stream.original_network_id,
                                                       stream.transport_stream_id));
                    served = served || (sdt != nullptr && gathered_sub_table_settled(*sdt));
                }
                if (!served) {
                    return false;
                }
            }
        }
    }
    return nit_actual && !catalog_gatherer_nit_other_owed(gatherer, catalog_scope::recording);
}

} // namespace

// The verdict kept up to date section by section agrees after every packet with the one worked
// out afresh, over random runs of NIT actual and other and SDT actual and other sections of a
// few networks, streams, versions and section counts, cut into recordings at random.
TEST(catalog_gatherer, the_kept_verdict_is_the_verdict_worked_out_afresh) {
    std::mt19937 random(21);
    const auto pick = [&](int below) {
        return static_cast<int>(random() % static_cast<unsigned>(below));
    };
    constexpr int networks[] = {4, 6, 7};
    for (int run = 0; run < 300; ++run) {
        auto gatherer = gatherer_with(catalog_options{.nit_other = run % 2 == 1});
        catalog_gatherer_begin_recording(*gatherer, "0");
        for (int step = 0; step < 40; ++step) {
            if (pick(8) == 0) {
                catalog_gatherer_end_recording(*gatherer, 188, 0, 0);
                catalog_gatherer_begin_recording(*gatherer, std::to_string(step));
            }
            const int network = networks[pick(3)];
            const int version = pick(3);
            const int last = pick(2);
            const int number = pick(last + 1);
            sb::stream stream;
            if (pick(3) == 0) {
                std::vector<sb::nit_entry> entries;
                for (int count = pick(3); count > 0; --count) {
                    entries.push_back({0x10 + pick(4), networks[pick(3)], {}});
                }
                stream.add_section(
                    network_information_pid,
                    nit(pick(2) == 0 ? 0x40 : 0x41, network, number, last, entries, {}, version));
            } else {
                stream.add_section(service_description_pid,
                                   sdt(pick(2) == 0 ? 0x42 : 0x46, network, 0x10 + pick(4), number,
                                       last, {1}, version));
            }
            for (size_t at = 0; at + 188 <= stream.data.size(); at += 188) {
                const ts_packet packet =
                    ts_packet_parse(std::span<const uint8_t, 188>(stream.data.data() + at, 188));
                const bool kept =
                    catalog_gatherer_push(*gatherer, packet, ts_packet_checks{0, 0, 1});
                ASSERT_EQ(kept, verdict_afresh(*gatherer)) << "run " << run << " step " << step;
            }
        }
    }
}

// A descriptor whose length runs past the end of its entry's descriptor loop is not decoded: its
// body would be read from the next entry's bytes. The walk of the entries goes on behind the loop.
TEST(catalog_gatherer, a_descriptor_running_past_its_loop_is_not_decoded) {
    const sb::bytes listed = {0x00, 0x65, 0x01}; // service 101, a digital television service
    const sb::bytes data = stream_of({
        {network_information_pid, nit(0x40, bs, 0, 0,
                                      {{0x4010, bs, sb::descriptor_stating(0x41, 6, listed)},
                                       {0x4011, bs, service_list({{111, 1}})}},
                                      sb::descriptor_stating(0x40, 3, ascii_text("")))},
    });
    fed result;
    const catalog built = gather(data, result);
    ASSERT_EQ(built.networks.size(), 1u);
    EXPECT_FALSE(built.networks[0].network_name.has_value());
    ASSERT_EQ(built.networks[0].transport_streams.size(), 2u);
    EXPECT_TRUE(service_ids(built.networks[0].transport_streams[0]).empty());
    EXPECT_EQ(service_ids(built.networks[0].transport_streams[1]), (std::vector<int32_t>{111}));
}

// A service descriptor whose name lengths run past its descriptor_length is not decoded from the
// bytes behind it; the next service descriptor of the service is taken.
TEST(catalog_gatherer, a_service_name_running_past_its_descriptor_is_not_decoded) {
    sb::sdt_service service;
    service.service_id = 101;
    service.descriptors =
        joined({sb::descriptor(0x48, sb::bytes{0x01, 0x00, 0x02}), service_named(1, "P", "S")});
    const sb::bytes data = stream_of({
        {network_information_pid, nit(0x40, bs, 0, 0, {{0x4010, bs, bs_delivery}})},
        {service_description_pid,
         sb::sdt_section(section_of(0x42, 0x4010, 0, 0), bs, std::span(&service, 1))},
    });
    fed result;
    const catalog built = gather(data, result);
    const catalog_service& taken = built.networks[0].transport_streams[0].services.at(0);
    ASSERT_TRUE(taken.service_descriptor.has_value());
    EXPECT_EQ(taken.service_descriptor->service_provider_name.text, "P");
    EXPECT_EQ(taken.service_descriptor->service_name.text, "S");
}

// The sections taken have a checked CRC_32, which is no part of their loops: a service loop of
// three bytes holds no service, where reading on into the CRC_32 would make one up.
TEST(catalog_gatherer, loops_end_where_the_crc_begins) {
    const sb::bytes short_loop = {0x00, bs, 0xFF, 0x00, 0x65, 0xFF}; // onid, reserved, 3 bytes
    const sb::bytes data = stream_of({
        {network_information_pid, nit(0x40, bs, 0, 0, {{0x4010, bs, bs_delivery}})},
        {service_description_pid, sb::build_section(section_of(0x42, 0x4010, 0, 0), short_loop)},
    });
    fed result;
    const catalog built = gather(data, result);
    EXPECT_TRUE(result.complete);
    ASSERT_EQ(built.networks.size(), 1u);
    EXPECT_TRUE(service_ids(built.networks[0].transport_streams.at(0)).empty());
}

// Merging recordings made at different times: a newer version of a sub-table replaces a complete
// older one only once it is complete itself; until then the older stands, and the recording that
// met the newer one waits for it. The change is counted.
TEST(catalog_gatherer, a_newer_version_replaces_a_complete_one_once_complete) {
    const std::pair<int, sb::bytes> nit_section = {
        network_information_pid, nit(0x40, bs, 0, 0, {{0x4010, bs, bs_delivery}})};
    auto gatherer = gatherer_with();
    EXPECT_TRUE(feed(*gatherer,
                     stream_of({nit_section,
                                {service_description_pid, sdt(0x42, bs, 0x4010, 0, 1, {101}, 0)},
                                {service_description_pid, sdt(0x42, bs, 0x4010, 1, 1, {102}, 0)}}),
                     "older")
                    .complete);
    EXPECT_FALSE(feed(*gatherer,
                      stream_of({{service_description_pid, sdt(0x42, bs, 0x4010, 0, 1, {201}, 1)},
                                 nit_section}),
                      "newer, cut short")
                     .complete);
    const catalog kept = catalog_build(*gatherer);
    EXPECT_TRUE(kept.complete);
    EXPECT_TRUE(catalog_gatherer_complete(*gatherer, catalog_scope::gathered));
    EXPECT_EQ(kept.recordings[1].statistics.version_changes, 1);
    const catalog_transport_stream& old_stream = kept.networks.at(0).transport_streams.at(0);
    EXPECT_EQ(old_stream.sdt.version_number, 0);
    EXPECT_EQ(service_ids(old_stream), (std::vector<int32_t>{101, 102}));

    EXPECT_TRUE(feed(*gatherer,
                     stream_of({{service_description_pid, sdt(0x42, bs, 0x4010, 1, 1, {202}, 1)},
                                nit_section}),
                     "newer, the rest")
                    .complete);
    const catalog replaced = catalog_build(*gatherer);
    EXPECT_TRUE(replaced.complete);
    const catalog_transport_stream& new_stream = replaced.networks.at(0).transport_streams.at(0);
    EXPECT_EQ(new_stream.sdt.version_number, 1);
    EXPECT_EQ(service_ids(new_stream), (std::vector<int32_t>{201, 202}));
}

// The recording's verdict, kept up to date section by section, after each packet: a new NIT
// version is waited for, then the SDTs of the streams it adds; an SDT being replaced holds the
// verdict back unless another SDT of the stream is settled.
TEST(catalog_gatherer, the_verdict_follows_every_section) {
    const sb::bytes two = sdt(0x42, bs, 0x4012, 0, 1, {121});
    const std::vector<std::pair<std::pair<int, sb::bytes>, bool>> steps = {
        {{network_information_pid, nit(0x40, bs, 0, 0, {{0x4010, bs, {}}})}, false},
        {{service_description_pid, sdt(0x42, bs, 0x4010, 0, 0, {101})}, true},
        {{network_information_pid,
          nit(0x40, bs, 0, 1, {{0x4010, bs, {}}, {0x4011, bs, {}}}, {}, 1)},
         false},
        {{service_description_pid, sdt(0x42, bs, 0x4011, 0, 0, {111})}, false},
        {{network_information_pid, nit(0x40, bs, 1, 1, {{0x4012, bs, {}}}, {}, 1)}, false},
        {{service_description_pid, two}, false},
        {{service_description_pid, sdt(0x42, bs, 0x4012, 1, 1, {122})}, true},
        {{service_description_pid, sdt(0x42, bs, 0x4010, 0, 1, {201}, 1)}, false},
        {{service_description_pid, sdt(0x42, bs, 0x4010, 1, 1, {202}, 1)}, true},
        {{service_description_pid, sdt(0x46, bs, 0x4011, 0, 0, {111})}, true},
        {{service_description_pid, sdt(0x42, bs, 0x4011, 0, 1, {211}, 1)}, true},
        {{service_description_pid, two}, true},
        {{network_information_pid, nit(0x40, bs, 0, 0, {{0x4010, bs, {}}}, {}, 2)}, true},
        {{network_information_pid, nit(0x40, bs, 0, 0, {{0x4013, bs, {}}}, {}, 3)}, false},
    };
    auto gatherer = gatherer_with();
    catalog_gatherer_begin_recording(*gatherer, "steps");
    sb::stream stream;
    for (size_t step = 0; step < steps.size(); ++step) {
        const auto& [section, complete] = steps[step];
        const size_t from = stream.data.size();
        stream.add_section(section.first, section.second);
        bool verdict = false;
        for (size_t at = from; at + 188 <= stream.data.size(); at += 188) {
            const ts_packet packet =
                ts_packet_parse(std::span<const uint8_t, 188>(stream.data.data() + at, 188));
            verdict = catalog_gatherer_push(*gatherer, packet, ts_packet_checks{0, 0, 1});
        }
        EXPECT_EQ(verdict, complete) << "step " << step;
        EXPECT_EQ(catalog_gatherer_complete(*gatherer, catalog_scope::gathered),
                  catalog_build(*gatherer).complete)
            << "step " << step;
    }
    catalog_gatherer_end_recording(*gatherer, 188, 0, 0);
    const catalog built = catalog_build(*gatherer);
    ASSERT_EQ(built.missing.sdts.size(), 1u);
    EXPECT_EQ(built.missing.sdts[0].transport_stream_id, 0x4013);
}

// A BS stream's channel id carries its rank on the transponder among the streams the NIT lists,
// by bits 2 to 0 of the transport_stream_id; a NIT short of a section ranks over what it and the
// SDTs gave, a complete one over its own streams alone. Other networks keep their ids.
TEST(catalog_gatherer, bs_channel_ids_rank_the_streams_of_a_transponder) {
    struct row {
        const char* what;
        int network_id;
        std::vector<std::vector<int>> sections; // the transport_stream_ids of each NIT section
        std::vector<std::pair<int, std::string>> ids;
        std::vector<int> sdts = {}; // transport_stream_ids with an SDT actual section, too
    };
    const row rows[] = {
        {"every slot", bs, {{0x4010, 0x4011, 0x4012}}, {{0x4011, "BS01_1"}, {0x4012, "BS01_2"}}},
        {"the lowest slot vacated",
         bs,
         {{0x4012, 0x4011, 0x4031}},
         {{0x4011, "BS01_0"}, {0x4012, "BS01_1"}, {0x4031, "BS03_0"}}},
        {"a slot between vacated",
         bs,
         {{0x4010, 0x4013}, {0x4017}},
         {{0x4010, "BS01_0"}, {0x4013, "BS01_1"}, {0x4017, "BS01_2"}}},
        {"a NIT section not met", bs, {{0x4012}, {}}, {{0x4012, "BS01_0"}}},
        {"a NIT section not met, a stream below known from its SDT",
         bs,
         {{0x4012}, {}},
         {{0x4011, "BS01_0"}, {0x4012, "BS01_1"}},
         {0x4011}},
        {"an SDT of a stream that a complete NIT does not list",
         bs,
         {{0x4011, 0x4012}},
         {{0x4010, "BS01_0"}, {0x4011, "BS01_0"}, {0x4012, "BS01_1"}},
         {0x4010}},
        {"110 degrees CS", 6, {{0x6021}}, {{0x6021, "CS2"}}},
    };
    for (const row& r : rows) {
        std::vector<std::pair<int, sb::bytes>> sections;
        const int last = static_cast<int>(r.sections.size()) - 1;
        for (int number = 0; number <= last; ++number) {
            std::vector<sb::nit_entry> entries;
            for (const int tsid : r.sections[static_cast<size_t>(number)]) {
                entries.push_back({tsid, r.network_id, {}});
            }
            if (!entries.empty()) {
                sections.emplace_back(network_information_pid,
                                      nit(0x40, r.network_id, number, last, entries));
            }
        }
        for (const int tsid : r.sdts) {
            sections.emplace_back(service_description_pid,
                                  sdt(0x42, r.network_id, tsid, 0, 0, {1}));
        }
        fed result;
        const catalog built = gather(stream_of(sections), result);
        for (const auto& [tsid, channel_id] : r.ids) {
            const catalog_transport_stream* stream = find_stream(built, r.network_id, tsid);
            ASSERT_NE(stream, nullptr) << r.what;
            EXPECT_EQ(stream->channel_id, channel_id) << r.what << ' ' << tsid;
            EXPECT_EQ(stream->relative_ts_number, r.network_id == bs ? channel_id.back() - '0' : -1)
                << r.what << ' ' << tsid;
            EXPECT_EQ(stream->transport_stream_id_low_bits, r.network_id == bs ? tsid & 7 : -1)
                << r.what << ' ' << tsid;
        }
    }
}
