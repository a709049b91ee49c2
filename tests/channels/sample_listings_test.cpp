// satsi-channels on the bundled sample recordings, end to end: every format of the table of
// formats byte for byte against its expected file, the JSON document read back against the
// catalogue gathered in process, the TSV's header and row count, the configuration files read
// back by the parsers of the programs they are for (yaml-cpp for Mirakurun's and mirakc's,
// libdvbv5 for its channel file, a reader of ChSet5.txt's layout for EDCB's), and the M2TS and
// 204-byte copies giving the listing of the BS recording.
//
// The expected files are the program's own output, checked by eye when they were written. After
// a deliberate change of a listing, or a run added to the table below, write them all again and
// read the difference:
//   cmake --build build --target regenerate-channel-listings
//   git diff tests/channels/expected/
// The target runs this test with SATSI_REGENERATE_EXPECTED=1, which writes each listing to its
// file instead of comparing it; the runs' statuses and messages are checked all the same.
// Each run has a file NAME.FORMAT for every format of the table of formats, and
// NAME.FORMAT-per-service for the per-service forms of mirakurun and mirakc.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <yaml-cpp/yaml.h>

#include <libdvbv5/dvb-v5-std.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "channels/channels_run.h"
#include "channels/listing_words.h"
#include "channels/output_formats.h"
#include "config_readers.h"
#include "run_channels.h"
#include "stream_builder.h"

namespace sb = stream_builder;

namespace {

// A run whose listings are kept: its name, its options and the recordings it reads, as named
// in the build folder.
struct sample_run {
    // First part of the expected files' names: "bs" with the suffix "json" is kept as bs.json. It
    // also labels failure messages through SCOPED_TRACE, so two runs with one name would share
    // their files.
    const char* name;
    // Command-line options that belong to the run itself and go in front of those a test adds.
    // gathered() translates them for the in-process reading and knows only --all-networks.
    std::vector<std::string> options;
    // Several files are given to one run of the program and gathered into one catalogue, in this
    // order, which is also the order in which the recordings are compared.
    std::vector<std::string> files;
    // The exit status the program must end with. In regenerating mode a listing is written only
    // when the run ended with it.
    int status;
};

// Some tests pick entries by position: index 0 as the BS recording and index 2 as terrestrial-27.
// New runs therefore belong at the end. The last entry reads the three terrestrial files together,
// so joining several recordings is covered as well as each file alone.
const sample_run sample_runs[] = {
    {"bs", {}, {"sample.ts"}, 0},
    {"cs", {"--all-networks"}, {"sample-cs.ts"}, 0},
    {"terrestrial-27", {}, {"sample-terrestrial-27.ts"}, 0},
    {"terrestrial-26", {}, {"sample-terrestrial-26.ts"}, 0},
    {"terrestrial-25", {}, {"sample-terrestrial-25.ts"}, 0},
    {"terrestrial",
     {},
     {"sample-terrestrial-27.ts", "sample-terrestrial-26.ts", "sample-terrestrial-25.ts"},
     0},
};

// The forms that each run's listings are kept in: every format of the table, and the
// per-service forms of the two channel lists.
struct listing_form {
    // The value handed to --format, which is not always the file's suffix: the per-service form of
    // mirakc has the format "mirakc" and the suffix "mirakc-per-service".
    std::string format;
    std::vector<std::string> options;
    std::string file_suffix;
};

// Builds the list from the program's own table, so a format added there is tested at once and
// needs an expected file for each run. The per-service forms are options rather than formats and
// have to be named here by hand.
std::vector<listing_form> listing_forms() {
    std::vector<listing_form> out;
    for (const output_format& format : output_formats()) {
        out.push_back({format.name, {}, format.name});
    }
    for (const char* format : {"mirakurun", "mirakc"}) {
        // The suffix gets its own ending, as the plain and the per-service form would otherwise
        // claim the same expected file.
        out.push_back({format, {"--per-service"}, std::string(format) + "-per-service"});
    }
    return out;
}

// Runs the program in the build folder, where the samples are.
channels_outcome run_in_build(std::vector<std::string> args) {
    // Only the folder is set. The other defaults of channels_io hold: standard input is /dev/null,
    // and standard output and standard error are captured.
    channels_io io;
    io.working_directory = SATSI_BUILD_DIR;
    return run_channels(args, io);
}

// Puts the command line together as the run's options, the test's additions, the format and then
// the files. The outcome comes back unchecked, so a caller that cares about the status or the
// messages has to look at them itself.
channels_outcome run_sample(const sample_run& run, const std::string& format,
                            const std::vector<std::string>& more_options = {}) {
    std::vector<std::string> args = run.options;
    args.insert(args.end(), more_options.begin(), more_options.end());
    args.push_back("--format=" + format);
    args.insert(args.end(), run.files.begin(), run.files.end());
    return run_in_build(args);
}

// getline drops the line ends and reports no empty line behind a final newline: "a\nb\n" gives two
// lines, not three. The row count of the TSV test rests on this.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        out.push_back(line);
    }
    return out;
}

