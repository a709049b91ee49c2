// The four printers over a small catalogue made by hand: the cases a recording rarely shows
// (wide and hostile names, services known only from the NIT, a stream without an SDT, a
// network without a tuner type), each read back by a parser of its format where one exists.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <yaml-cpp/yaml.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "channels/channel_list.h"
#include "channels/dvbv5_listing.h"
#include "channels/edcb_listing.h"
#include "channels/json_listing.h"
#include "channels/mirakc_listing.h"
#include "channels/output_formats.h"
#include "channels/text_listing.h"
#include "channels/tsv_listing.h"
#include "config_readers.h"

#include <libdvbv5/dvb-sat.h>
#include <libdvbv5/dvb-v5-std.h>

namespace {

const std::string hostile_name = "a: b # c\n- \"d\" \\ \x01 'e'";

catalog_text text_of(const std::string& text, std::vector<uint8_t> bytes = {0x0E, 0x41}) {
    return {text, std::move(bytes), 0};
}

catalog_service service_of(int32_t service_id, int32_t type, const std::string& name,
                           const std::string& provider, int32_t free_CA_mode = 0) {
    catalog_service service;
    service.service_id = service_id;
    service.in_sdt = true;
    service.service_type = type;
    service.EIT_user_defined_flags = 0;
    service.EIT_schedule_flag = 1;
    service.EIT_present_following_flag = 1;
    service.running_status = 4;
    service.free_CA_mode = free_CA_mode;
    service.service_descriptor = catalog_service_descriptor{type, text_of(provider), text_of(name)};
    return service;
}

catalog_sub_table whole_table(int32_t table_id, int32_t extension) {
    return {table_id, extension, 3, 0, {}, true};
}

// A transport stream of kind listed by a NIT, with a complete SDT actual.
catalog_transport_stream stream_of(int32_t original_network_id, int32_t transport_stream_id,
                                   network_kind kind, const std::string& channel_id) {
    catalog_transport_stream ts;
    ts.original_network_id = original_network_id;
    ts.transport_stream_id = transport_stream_id;
    ts.in_nit = true;
    ts.kind = kind;
    ts.channel_id = channel_id;
    ts.sdt = whole_table(0x42, transport_stream_id);
    return ts;
}

// A BS network with a stream of three services and a stream without an SDT, a terrestrial
// network whose one service has a hostile name, and a cable network no tuner type covers.
catalog fixture() {
    catalog out;
    catalog_network bs;
    bs.network_id = 4;
    bs.nit = whole_table(0x40, 4);
    bs.network_name = text_of("星見ＢＳ");
    bs.kind = network_kind::bs;
    catalog_transport_stream first = stream_of(4, 0x4010, network_kind::bs, "BS01_0");
    first.satellite_delivery_system_descriptor =
        satellite_delivery_system{1172748, 1100, 1, 3, 8, 288600, 8};
    first.frequency_khz = 11727480;
    first.intermediate_frequency_khz = 1049480;
    first.services = {service_of(101, 0x01, "星見ハイビジョン", "星見放送"),
                      service_of(102, 0x01, "Hoshimi 2", "星見放送", 1),
                      service_of(800, 0xC0, "星見データ", "星見放送")};
    catalog_transport_stream second = first;
    second.transport_stream_id = 0x4011;
    second.channel_id = "BS01_1";
    second.sdt = {};
    catalog_service listed_only;
    listed_only.service_id = 103;
    listed_only.in_service_list = true;
    listed_only.service_type = 0x01;
    listed_only.service_list_service_type = 0x01;
    second.services = {listed_only};
    bs.transport_streams = {first, second};

    catalog_network terrestrial;
    terrestrial.network_id = 0x7FE8;
    terrestrial.nit = whole_table(0x40, 0x7FE8);
    terrestrial.kind = network_kind::terrestrial;
    catalog_transport_stream channel = stream_of(0x7FE8, 0x7FE8, network_kind::terrestrial, "27");
    channel.terrestrial_delivery_system_descriptor =
        terrestrial_delivery_system{0x123, 3, 2, {3900}};
    channel.ts_information_descriptor =
        catalog_ts_information{5, text_of("ＸＸテレビ"), {{0x0F, {1024}}}};
    channel.frequency_khz = 557143;
    channel.physical_channel = 27;
    channel.services = {service_of(1024, 0x01, hostile_name, "ＸＸ")};
    terrestrial.transport_streams = {channel};

    catalog_network cable;
    cable.network_id = 0xFFFE;
    cable.kind = network_kind::cable;
    catalog_transport_stream cable_stream = stream_of(0xFFFE, 1, network_kind::cable, "C13");
    cable_stream.in_nit = false; // known from its SDT alone
    cable_stream.services = {service_of(1, 0x01, "Cable one", "")};
    cable.transport_streams = {cable_stream};

    out.networks = {bs, terrestrial, cable};
    out.complete = false;
    out.missing.sdts = {{.network_id = 4, .original_network_id = 4, .transport_stream_id = 0x4011}};
    out.recordings = {{"a.ts", 188, 10, 1880, false, {}}, {"b.ts", 192, 5, 960, true, {}}};
    return out;
}

// The fixture with what the configuration files use besides: a 110 degrees CS network whose
// transponder two NITs list, a second terrestrial stream on the same channel (a relay heard in
// another recording) with a TS name of its own, the terrestrial one-segment service named by the
// partial reception descriptor, a cable delivery descriptor, and a tab in a network name.
catalog tuner_fixture() {
    catalog out = fixture();
    catalog_network cs;
    cs.network_id = 6;
    cs.nit = whole_table(0x40, 6);
    cs.kind = network_kind::cs_110;
    catalog_transport_stream cs2 = stream_of(6, 0x6020, network_kind::cs_110, "CS2");
    cs2.satellite_delivery_system_descriptor =
        satellite_delivery_system{1229100, 1100, 1, 2, 8, 288600, 8};
    cs2.frequency_khz = 12291000;
    cs2.services = {service_of(55, 0x01, "CS one", "CS")};
    cs.transport_streams = {cs2};
    catalog_network cs_other = cs;
    cs_other.network_id = 7;
    cs_other.transport_streams[0].services = {service_of(56, 0x01, "CS two", "CS")};

    catalog_network& terrestrial = out.networks[1];
    terrestrial.network_name = text_of("ＸＸ\tネット");
    catalog_transport_stream& channel = terrestrial.transport_streams[0];
    channel.services.push_back(service_of(1064, 0xC0, "ＸＸワンセグ", "ＸＸ"));
    channel.partial_reception_service_ids = {1064};
    catalog_transport_stream relay = channel;
    relay.transport_stream_id = 0x7FE9;
    relay.ts_information_descriptor->ts_name = text_of("ＸＸ中継");
    relay.services = {service_of(1025, 0x01, "ＸＸ２", "ＸＸ")};
    terrestrial.transport_streams.push_back(relay);

    catalog_transport_stream& cable = out.networks[2].transport_streams[0];
    cable.cable_delivery_system_descriptor = cable_delivery_system{930000, 1, 2, 3, 52740, 15};
    out.networks.insert(out.networks.begin() + 1, {cs, cs_other});
    return out;
}

// Checks an entry of a Mirakurun list: its four keys, and name, type and channel, the channel a
// quoted string (Mirakurun takes no number there, "27" included).
void expect_channel_entry(const YAML::Node& node, const std::string& name, const std::string& type,
                          const std::string& channel) {
    EXPECT_EQ(node.size(), 4u);
    EXPECT_EQ(node["name"].as<std::string>(), name);
    EXPECT_EQ(node["type"].as<std::string>(), type);
    EXPECT_EQ(node["channel"].as<std::string>(), channel);
    EXPECT_EQ(node["channel"].Tag(), "!");
}

// What print writes for the fixture.
template <typename printer> std::string printed(printer print) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    print(out);
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

} // namespace

