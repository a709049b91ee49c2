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
#include "channels/json_listing.h"
#include "channels/text_listing.h"
#include "channels/tsv_listing.h"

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
catalog_transport_stream stream_of(int32_t transport_stream_id, int32_t original_network_id,
                                   network_kind kind, const std::string& channel_id) {
    catalog_transport_stream ts;
    ts.transport_stream_id = transport_stream_id;
    ts.original_network_id = original_network_id;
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
    catalog_transport_stream first = stream_of(0x4010, 4, network_kind::bs, "BS01_0");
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
    channel.ts_information_descriptor = ts_information{5, text_of("ＸＸテレビ"), {{0x0F, {1024}}}};
    channel.frequency_khz = 557143;
    channel.physical_channel = 27;
    channel.services = {service_of(1024, 0x01, hostile_name, "ＸＸ")};
    terrestrial.transport_streams = {channel};

    catalog_network cable;
    cable.network_id = 0xFFFE;
    cable.kind = network_kind::cable;
    catalog_transport_stream cable_stream = stream_of(1, 0xFFFE, network_kind::cable, "C13");
    cable_stream.in_nit = false; // known from its SDT alone
    cable_stream.services = {service_of(1, 0x01, "Cable one", "")};
    cable.transport_streams = {cable_stream};

    out.networks = {bs, terrestrial, cable};
    out.complete = false;
    out.missing.sdts = {{4, 0x4011, 4}};
    out.recordings = {{"a.ts", 188, 10, 1880, false, {}}, {"b.ts", 192, 5, 960, true, {}}};
    return out;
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
    const std::string text = printed([&](FILE* out) { text_listing_print(listed, out); });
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
    const std::string text = printed([&](FILE* out) { text_listing_print(listed, out); });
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
        const std::string wider = printed([&](FILE* out) { text_listing_print(widened, out); });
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

TEST(channel_list, is_yaml_that_reads_back_to_the_chosen_services) {
    const catalog listed = fixture();
    const std::string text =
        printed([&](FILE* out) { channel_list_print(listed, service_type_set_broadcast(), out); });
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
        EXPECT_EQ(node.size(), 4u);
        EXPECT_EQ(node["name"].as<std::string>(), expected[index].name);
        EXPECT_EQ(node["type"].as<std::string>(), expected[index].type);
        EXPECT_EQ(node["channel"].as<std::string>(), expected[index].channel);
        EXPECT_EQ(node["channel"].Tag(), "!"); // quoted: a string, "27" included
        EXPECT_EQ(node["serviceId"].as<int>(), expected[index].service_id);
    }

    service_type_set data;
    data.set(0xC0);
    const YAML::Node data_list =
        YAML::Load(printed([&](FILE* out) { channel_list_print(listed, data, out); }));
    ASSERT_EQ(data_list.size(), 1u);
    EXPECT_EQ(data_list[0]["serviceId"].as<int>(), 800);

    const std::string none = printed([&](FILE* out) { channel_list_print({}, data, out); });
    EXPECT_EQ(none, "[]\n");
    EXPECT_TRUE(YAML::Load(none).IsSequence());
}

TEST(tsv_listing, has_a_header_and_one_row_of_equal_width_per_service) {
    const catalog listed = fixture();
    const std::string text = printed([&](FILE* out) { tsv_listing_print(listed, out); });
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
        nlohmann::json::parse(printed([&](FILE* out) { json_listing_print(listed, out); }));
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