// The catalogue of the run's files gathered in this process, as the program gathers it.
catalog gathered(const sample_run& run) {
    // Starts from the default options and sets only what the run's own options change. A run with
    // another option that affects the gathering needs it carried over here too, or the catalogue
    // would differ from the one behind the program's document.
    channels_options options;
    options.all_networks =
        std::find(run.options.begin(), run.options.end(), "--all-networks") != run.options.end();
    // One gatherer takes all files of the run, and the catalogue is built once, after the last of
    // them, as a network's streams may be spread over several recordings.
    catalog_gatherer gatherer;
    catalog_gatherer_init(gatherer, channels_gatherer_options(options));
    for (const std::string& file : run.files) {
        packet_source source;
        // The full path is needed because this process does not change its folder, whereas the
        // program is started in the build folder and finds the bare name. EXPECT is used since
        // ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(packet_source_open(source, std::string(SATSI_BUILD_DIR) + "/" + file,
                                       channels_source_options(options)));
        // The bare file name is passed on, the same word the program gets on its command line, so
        // that the names of the recordings can agree in expect_document().
        EXPECT_TRUE(channels_read_source(gatherer, source, file, nullptr));
    }
    return catalog_build(gatherer);
}

using nlohmann::json;

// A model value that holds -1 for "not given", as the document writes it.
json or_null(int64_t value) {
    // Only negative values become null. Zero is a given value and stays a number: a free_ca_mode
    // of 0 must read 0 in the document, while -1 must read null.
    return value < 0 ? json(nullptr) : json(value);
}

// Bytes as the document writes them.
std::string hex(const std::vector<uint8_t>& bytes) {
    // Two lowercase digits for each byte with no separator, so the bytes 0x0A 0xFF give "0aff".
    // The buffer of three holds the two digits and the terminating zero that snprintf writes.
    std::string out;
    for (const uint8_t byte : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", byte);
        out += digits;
    }
    return out;
}

// Checks the two fields a text takes in the document: the decoded text under the key and the raw
// bytes in hex under the key with "_bytes" added. A null pointer stands for a text that was not
// given, and then both fields must be null rather than empty strings.
void expect_text(const json& object, const std::string& key, const catalog_text* text) {
    if (text == nullptr) {
        EXPECT_TRUE(object[key].is_null()) << key;
        EXPECT_TRUE(object[key + "_bytes"].is_null()) << key;
        return;
    }
    EXPECT_EQ(object[key], text->text) << key;
    EXPECT_EQ(object[key + "_bytes"], hex(text->bytes)) << key;
}

// A negative table_id marks a sub-table that was not received. The document then holds null in
// place of the whole object, so the check returns before it looks at any field.
void expect_sub_table(const json& object, const catalog_sub_table& table) {
    if (table.table_id < 0) {
        EXPECT_TRUE(object.is_null());
        return;
    }
    EXPECT_EQ(object["table_id"], table.table_id);
    EXPECT_EQ(object["table_id_extension"], table.table_id_extension);
    EXPECT_EQ(object["version_number"], table.version_number);
    EXPECT_EQ(object["last_section_number"], table.last_section_number);
    EXPECT_EQ(object["complete"], table.complete);
    // The missing section numbers are worked out from the sub-table by the catalogue's own
    // function and turned into a JSON array, so their order counts as well as their values.
    EXPECT_EQ(object["missing_sections"], json(catalog_sub_table_missing(table)));
}

void expect_service(const json& object, const catalog_service& service) {
    // The size is checked so that a field added to the document without a check here is noticed.
    // The fifteen are the ten compared with single values up to free_ca_mode, the descriptor's
    // service type, and a text and a bytes field for each of the two names.
    EXPECT_EQ(object.size(), 15u);
    EXPECT_EQ(object["service_id"], service.service_id);
    EXPECT_EQ(object["in_sdt"], service.in_sdt);
    EXPECT_EQ(object["in_service_list"], service.in_service_list);
    EXPECT_EQ(object["service_type"], or_null(service.service_type));
    EXPECT_EQ(object["service_list_service_type"], or_null(service.service_list_service_type));
    EXPECT_EQ(object["eit_user_defined_flags"], or_null(service.EIT_user_defined_flags));
    EXPECT_EQ(object["eit_schedule_flag"], or_null(service.EIT_schedule_flag));
    EXPECT_EQ(object["eit_present_following_flag"], or_null(service.EIT_present_following_flag));
    EXPECT_EQ(object["running_status"], or_null(service.running_status));
    EXPECT_EQ(object["free_ca_mode"], or_null(service.free_CA_mode));
    // The service descriptor may be absent. Its service type and both names must then be null,
    // which expect_text() checks when it is handed a null pointer.
    const auto& descriptor = service.service_descriptor;
    EXPECT_EQ(object["service_descriptor_service_type"],
              descriptor ? json(descriptor->service_type) : json(nullptr));
    expect_text(object, "service_provider_name",
                descriptor ? &descriptor->service_provider_name : nullptr);
    expect_text(object, "service_name", descriptor ? &descriptor->service_name : nullptr);
}