TEST(text_listing, aligns_columns_by_display_width_and_marks_what_is_odd) {
    const catalog listed = fixture();
    const std::string text = printed([&](FILE* out) { text_listing_print(listed, {}, out); });
    // The wide names take two columns a character: the provider column starts in one column on
    // every service row. The hostile name's line feed and control byte are U+FFFD.
    EXPECT_EQ(text, R"(BS network 4 (0x0004)  星見ＢＳ
  BS01_0  11.72748 GHz  right-hand circular  tsid 16400 (0x4010)  onid 4 (0x0004)
       101  television  星見ハイビジョン        星見放送
       102  television  Hoshimi 2               星見放送  scrambled
       800  data        星見データ              星見放送
  BS01_1  11.72748 GHz  right-hand circular  tsid 16401 (0x4011)  onid 4 (0x0004)                  no SDT
       103  television                                    not in SDT

terrestrial network 32744 (0x7FE8)
  27      557.143 MHz   remote key 5         tsid 32744 (0x7FE8)  onid 32744 (0x7FE8)  ＸＸテレビ
      1024  television  a: b # c�- "d" \ � 'e'  ＸＸ

cable network 65534 (0xFFFE)  no NIT
  C13                                        tsid 1 (0x0001)      onid 65534 (0xFFFE)              not in NIT
         1  television  Cable one
)");
}