void expect_transport_stream(const json& object, const catalog_transport_stream& ts) {
    SCOPED_TRACE(ts.transport_stream_id);
    // Ten plain fields, four descriptors, the SDT and the list of services make sixteen. A new
    // field in the document has to be counted here and given a check of its own below.
    EXPECT_EQ(object.size(), 16u);
    EXPECT_EQ(object["transport_stream_id"], ts.transport_stream_id);
    EXPECT_EQ(object["original_network_id"], ts.original_network_id);
    EXPECT_EQ(object["in_nit"], ts.in_nit);
    EXPECT_EQ(object["network_kind"], network_kind_key(ts.kind));
    // An empty channel id in the model means there is none, and the document says so with null.
    // Both arms are wrapped in json because the conditional operator needs one common type.
    EXPECT_EQ(object["channel_id"], ts.channel_id.empty() ? json(nullptr) : json(ts.channel_id));
    EXPECT_EQ(object["relative_ts_number"], or_null(ts.relative_ts_number));
    EXPECT_EQ(object["transport_stream_id_low_bits"], or_null(ts.transport_stream_id_low_bits));
    EXPECT_EQ(object["frequency_khz"], or_null(ts.frequency_khz));
    EXPECT_EQ(object["intermediate_frequency_khz"], or_null(ts.intermediate_frequency_khz));
    EXPECT_EQ(object["physical_channel"], or_null(ts.physical_channel));
    // The descriptor's key must hold null when the stream has no such descriptor, and the else
    // branch checks that. The cable, terrestrial and TS information blocks below follow the same
    // pattern.
    if (const auto& satellite = ts.satellite_delivery_system_descriptor) {
        const json& field = object["satellite_delivery_system"];
        EXPECT_EQ(field["frequency"], satellite->frequency);
        EXPECT_EQ(field["orbital_position"], satellite->orbital_position);
        EXPECT_EQ(field["west_east_flag"], satellite->west_east_flag);
        EXPECT_EQ(field["polarisation"], satellite->polarisation);
        EXPECT_EQ(field["modulation"], satellite->modulation);
        EXPECT_EQ(field["symbol_rate"], satellite->symbol_rate);
        EXPECT_EQ(field["fec_inner"], satellite->FEC_inner);
    } else {
        EXPECT_TRUE(object["satellite_delivery_system"].is_null());
    }
    if (const auto& cable = ts.cable_delivery_system_descriptor) {
        const json& field = object["cable_delivery_system"];
        EXPECT_EQ(field["frequency"], cable->frequency);
        EXPECT_EQ(field["frame_type"], cable->frame_type);
        EXPECT_EQ(field["fec_outer"], cable->FEC_outer);
        EXPECT_EQ(field["modulation"], cable->modulation);
        EXPECT_EQ(field["symbol_rate"], cable->symbol_rate);
        EXPECT_EQ(field["fec_inner"], cable->FEC_inner);
    } else {
        EXPECT_TRUE(object["cable_delivery_system"].is_null());
    }
    if (const auto& terrestrial = ts.terrestrial_delivery_system_descriptor) {
        const json& field = object["terrestrial_delivery_system"];
        EXPECT_EQ(field["area_code"], terrestrial->area_code);
        EXPECT_EQ(field["guard_interval"], terrestrial->guard_interval);
        EXPECT_EQ(field["transmission_mode"], terrestrial->transmission_mode);
        EXPECT_EQ(field["frequencies"], json(terrestrial->frequencies));
    } else {
        EXPECT_TRUE(object["terrestrial_delivery_system"].is_null());
    }
    if (const auto& information = ts.ts_information_descriptor) {
        const json& field = object["ts_information"];
        EXPECT_EQ(field["remote_control_key_id"], information->remote_control_key_id);
        expect_text(field, "ts_name", &information->ts_name);
        // The sizes must agree before the loop indexes both lists. A failed ASSERT leaves only
        // this function, so the stream's SDT and services go unchecked then, while the caller goes
        // on with the next stream.
        ASSERT_EQ(field["transmission_types"].size(), information->transmission_types.size());
        for (size_t index = 0; index < information->transmission_types.size(); ++index) {
            const auto& type = information->transmission_types[index];
            EXPECT_EQ(field["transmission_types"][index]["transmission_type_info"],
                      type.transmission_type_info);
            EXPECT_EQ(field["transmission_types"][index]["service_ids"], json(type.service_ids));
        }
    } else {
        EXPECT_TRUE(object["ts_information"].is_null());
    }
    expect_sub_table(object["sdt"], ts.sdt);
    // Services are compared position by position, so the document has to keep the catalogue's
    // order. Equal sizes are a precondition of the indexing below.
    ASSERT_EQ(object["services"].size(), ts.services.size());
    for (size_t index = 0; index < ts.services.size(); ++index) {
        expect_service(object["services"][index], ts.services[index]);
    }
}

// Used for missing NIT and SDT sections alike. The original_network_id may be "not given", which
// is why it alone goes through or_null().
void expect_missing_section(const json& object, const catalog_missing_section& section) {
    EXPECT_EQ(object["table_id"], section.table_id);
    EXPECT_EQ(object["table_id_extension"], section.table_id_extension);
    EXPECT_EQ(object["original_network_id"], or_null(section.original_network_id));
    EXPECT_EQ(object["section_number"], section.section_number);
}

// Serves both the totals of the document and the counts of each recording. The bytes_read of the
// totals is no member of catalog_statistics and is checked at the end of expect_document().
void expect_statistics(const json& object, const catalog_statistics& statistics) {
    EXPECT_EQ(object["sections_taken"], statistics.sections_taken);
    EXPECT_EQ(object["sections_repeated"], statistics.sections_repeated);
    EXPECT_EQ(object["crc_failures"], statistics.crc_failures);
    EXPECT_EQ(object["sections_not_current"], statistics.sections_not_current);
    EXPECT_EQ(object["version_changes"], statistics.version_changes);
    EXPECT_EQ(object["sections_other"], statistics.sections_other);
}

// Every field of the document against the catalogue it was written from.
void expect_document(const json& document, const catalog& listed) {
    // The six keys are version, complete, networks, missing, statistics and recordings. Each is
    // looked at below, so a seventh fails here until it gets a check.
    EXPECT_EQ(document.size(), 6u);
    EXPECT_EQ(document["version"], 1);
    EXPECT_EQ(document["complete"], listed.complete);
    ASSERT_EQ(document["networks"].size(), listed.networks.size());
    for (size_t index = 0; index < listed.networks.size(); ++index) {
        const json& object = document["networks"][index];
        const catalog_network& network = listed.networks[index];
        SCOPED_TRACE(network.network_id);
        // Six again: the network name counts twice, once as text and once as bytes, next to the
        // id, the kind, the NIT and the streams.
        EXPECT_EQ(object.size(), 6u);
        EXPECT_EQ(object["network_id"], network.network_id);
        EXPECT_EQ(object["network_kind"], network_kind_key(network.kind));
        expect_text(object, "network_name",
                    network.network_name ? &*network.network_name : nullptr);
        expect_sub_table(object["nit"], network.nit);
        ASSERT_EQ(object["transport_streams"].size(), network.transport_streams.size());
        for (size_t ts = 0; ts < network.transport_streams.size(); ++ts) {
            expect_transport_stream(object["transport_streams"][ts], network.transport_streams[ts]);
        }
    }
    const json& missing = document["missing"];
    EXPECT_EQ(missing["nit_actual"], listed.missing.nit_actual);
    EXPECT_EQ(missing["nit_other"], listed.missing.nit_other);
    ASSERT_EQ(missing["nit_sections"].size(), listed.missing.nit_sections.size());
    for (size_t index = 0; index < listed.missing.nit_sections.size(); ++index) {
        expect_missing_section(missing["nit_sections"][index], listed.missing.nit_sections[index]);
    }
    ASSERT_EQ(missing["sdt_sections"].size(), listed.missing.sdt_sections.size());
    for (size_t index = 0; index < listed.missing.sdt_sections.size(); ++index) {
        expect_missing_section(missing["sdt_sections"][index], listed.missing.sdt_sections[index]);
    }
    ASSERT_EQ(missing["sdts"].size(), listed.missing.sdts.size());
    for (size_t index = 0; index < listed.missing.sdts.size(); ++index) {
        // An entry here stands for a whole SDT that never came, named by its network and stream,
        // unlike sdt_sections, which lists single sections.
        EXPECT_EQ(missing["sdts"][index]["network_id"], listed.missing.sdts[index].network_id);
        EXPECT_EQ(missing["sdts"][index]["transport_stream_id"],
                  listed.missing.sdts[index].transport_stream_id);
        EXPECT_EQ(missing["sdts"][index]["original_network_id"],
                  listed.missing.sdts[index].original_network_id);
    }
    expect_statistics(document["statistics"], listed.statistics);
    // The catalogue keeps bytes for each recording, so the total that the document gives under
    // statistics is summed up here and compared after the loop.
    uint64_t bytes = 0;
    ASSERT_EQ(document["recordings"].size(), listed.recordings.size());
    for (size_t index = 0; index < listed.recordings.size(); ++index) {
        const json& object = document["recordings"][index];
        const catalog_recording& recording = listed.recordings[index];
        EXPECT_EQ(object["name"], recording.name);
        EXPECT_EQ(object["packet_size"], recording.packet_size);
        EXPECT_EQ(object["bytes_read"], recording.bytes);
        EXPECT_EQ(object["packets_read"], recording.packets);
        EXPECT_EQ(object["complete"], recording.complete);
        expect_statistics(object["statistics"], recording.statistics);
        bytes += recording.bytes;
    }
    EXPECT_EQ(document["statistics"]["bytes_read"], bytes);
}

} // namespace