TEST(text_listing, a_name_too_wide_for_a_column_breaks_the_alignment_of_its_own_row_only) {
    const catalog listed = fixture();
    const std::string text = printed([&](FILE* out) { text_listing_print(listed, {}, out); });
    struct case_t {
        std::string name;
        std::string row; // the new row as written
    };
    const std::string wide(250, 'W');
    const std::string full_width = "ＸＸＸＸＸＸＸＸＸＸＸＸＸＸＸＸＸＸＸＸ"; // 40 columns
    const case_t cases[] = {
        {wide, "       104  television  " + wide + "  星見放送\n"},
        {full_width + "Y", "       104  television  " + full_width + "Y  星見放送\n"},
        // As wide as the bound: it widens the column of every service row.
        {full_width, ""},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        catalog widened = fixture();
        std::vector<catalog_service>& services = widened.networks[0].transport_streams[0].services;
        services.insert(services.begin() + 2, service_of(104, 0x01, c.name, "星見放送"));
        const std::string wider = printed([&](FILE* out) { text_listing_print(widened, {}, out); });
        if (c.row.empty()) {
            EXPECT_NE(wider.find("       101  television  星見ハイビジョン" + std::string(24, ' ') +
                                 "  星見放送\n"),
                      std::string::npos)
                << wider;
            continue;
        }
        // Every other row as it was, the new one behind 102.
        const size_t behind = text.find("       800");
        ASSERT_NE(behind, std::string::npos);
        EXPECT_EQ(wider, text.substr(0, behind) + c.row + text.substr(behind));
    }
}