// Reads each recording twice by separate roads: once in the program, whose JSON is parsed, and
// once in this process through gathered(). The comparison therefore covers the writing of the
// document. Errors in the gathering itself would show on both sides alike and are not what this
// test finds.
TEST(sample_listings, json_document_holds_every_field_of_the_catalogue) {
    for (const sample_run& run : sample_runs) {
        SCOPED_TRACE(run.name);
        const channels_outcome outcome = run_sample(run, "json");
        // Stops before the parse, which throws on output that is no JSON; the program's own
        // message is shown as the reason instead.
        ASSERT_EQ(outcome.status, run.status) << outcome.err;
        expect_document(json::parse(outcome.out), gathered(run));
    }
}

// True when the run writes the expected files instead of comparing with them.
bool regenerating_expected() {
    // getenv gives a null pointer when the variable is not set, and a string must not be built
    // from that, so the null test has to come first. Any value other than exactly "1" leaves the
    // test comparing.
    const char* value = std::getenv("SATSI_REGENERATE_EXPECTED");
    return value != nullptr && std::string(value) == "1";
}

TEST(sample_listings, every_format_of_every_sample_prints_the_expected_bytes) {
    const bool regenerate = regenerating_expected();
    for (const sample_run& run : sample_runs) {
        for (const listing_form& form : listing_forms()) {
            SCOPED_TRACE(std::string(run.name) + "." + form.file_suffix);
            const std::string path =
                std::string(SATSI_CHANNELS_EXPECTED_DIR) + "/" + run.name + "." + form.file_suffix;
            const channels_outcome outcome = run_sample(run, form.format, form.options);
            EXPECT_EQ(outcome.status, run.status) << outcome.err;
            // Standard error must stay empty, as a warning about a bundled sample would be a
            // change in behaviour even if the listing still matched.
            EXPECT_EQ(outcome.err, "");
            if (regenerate) {
                // Only a run that ended as the table says is written.
                if (outcome.status == run.status && outcome.err.empty() && !outcome.out.empty()) {
                    // The captured output is a string of char while the file is written from
                    // bytes. The cast only changes the view of the same memory, and outcome
                    // outlives the call that uses it.
                    const auto* bytes = reinterpret_cast<const uint8_t*>(outcome.out.data());
                    EXPECT_TRUE(sb::write_file(path, std::span(bytes, outcome.out.size()))) << path;
                }
                // A comparison with the file just written could not fail, so the loop goes on to
                // the next form.
                continue;
            }
            const std::string expected = sb::read_file(path);
            // An empty expected file ends the whole test here, as ASSERT returns from the test
            // body. The runs and forms behind it are then not compared either.
            ASSERT_FALSE(expected.empty());
            EXPECT_EQ(outcome.out, expected);
        }
    }
}

TEST(sample_listings, tsv_has_its_header_and_a_row_per_service_of_the_json) {
    for (const sample_run& run : sample_runs) {
        SCOPED_TRACE(run.name);
        const nlohmann::json document = nlohmann::json::parse(run_sample(run, "json").out);
        // Counts the services over all networks and streams. The TSV is a flat table, so each
        // service must appear there as one row of its own.
        size_t services = 0;
        for (const auto& network : document["networks"]) {
            for (const auto& ts : network["transport_streams"]) {
                services += ts["services"].size();
            }
        }
        const std::vector<std::string> rows = lines_of(run_sample(run, "tsv").out);
        ASSERT_FALSE(rows.empty());
        // rfind with position 0 can only match at the very start, which makes this a test for a
        // prefix. Only the first four columns of the header are held to here.
        EXPECT_EQ(rows[0].rfind("network_kind\tnetwork_id\tnetwork_name\tchannel_id\t", 0), 0u);
        EXPECT_EQ(rows.size(), 1 + services);
        // Without this check a listing of nothing but the header would pass, as one row equals 1 +
        // 0.
        EXPECT_GT(services, 0u);
    }
}