TEST(channel_list, per_service_is_yaml_that_reads_back_to_the_chosen_services) {
    const catalog listed = fixture();
    channels_print_options options;
    options.per_service = true;
    const std::string text = printed([&](FILE* out) { channel_list_print(listed, options, out); });
    YAML::Node list;
    ASSERT_NO_THROW(list = YAML::Load(text)) << text;
    ASSERT_TRUE(list.IsSequence()) << text;
    // The data service is left out by the default types, the cable stream has no tuner type;
    // the service known only from the NIT is named by its channel and service_id.
    struct entry {
        std::string name, type, channel;
        int service_id;
    };
    const entry expected[] = {{"星見ハイビジョン", "BS", "BS01_0", 101},
                              {"Hoshimi 2", "BS", "BS01_0", 102},
                              {"BS01_1 103", "BS", "BS01_1", 103},
                              {hostile_name, "GR", "27", 1024}};
    ASSERT_EQ(list.size(), std::size(expected)) << text;
    for (size_t index = 0; index < list.size(); ++index) {
        const YAML::Node& node = list[index];
        expect_channel_entry(node, expected[index].name, expected[index].type,
                             expected[index].channel);
        EXPECT_EQ(node["serviceId"].as<int>(), expected[index].service_id);
    }

    options.types.reset();
    options.types.set(0xC0);
    const YAML::Node data_list =
        YAML::Load(printed([&](FILE* out) { channel_list_print(listed, options, out); }));
    ASSERT_EQ(data_list.size(), 1u);
    EXPECT_EQ(data_list[0]["serviceId"].as<int>(), 800);

    const std::string none = printed([&](FILE* out) { channel_list_print({}, options, out); });
    EXPECT_EQ(none, "[]\n");
    EXPECT_TRUE(YAML::Load(none).IsSequence());
}

TEST(tsv_listing, has_a_header_and_one_row_of_equal_width_per_service) {
    const catalog listed = fixture();
    const std::string text = printed([&](FILE* out) { tsv_listing_print(listed, {}, out); });
    std::istringstream lines(text);
    std::string line;
    std::vector<std::vector<std::string>> rows;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        std::string field;
        while (std::getline(cells, field, '\t')) {
            fields.push_back(field);
        }
        if (!line.empty() && line.back() == '\t') {
            fields.emplace_back();
        }
        rows.push_back(fields);
    }
    ASSERT_EQ(rows.size(), 1u + 6u); // the header, then 3 + 1 + 1 + 1 services
    EXPECT_EQ(rows[0][0], "network_kind");
    EXPECT_EQ(rows[0].back(), "service_name");
    for (const std::vector<std::string>& row : rows) {
        EXPECT_EQ(row.size(), rows[0].size()) << row[0];
    }
    EXPECT_EQ(rows[1][3], "BS01_0");
    EXPECT_EQ(rows[1][6], "11727480");
    EXPECT_EQ(rows[4][14], "0");   // 103: not in an SDT
    EXPECT_EQ(rows[4].back(), ""); // and without a name
    EXPECT_EQ(rows[5].back(), "a: b # c\\n- \"d\" \\\\ \x01 'e'");
}

TEST(json_listing, writes_absent_values_as_null_and_names_with_their_bytes) {
    const catalog listed = fixture();
    const nlohmann::json document =
        nlohmann::json::parse(printed([&](FILE* out) { json_listing_print(listed, {}, out); }));
    EXPECT_EQ(document["version"], json_listing_version);
    EXPECT_EQ(document["complete"], false);
    EXPECT_EQ(document["missing"]["sdts"][0]["transport_stream_id"], 0x4011);
    const nlohmann::json& bs = document["networks"][0];
    EXPECT_EQ(bs["network_name"], "星見ＢＳ");
    EXPECT_EQ(bs["network_name_bytes"], "0e41");
    const nlohmann::json& listed_only = bs["transport_streams"][1]["services"][0];
    EXPECT_EQ(listed_only["service_id"], 103);
    EXPECT_TRUE(listed_only["free_ca_mode"].is_null());
    EXPECT_TRUE(listed_only["service_name"].is_null());
    EXPECT_TRUE(bs["transport_streams"][1]["sdt"].is_null());
    const nlohmann::json& terrestrial = document["networks"][1]["transport_streams"][0];
    EXPECT_EQ(terrestrial["terrestrial_delivery_system"]["frequencies"][0], 3900);
    EXPECT_EQ(terrestrial["ts_information"]["ts_name"], "ＸＸテレビ");
    EXPECT_EQ(terrestrial["services"][0]["service_name"], hostile_name);
    EXPECT_TRUE(terrestrial["satellite_delivery_system"].is_null());
    // Recordings of two packet sizes share none.
    EXPECT_TRUE(document["statistics"]["packet_size"].is_null());
    EXPECT_EQ(document["statistics"]["bytes_read"], 1880 + 960);
}

// The document is written a piece at a time; read back and dumped whole by nlohmann, it must
// come out the same to the byte: indentation, commas, empty arrays and objects, key order and
// the replacement of invalid UTF-8 (a file name is any bytes).
TEST(json_listing, is_laid_out_as_nlohmann_dumps_the_whole_document) {
    catalog incomplete = tuner_fixture();
    incomplete.networks[0].nit = {0x40, 4, 1, 3, {0b0010}, false};
    incomplete.networks[0].transport_streams[0].services.clear();
    incomplete.networks.push_back({0x10, {}, std::nullopt, network_kind::unknown, {}});
    incomplete.missing = {
        true, true, {{0x40, -1, 4, 0}, {0x40, -1, 4, 2}}, {{4, 4, 0x4011}}, {{0x42, 4, 0x4010, 1}}};
    incomplete.recordings.push_back({"bad \xFF\xC3 name.ts", -1, 0, 0, false, {}});
    catalog only_recordings;
    only_recordings.recordings = {{"\xE3\x81.ts", 188, 1, 188, false, {}}};
    const catalog cases[] = {{}, fixture(), incomplete, only_recordings};
    for (const catalog& listed : cases) {
        const std::string text = printed([&](FILE* out) { json_listing_print(listed, {}, out); });
        ASSERT_TRUE(nlohmann::ordered_json::accept(text)) << text;
        EXPECT_EQ(text, nlohmann::ordered_json::parse(text).dump(2) + "\n");
    }
}

TEST(channel_style, spells_each_kind_of_channel_id_as_its_tuner_command_does) {
    struct case_t {
        network_kind kind;
        int32_t transport_stream_id;
        const char* channel_id;
        const char* recpt1;
        const char* recisdb;
    };
    const case_t cases[] = {
        {network_kind::terrestrial, 0x7FE8, "27", "27", "T27"},
        {network_kind::terrestrial, 0x7FE8, "13", "13", "T13"},
        {network_kind::bs, 0x40F1, "BS15_0", "BS15_0", "BS15_0"}, // the model's slot, not bits 2-0
        {network_kind::cs_110, 0x6020, "CS2", "CS2", "CS02"},
        {network_kind::cs_110, 0x7180, "CS24", "CS24", "CS24"},
        {network_kind::cable, 1, "C13", "C13", "C13"},
        {network_kind::terrestrial, 0x7FE8, "", "", ""},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.channel_id);
        const catalog_transport_stream ts =
            stream_of(1, c.transport_stream_id, c.kind, c.channel_id);
        EXPECT_EQ(channel_id_styled(ts, channel_style::recpt1), c.recpt1);
        EXPECT_EQ(channel_id_styled(ts, channel_style::recisdb), c.recisdb);
    }
}

TEST(channel_style, reaches_every_format_that_writes_a_channel_id) {
    const catalog listed = tuner_fixture();
    channels_print_options recisdb;
    recisdb.style = channel_style::recisdb;
    for (const output_format& format : output_formats()) {
        SCOPED_TRACE(format.name);
        const std::string plain = printed([&](FILE* out) { format.print(listed, {}, out); });
        const std::string styled = printed([&](FILE* out) { format.print(listed, recisdb, out); });
        if (std::string(format.name) == "edcb") {
            EXPECT_EQ(styled, plain); // ChSet5.txt has no channel column
            continue;
        }
        EXPECT_NE(styled.find("T27"), std::string::npos);
        EXPECT_NE(styled.find("CS02"), std::string::npos);
        EXPECT_EQ(styled.find("CS2\""), std::string::npos);
        EXPECT_EQ(plain.find("T27"), std::string::npos);
        EXPECT_EQ(plain.find("CS02"), std::string::npos);
    }
}