TEST(sample_listings, channel_list_is_yaml_with_an_entry_per_television_and_radio_service) {
    for (const sample_run& run : sample_runs) {
        SCOPED_TRACE(run.name);
        const nlohmann::json document = nlohmann::json::parse(run_sample(run, "json").out);
        std::vector<int> expected_ids;
        for (const auto& network : document["networks"]) {
            for (const auto& ts : network["transport_streams"]) {
                for (const auto& service : ts["services"]) {
                    // A service without a type gets -1, which matches none of the types below, so
                    // it is not expected in the list. Reading null as an int would throw instead.
                    const int type =
                        service["service_type"].is_null() ? -1 : service["service_type"].get<int>();
                    // These seven types are the ones a channel list shows by default. The set is
                    // wider than the three types that the EDCB test counts as video, since radio
                    // belongs here too.
                    if (type == 0x01 || type == 0x02 || type == 0xA1 || type == 0xA2 ||
                        type == 0xA5 || type == 0xA6 || type == 0xAD) {
                        expected_ids.push_back(service["service_id"]);
                    }
                }
            }
        }
        const YAML::Node list = YAML::Load(run_sample(run, "channels", {"--per-service"}).out);
        ASSERT_TRUE(list.IsSequence());
        std::vector<int> ids;
        for (const YAML::Node& entry : list) {
            ids.push_back(entry["serviceId"].as<int>());
            const std::string type = entry["type"].as<std::string>();
            // The list knows only these three types. An entry of any other kind of network would
            // fail here.
            EXPECT_TRUE(type == "GR" || type == "BS" || type == "CS") << type;
            EXPECT_FALSE(entry["name"].as<std::string>().empty());
            EXPECT_FALSE(entry["channel"].as<std::string>().empty());
        }
        // Whole vectors are compared, so the order of the JSON document is required too, and a
        // service listed twice is an error.
        EXPECT_EQ(ids, expected_ids);
    }
}

TEST(sample_listings, m2ts_and_204_byte_copies_list_what_the_bs_recording_lists) {
    // Relies on the BS run being the first of the table; its options and status are reused below
    // with only the file replaced.
    const sample_run& bs = sample_runs[0];
    for (const char* copy : {"sample.m2ts", "sample-204.ts"}) {
        SCOPED_TRACE(copy);
        for (const output_format& format : output_formats()) {
            const sample_run same{bs.name, bs.options, {copy}, bs.status};
            const channels_outcome outcome = run_sample(same, format.name);
            EXPECT_EQ(outcome.status, 0) << outcome.err;
            if (std::string(format.name) == "json") {
                nlohmann::json document = nlohmann::json::parse(outcome.out);
                nlohmann::json expected = nlohmann::json::parse(run_sample(bs, "json").out);
                // An M2TS packet is the 188 bytes of a transport packet behind a 4-byte header,
                // hence 192. The other copy has 16 bytes more per packet than the plain form, 188
                // + 16 = 204.
                EXPECT_EQ(document["recordings"][0]["packet_size"],
                          std::string(copy) == "sample.m2ts" ? 192 : 204);
                // The document as a whole cannot be equal, as it also holds the recording's name
                // and packet size. The networks are the part that must not depend on the
                // container.
                EXPECT_EQ(document["networks"], expected["networks"]);
                continue;
            }
            // The remaining formats must match byte for byte, so nothing about the input file,
            // such as its name, may get into them.
            EXPECT_EQ(outcome.out, run_sample(bs, format.name).out);
        }
    }
}

namespace {

// The (type, channel) pairs of a Mirakurun list, in order, each once.
std::vector<std::pair<std::string, std::string>> channels_of(const YAML::Node& list) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const YAML::Node& entry : list) {
        const std::pair<std::string, std::string> channel{entry["type"].as<std::string>(),
                                                          entry["channel"].as<std::string>()};
        // A linear search keeps the order of first appearance, which a set would lose. Two
        // services on one channel followed by one on another give two pairs, in the order of the
        // list.
        if (std::find(out.begin(), out.end(), channel) == out.end()) {
            out.push_back(channel);
        }
    }
    return out;
}

// The keys of a mapping, in order.
std::vector<std::string> keys_of(const YAML::Node& map) {
    // yaml-cpp walks a mapping in the order of the document, so a comparison of the result with a
    // fixed list also checks the order in which the keys were written.
    std::vector<std::string> out;
    for (const auto& entry : map) {
        out.push_back(entry.first.as<std::string>());
    }
    return out;
}

} // namespace