TEST(channel_list, gives_one_entry_per_physical_channel_that_mirakurun_loads) {
    const catalog listed = tuner_fixture();
    const std::string text = printed([&](FILE* out) { channel_list_print(listed, {}, out); });
    YAML::Node list;
    ASSERT_NO_THROW(list = YAML::Load(text)) << text;
    ASSERT_TRUE(list.IsSequence()) << text;
    // BS by channel id; CS2 of both CS networks once; the terrestrial channel by its TS name,
    // once for both of its streams; the cable stream has no tuner type.
    struct entry {
        std::string name, type, channel;
    };
    const entry expected[] = {{"BS01_0", "BS", "BS01_0"},
                              {"BS01_1", "BS", "BS01_1"},
                              {"CS2", "CS", "CS2"},
                              {"ＸＸテレビ", "GR", "27"}};
    ASSERT_EQ(list.size(), std::size(expected)) << text;
    for (size_t index = 0; index < list.size(); ++index) {
        const YAML::Node& node = list[index];
        expect_channel_entry(node, expected[index].name, expected[index].type,
                             expected[index].channel);
        EXPECT_EQ(node["isDisabled"].as<bool>(), false);
        EXPECT_EQ(node["isDisabled"].Scalar(), "false");
    }

    // Without a TS name, the terrestrial channel takes its network's name.
    catalog unnamed = tuner_fixture();
    for (catalog_transport_stream& ts : unnamed.networks[3].transport_streams) {
        ts.ts_information_descriptor.reset();
    }
    const YAML::Node renamed =
        YAML::Load(printed([&](FILE* out) { channel_list_print(unnamed, {}, out); }));
    EXPECT_EQ(renamed[3]["name"].as<std::string>(), "ＸＸ\tネット");
}

TEST(mirakc_listing, is_a_channels_mapping_with_only_the_keys_mirakc_knows) {
    const catalog listed = tuner_fixture();
    struct case_t {
        bool per_service;
        std::vector<std::vector<int>> services;
    };
    const case_t cases[] = {
        {false, {{}, {}, {}, {}}},
        // The chosen services: the data services are not among the default types.
        {true, {{101, 102}, {103}, {55, 56}, {1024, 1025}}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.per_service);
        channels_print_options options;
        options.per_service = c.per_service;
        const std::string text =
            printed([&](FILE* out) { mirakc_listing_print(listed, options, out); });
        YAML::Node document;
        ASSERT_NO_THROW(document = YAML::Load(text)) << text;
        ASSERT_TRUE(document.IsMap());
        EXPECT_EQ(document.size(), 1u);
        const YAML::Node channels = document["channels"];
        ASSERT_TRUE(channels.IsSequence()) << text;
        ASSERT_EQ(channels.size(), c.services.size()) << text;
        const char* channel_ids[] = {"BS01_0", "BS01_1", "CS2", "27"};
        const int32_t tsids[] = {16400, 16401, 0, 0};
        for (size_t index = 0; index < channels.size(); ++index) {
            const YAML::Node& entry = channels[index];
            std::vector<std::string> keys;
            for (const auto& key : entry) {
                keys.push_back(key.first.as<std::string>());
            }
            // BS is tuned by transport stream id where the tuner takes one (recisdb's
            // --tsid): a renumbering of the transponder's slots then changes nothing.
            const bool bs = entry["type"].as<std::string>() == "BS";
            std::vector<std::string> expected_keys = {
                "name", "type", "channel", "services", "excluded-services", "disabled"};
            if (bs) {
                expected_keys.insert(expected_keys.begin() + 3, "extra-args");
                EXPECT_EQ(entry["extra-args"].as<std::string>(),
                          "--tsid " + std::to_string(tsids[index]));
            }
            EXPECT_EQ(keys, expected_keys);
            EXPECT_EQ(entry["channel"].as<std::string>(), channel_ids[index]);
            EXPECT_EQ(entry["channel"].Tag(), "!");
            ASSERT_TRUE(entry["services"].IsSequence());
            EXPECT_EQ(entry["services"].as<std::vector<int>>(), c.services[index]);
            EXPECT_TRUE(entry["excluded-services"].IsSequence());
            EXPECT_EQ(entry["excluded-services"].size(), 0u);
            EXPECT_EQ(entry["disabled"].as<bool>(), false);
        }
    }
    const YAML::Node none =
        YAML::Load(printed([&](FILE* out) { mirakc_listing_print({}, {}, out); }));
    EXPECT_TRUE(none["channels"].IsSequence());
    EXPECT_EQ(none["channels"].size(), 0u);
}

TEST(edcb_listing, writes_chset5_lines_as_edcbs_own_scan_does) {
    catalog listed = tuner_fixture();
    // The video types EDCB marks for EPG and search, and those it does not: temporary video and
    // radio; a service without a type (an SDT entry without a service descriptor) is no line.
    catalog_transport_stream& bs = listed.networks[0].transport_streams[0];
    bs.services.insert(bs.services.end(), {service_of(810, 0xA1, "臨時", "星見放送"),
                                           service_of(811, 0xA5, "プロモ", "星見放送"),
                                           service_of(812, 0xAD, "星見4K", "星見放送"),
                                           service_of(813, 0x02, "星見ラジオ", "星見放送")});
    catalog_service untyped = service_of(814, -1, "", "");
    untyped.service_descriptor.reset();
    bs.services.push_back(untyped);
    // The relay's TS name empty: its network name stands in, as where there is no descriptor.
    listed.networks[3].transport_streams[1].ts_information_descriptor->ts_name = text_of("");
    std::string error;
    using row = std::vector<std::string>;
    // The tab of the network name and the hostile name's line feed become spaces; the service
    // that no SDT named takes its channel id and service_id.
    const std::string hostile = "a: b # c - \"d\" \\ \x01 'e'";
    const std::vector<row> expected = {
        {"星見ハイビジョン", "星見ＢＳ", "4", "16400", "101", "1", "0", "1", "1"},
        {"Hoshimi 2", "星見ＢＳ", "4", "16400", "102", "1", "0", "1", "1"},
        {"星見データ", "星見ＢＳ", "4", "16400", "800", "192", "0", "0", "0"},
        {"臨時", "星見ＢＳ", "4", "16400", "810", "161", "0", "0", "0"},
        {"プロモ", "星見ＢＳ", "4", "16400", "811", "165", "0", "1", "1"},
        {"星見4K", "星見ＢＳ", "4", "16400", "812", "173", "0", "1", "1"},
        {"星見ラジオ", "星見ＢＳ", "4", "16400", "813", "2", "0", "0", "0"},
        {"BS01_1 103", "星見ＢＳ", "4", "16401", "103", "1", "0", "1", "1"},
        {"CS one", "", "6", "24608", "55", "1", "0", "1", "1"},
        {"CS two", "", "6", "24608", "56", "1", "0", "1", "1"},
        {hostile, "ＸＸテレビ", "32744", "32744", "1024", "1", "0", "1", "1"},
        {"ＸＸワンセグ", "ＸＸテレビ", "32744", "32744", "1064", "192", "1", "0", "0"},
        {"ＸＸ２", "ＸＸ ネット", "32744", "32745", "1025", "1", "0", "1", "1"},
        {"Cable one", "", "65534", "1", "1", "1", "0", "1", "1"},
    };
    // The print options' default types (television and radio) take nothing away: EDCB lists
    // the one-segment and data services, and --types filters the catalogue before any printer.
    channels_print_options every_type;
    every_type.types.set();
    for (const channels_print_options& options : {channels_print_options{}, every_type}) {
        const auto lines = chset5_read(
            printed([&](FILE* out) { edcb_listing_print(listed, options, out); }), error);
        ASSERT_TRUE(lines) << error;
        EXPECT_EQ(*lines, expected);
    }
    // An empty list is the mark alone.
    EXPECT_EQ(printed([&](FILE* out) { edcb_listing_print({}, {}, out); }), "\xEF\xBB\xBF");
}