// Takes the per-service list of Mirakurun as the reference and derives the others from it: the
// per-channel list must hold its channels once each and in the same order, and mirakc's document
// must hold the same channels, names and services.
TEST(sample_listings, mirakurun_and_mirakc_lists_hold_the_channels_of_the_per_service_list) {
    for (const sample_run& run : sample_runs) {
        SCOPED_TRACE(run.name);
        const YAML::Node per_service =
            YAML::Load(run_sample(run, "mirakurun", {"--per-service"}).out);
        const YAML::Node per_channel = YAML::Load(run_sample(run, "mirakurun").out);
        ASSERT_TRUE(per_channel.IsSequence());
        EXPECT_EQ(channels_of(per_channel), channels_of(per_service));
        // channels_of() drops repeats, so it only returns as many pairs as the list has entries
        // when no channel comes twice.
        EXPECT_EQ(channels_of(per_channel).size(), per_channel.size()); // no channel twice
        for (const YAML::Node& entry : per_channel) {
            EXPECT_EQ(keys_of(entry),
                      (std::vector<std::string>{"name", "type", "channel", "isDisabled"}));
            // yaml-cpp gives the tag "!" to a quoted scalar and "?" to a plain one. The channel
            // has to be quoted, as a parser would otherwise be free to read an id such as 27 as a
            // number.
            EXPECT_EQ(entry["channel"].Tag(), "!");
            EXPECT_FALSE(entry["isDisabled"].as<bool>());
            EXPECT_FALSE(entry["name"].as<std::string>().empty());
        }

        // mirakc's services of each channel are the per-service list's, in its order.
        std::map<std::pair<std::string, std::string>, std::vector<int>> services;
        // Groups the service ids by type and channel. The map sorts the channels, but each vector
        // keeps the order of the list, which is the order mirakc's entries are held to.
        for (const YAML::Node& entry : per_service) {
            services[{entry["type"].as<std::string>(), entry["channel"].as<std::string>()}]
                .push_back(entry["serviceId"].as<int>());
        }
        // Goes through both forms of the mirakc document. They differ only in the services key,
        // which is an empty list unless --per-service is given.
        for (const bool listed : {false, true}) {
            const YAML::Node document =
                YAML::Load(run_sample(run, "mirakc",
                                      listed ? std::vector<std::string>{"--per-service"}
                                             : std::vector<std::string>{})
                               .out);
            ASSERT_TRUE(document.IsMap());
            EXPECT_EQ(keys_of(document), (std::vector<std::string>{"channels"}));
            const YAML::Node channels = document["channels"];
            // The entries are matched with those of the per-channel list by index from here on, so
            // the counts have to agree first.
            ASSERT_EQ(channels.size(), per_channel.size());
            for (size_t index = 0; index < channels.size(); ++index) {
                const YAML::Node& entry = channels[index];
                // Only BS entries name their stream, by the id recisdb's --tsid takes.
                std::vector<std::string> keys = {
                    "name", "type", "channel", "services", "excluded-services", "disabled"};
                if (entry["type"].as<std::string>() == "BS") {
                    // Position 3 lies between "channel" and "services", where the key must appear
                    // in the written entry. Entries of the other types must not have it at all.
                    keys.insert(keys.begin() + 3, "extra-args");
                    EXPECT_EQ(entry["extra-args"].as<std::string>().rfind("--tsid ", 0), 0u);
                }
                EXPECT_EQ(keys_of(entry), keys);
                EXPECT_EQ(entry["name"].as<std::string>(),
                          per_channel[index]["name"].as<std::string>());
                const std::pair<std::string, std::string> channel{
                    entry["type"].as<std::string>(), entry["channel"].as<std::string>()};
                EXPECT_EQ(channel, channels_of(per_channel)[index]);
                // Without --per-service the list must be there and be empty; a missing key would
                // already have failed the comparison of the keys.
                EXPECT_EQ(entry["services"].as<std::vector<int>>(),
                          listed ? services[channel] : std::vector<int>{});
                EXPECT_FALSE(entry["disabled"].as<bool>());
            }
        }
    }
}

// Works out the expected lines from the program's JSON and compares them with the fields that
// chset5_read() takes from the EDCB listing. The JSON itself is checked against the catalogue by
// another test, so it can serve as the reference here.
TEST(sample_listings, edcb_chset5_has_a_line_per_service_with_its_flags) {
    for (const sample_run& run : sample_runs) {
        SCOPED_TRACE(run.name);
        const nlohmann::json document = nlohmann::json::parse(run_sample(run, "json").out);
        std::vector<std::vector<std::string>> expected;
        for (const auto& network : document["networks"]) {
            const std::string network_name =
                network["network_name"].is_null() ? "" : network["network_name"];
            for (const auto& ts : network["transport_streams"]) {
                // EDCB's network column: the stream's non-empty TS name, else the network's.
                const auto& information = ts["ts_information"];
                // A null descriptor and a null name both end as an empty string, and so does a
                // name given as empty. All three then fall back on the network's name when the
                // line is put together.
                const std::string ts_name =
                    information.is_null() || information["ts_name"].is_null()
                        ? ""
                        : information["ts_name"];
                for (const auto& service : ts["services"]) {
                    // The conversion throws on null, here and for the name below. The test
                    // therefore needs samples in which each service has both a type and a name.
                    const int type = service["service_type"];
                    const std::string name = service["service_name"];
                    // The bundled terrestrial recordings carry their one-segment services, and
                    // only those, in the partial reception descriptor.
                    const bool one_segment = name.find("ワンセグ") != std::string::npos;
                    // Radio and data services get 0. The result fills the last two columns alike.
                    const bool video = type == 0x01 || type == 0xA5 || type == 0xAD;
                    // Nine columns in the order of the file, with all numbers in decimal: a type
                    // of 0xA5 is written as "165". An ordinary service of type 1 ends in "1", "0",
                    // "1", "1", its one-segment counterpart in the same type in "1", "1", "1",
                    // "1".
                    expected.push_back({name, ts_name.empty() ? network_name : ts_name,
                                        std::to_string(ts["original_network_id"].get<int>()),
                                        std::to_string(ts["transport_stream_id"].get<int>()),
                                        std::to_string(service["service_id"].get<int>()),
                                        std::to_string(type), one_segment ? "1" : "0",
                                        video ? "1" : "0", video ? "1" : "0"});
                }
            }
        }
        // Without --types: every service, as EDCB's own scan lists them.
        const channels_outcome outcome = run_sample(run, "edcb");
        EXPECT_EQ(outcome.status, run.status) << outcome.err;
        std::string error;
        const auto lines = chset5_read(outcome.out, error);
        // The reader returns no lines when the layout is broken and says why in error. The check
        // must come before the dereference below.
        ASSERT_TRUE(lines) << error;
        EXPECT_EQ(*lines, expected);
    }
}

// Goes from each entry that libdvbv5 read to the stream it came from, found in the JSON by the
// channel id, and compares the tuning values. The entry's name is that channel id, so it has to be
// unique within the file.
TEST(sample_listings, libdvbv5_reads_a_dvbv5_entry_per_transport_stream) {
    for (const sample_run& run : sample_runs) {
        SCOPED_TRACE(run.name);
        const nlohmann::json document = nlohmann::json::parse(run_sample(run, "json").out);
        const auto entries = dvbv5_read(run_sample(run, "dvbv5").out);
        ASSERT_TRUE(entries);
        std::set<std::string> names;
        for (const dvbv5_entry& entry : *entries) {
            names.insert(entry.channel);
            // The transport stream of the entry's channel id.
            nlohmann::json ts;
            for (const auto& network : document["networks"]) {
                for (const auto& candidate : network["transport_streams"]) {
                    // A default-built json is null, so the null test makes the first match win. If
                    // no stream has the id, ts stays null and the assertion below ends the test
                    // before any field is read.
                    if (candidate["channel_id"] == entry.channel && ts.is_null()) {
                        ts = candidate;
                    }
                }
            }
            SCOPED_TRACE(entry.channel);
            ASSERT_FALSE(ts.is_null());
            if (ts["network_kind"] == "terrestrial") {
                EXPECT_EQ(entry.delivery_system, SYS_ISDBT);
                // The first frequency of the descriptor is the one the entry tunes to. It is held
                // in 64 bits because the product below does not fit in 32: 3900 times a million is
                // already 3.9 billion.
                const int64_t frequency = ts["terrestrial_delivery_system"]["frequencies"][0];
                // The descriptor counts in sevenths of a megahertz and the entry in hertz. Adding
                // 3 before the division rounds to the nearest hertz: 3900 gives 3900000003 / 7 =
                // 557142857, the centre of channel 27.
                EXPECT_EQ(entry.frequency, (frequency * 1000000 + 3) / 7);
                EXPECT_EQ(entry.bandwidth_hz, 6000000);
                continue;
            }
            // What is not terrestrial is taken as satellite from here on. A sample with a cable
            // network would need a branch of its own.
            EXPECT_EQ(entry.delivery_system, SYS_ISDBS);
            EXPECT_EQ(entry.lnb, "110BS");
            // Satellite frequencies are in kilohertz in libdvbv5, as in the JSON field, so no
            // conversion is needed, unlike the hertz of the terrestrial entries above.
            EXPECT_EQ(entry.frequency, ts["frequency_khz"]);
            // Several streams can share one satellite frequency, and the stream id tells the
            // frontend which of them to take.
            EXPECT_EQ(entry.stream_id, ts["transport_stream_id"]);
        }
        EXPECT_EQ(names.size(), entries->size()); // no name twice
        // An empty file would pass the loop and the comparison of sizes with nothing checked.
        EXPECT_FALSE(entries->empty());
    }
}

TEST(sample_listings, channel_style_reaches_every_format_from_the_command_line) {
    // Taken by position, with the name asserted on the next line, so that a reordered table is
    // reported as such and not as a wrong channel style.
    const sample_run& terrestrial = sample_runs[2];
    ASSERT_EQ(std::string(terrestrial.name), "terrestrial-27");
    for (const output_format& format : output_formats()) {
        SCOPED_TRACE(format.name);
        const channels_outcome plain = run_sample(terrestrial, format.name);
        const channels_outcome styled =
            run_sample(terrestrial, format.name, {"--channel-style=recisdb"});
        EXPECT_EQ(styled.status, 0) << styled.err;
        // The ChSet5.txt lines hold names, ids and flags but no channel id, so the style has
        // nothing to change and both outputs must be the same.
        if (std::string(format.name) == "edcb") {
            EXPECT_EQ(styled.out, plain.out);
            continue;
        }
        // The plain output must not hold "T27" in any place. Otherwise finding it in the styled
        // output would not prove that the option had an effect.
        EXPECT_EQ(plain.out.find("T27"), std::string::npos);
        EXPECT_NE(styled.out.find("T27"), std::string::npos);
    }
}