TEST(dvbv5_listing, libdvbv5_reads_each_delivery_system_with_its_units) {
    const catalog listed = tuner_fixture();
    const std::string text = printed([&](FILE* out) { dvbv5_listing_print(listed, {}, out); });
    const auto entries = dvbv5_read(text);
    ASSERT_TRUE(entries) << text;
    // One entry per channel: the CS transponder of both networks once, the terrestrial relay
    // on the same channel not again. Satellite frequencies in kHz behind the 110BS converter,
    // the others in Hz; the stream id is the transport_stream_id.
    ASSERT_EQ(entries->size(), 5u) << text;
    const dvbv5_entry& bs = (*entries)[0];
    EXPECT_EQ(bs.channel, "BS01_0");
    EXPECT_EQ(bs.delivery_system, SYS_ISDBS);
    EXPECT_EQ(bs.lnb, "110BS");
    EXPECT_GE(dvb_sat_search_lnb(bs.lnb.c_str()), 0);
    EXPECT_EQ(bs.frequency, 11727480);
    EXPECT_EQ(bs.stream_id, 0x4010);
    EXPECT_EQ(bs.polarization, POLARIZATION_R);
    EXPECT_EQ((*entries)[1].stream_id, 0x4011);
    const dvbv5_entry& cs = (*entries)[2];
    EXPECT_EQ(cs.channel, "CS2");
    EXPECT_EQ(cs.frequency, 12291000);
    EXPECT_EQ(cs.stream_id, 0x6020);
    EXPECT_EQ(cs.polarization, POLARIZATION_L);
    const dvbv5_entry& terrestrial = (*entries)[3];
    EXPECT_EQ(terrestrial.channel, "27");
    EXPECT_EQ(terrestrial.delivery_system, SYS_ISDBT);
    EXPECT_EQ(terrestrial.frequency, 557142857);
    EXPECT_EQ(terrestrial.bandwidth_hz, 6000000);
    EXPECT_EQ(terrestrial.guard_interval, GUARD_INTERVAL_1_4);
    EXPECT_EQ(terrestrial.transmission_mode, TRANSMISSION_MODE_8K);
    const dvbv5_entry& cable = (*entries)[4];
    EXPECT_EQ(cable.channel, "C13");
    EXPECT_EQ(cable.delivery_system, SYS_ISDBC);
    EXPECT_EQ(cable.frequency, 93000000);
    EXPECT_EQ(cable.symbol_rate, 5274000);
    EXPECT_EQ(cable.modulation, QAM_64);

    // A stream without a channel id is named by its transport_stream_id; one with no delivery
    // descriptor of its kind, or no chosen service, is left out.
    catalog odd = tuner_fixture();
    odd.networks[4].transport_streams[0].channel_id.clear();
    odd.networks[0].transport_streams[1].satellite_delivery_system_descriptor.reset();
    odd.networks[1].transport_streams[0].services[0].service_type = 0xC0;
    odd.networks[2].transport_streams[0].services[0].service_type = 0xC0;
    const auto odd_entries =
        dvbv5_read(printed([&](FILE* out) { dvbv5_listing_print(odd, {}, out); }));
    ASSERT_TRUE(odd_entries);
    std::vector<std::string> names;
    for (const dvbv5_entry& entry : *odd_entries) {
        names.push_back(entry.channel);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"BS01_0", "27", "TS1"}));
    EXPECT_EQ(printed([&](FILE* out) { dvbv5_listing_print({}, {}, out); }), "");
}
