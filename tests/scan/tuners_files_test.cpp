// The tuners files of Mirakurun and mirakc made from the scan's tuner templates: each command as
// the server splits and fills it, the templates a server cannot carry, and the files read back
// by yaml-cpp against the keys each server knows.
#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "channels/mirakc_listing.h"
#include "scan/tuners_files.h"

namespace {

// A tuner of the template split on spaces, receiving types ("GR", "BS,CS").
scan_tuner tuner_of(const std::string& command, const std::string& types = "GR,BS,CS") {
    scan_tuner tuner;
    std::istringstream words(command);
    for (std::string word; words >> word;) {
        tuner.arguments.push_back(word);
    }
    EXPECT_TRUE(tuner_types_parse(types, tuner.receives));
    return tuner;
}

// text with every holder replaced by value, as a template engine fills it.
std::string filled(std::string text, const std::string& holder, const std::string& value) {
    for (size_t at = text.find(holder); at != std::string::npos;
         at = text.find(holder, at + value.size())) {
        text.replace(at, holder.size(), value);
    }
    return text;
}

// The words a POSIX shell splits command into: the oracle of mirakc's shell-word split.
std::vector<std::string> shell_split(const std::string& command) {
    FILE* shell = popen(("printf '%s\\n' " + command).c_str(), "r");
    std::vector<std::string> words;
    char line[4096];
    while (shell != nullptr && std::fgets(line, sizeof line, shell) != nullptr) {
        words.emplace_back(line, std::string_view(line).size() - 1);
    }
    if (shell != nullptr) {
        pclose(shell);
    }
    return words;
}

TEST(tuners_files, commands_run_what_the_scan_ran_or_say_why_not) {
    struct case_t {
        const char* tuner;
        const char* types;
        const char* mirakurun; // the command, or a part of the reason it is refused
        bool mirakurun_written;
        // mirakc's command filled for BS01_0 of tsid 16400, split as mirakc splits it.
        std::vector<std::string> mirakc_words;
    };
    const case_t cases[] = {
        {"recpt1 --device /dev/px4video0 {channel} - -",
         "BS,CS",
         "recpt1 --device /dev/px4video0 <channel> - -",
         true,
         {"recpt1", "--device", "/dev/px4video0", "BS01_0", "-", "-"}},
        // recisdb takes the BS stream by id: mirakc passes the channel's extra arguments.
        {"/usr/bin/recisdb tune --device /dev/px4video0 --channel {channel} -",
         "BS",
         "/usr/bin/recisdb tune --device /dev/px4video0 --channel <channel> -",
         true,
         {"/usr/bin/recisdb", "tune", "--device", "/dev/px4video0", "--channel", "BS01_0", "--tsid",
          "16400", "-"}},
        // A tuner of one type is tuned to that type, for Mirakurun as a constant.
        {"tune --kind={type} --ch={channel}",
         "GR",
         "tune --kind=GR --ch=<channel>",
         true,
         {"tune", "--kind=BS", "--ch=BS01_0"}},
        {"tune --kind={type} {channel}",
         "GR,BS",
         "{type} in a tuner of several types",
         false,
         {"tune", "--kind=BS", "BS01_0"}},
        // Signs that a shell reads stay one word for mirakc; Mirakurun splits without a shell.
        {"rec $HOME;x it's {channel}",
         "GR",
         "holds a quote",
         false,
         {"rec", "$HOME;x", "it's", "BS01_0"}},
        {"rec $HOME;x {channel}",
         "GR",
         "rec $HOME;x <channel>",
         true,
         {"rec", "$HOME;x", "BS01_0"}},
        {"rec <device> {channel}", "GR", "holds a <name>", false, {"rec", "<device>", "BS01_0"}},
        {"rec {channel} {channel}", "GR", "more than once", false, {"rec", "BS01_0", "BS01_0"}},
        // A Shift_JIS path: a YAML file carries text, not these bytes.
        {"rec /\x83\x65/ {channel}", "GR", "not UTF-8", false, {"rec", "/\x83\x65/", "BS01_0"}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.tuner);
        const scan_tuner tuner = tuner_of(c.tuner, c.types);
        const server_command mirakurun = mirakurun_command(tuner);
        if (c.mirakurun_written) {
            EXPECT_EQ(mirakurun.command, c.mirakurun);
            EXPECT_EQ(mirakurun.error, "");
        } else {
            EXPECT_EQ(mirakurun.command, "");
            EXPECT_NE(mirakurun.error.find(c.mirakurun), std::string::npos) << mirakurun.error;
            EXPECT_NE(tuners_files_check({tuner}).find("for Mirakurun"), std::string::npos);
        }
        const server_command mirakc = mirakc_command(tuner);
        ASSERT_EQ(mirakc.error, "");
        std::string command = filled(mirakc.command, "{{{channel}}}", "BS01_0");
        command = filled(command, "{{{channel_type}}}", "BS");
        command = filled(command, "{{{extra_args}}}", "--tsid 16400");
        EXPECT_EQ(shell_split(command), c.mirakc_words) << mirakc.command;
    }

    // A refused word reaches the message quoted, never as the control characters it holds.
    {
        const std::string error = mirakurun_command(tuner_of("rec /a\x1b[2J/ {channel}")).error;
        EXPECT_NE(error.find("control characters"), std::string::npos) << error;
        EXPECT_EQ(error.find('\x1b'), std::string::npos) << error;
    }

    // What neither server can carry.
    for (const char* tuner : {"rec 27 - -", "rec {{channel}}"}) {
        SCOPED_TRACE(tuner);
        EXPECT_NE(mirakc_command(tuner_of(tuner)).error, "");
        EXPECT_NE(tuners_files_check({tuner_of("rec {channel}"), tuner_of(tuner)}), "");
    }
    EXPECT_EQ(tuners_files_check({tuner_of("rec {channel}"), tuner_of("rec {channel} x")}), "");
}

TEST(tuners_files, names_tuners_by_their_device_once_each) {
    scan_tuner named = tuner_of("rec {channel}");
    named.name = "adapter0";
    const std::vector<std::string> names = tuner_names(
        {tuner_of("recpt1 --device /dev/px4video0 {channel} - -"),
         tuner_of("recpt1 --device /dev/px4video0 {channel} - -"), tuner_of("rec {channel}"), named,
         tuner_of("recisdb tune --device /dev/dvb/adapter1/frontend0 -c {channel} -"),
         // A device whose name is the one that the place of a second px4video0 would make.
         tuner_of("rec /dev/px4video0-7 {channel}"),
         tuner_of("recpt1 --device /dev/px4video0 {channel} - -")});
    EXPECT_EQ(names,
              (std::vector<std::string>{"px4video0", "px4video0-2", "tuner3", "adapter0",
                                        "dvb-adapter1-frontend0", "px4video0-7", "px4video0-7-7"}));
}

// The keys of map that are not among known.
std::vector<std::string> unknown_keys(const YAML::Node& map, const std::set<std::string>& known) {
    std::vector<std::string> out;
    for (const auto& entry : map) {
        if (!known.contains(entry.first.as<std::string>())) {
            out.push_back(entry.first.as<std::string>());
        }
    }
    return out;
}

// Why mirakc would refuse config (its structs deny unknown fields), or "" when it takes it.
std::string mirakc_refusal(const YAML::Node& config) {
    const std::set<std::string> top = {
        "epg",          "server", "channels",  "tuners",    "filters",  "pre-filters",
        "post-filters", "jobs",   "recording", "timeshift", "resource", "onair-program-trackers"};
    const std::set<std::string> channel = {
        "name", "type", "channel", "extra-args", "services", "excluded-services", "disabled"};
    const std::set<std::string> tuner = {"name",     "types",   "command",          "time-limit",
                                         "disabled", "decoded", "excluded-channels"};
    if (!config.IsMap() || !unknown_keys(config, top).empty()) {
        return "top level";
    }
    for (const YAML::Node& entry : config["channels"]) {
        if (!unknown_keys(entry, channel).empty() || !entry["channel"].IsScalar()) {
            return "channel " + entry["name"].as<std::string>();
        }
    }
    for (const YAML::Node& entry : config["tuners"]) {
        if (!unknown_keys(entry, tuner).empty() || !entry["types"].IsSequence()) {
            return "tuner " + entry["name"].as<std::string>();
        }
    }
    return "";
}

// A catalogue of one BS stream and one terrestrial one, each with a television service.
catalog two_channels() {
    catalog listed;
    catalog_network bs;
    bs.network_id = 4;
    bs.kind = network_kind::bs;
    catalog_transport_stream stream;
    stream.transport_stream_id = 0x4010;
    stream.original_network_id = 4;
    stream.kind = network_kind::bs;
    stream.channel_id = "BS01_0";
    catalog_service service;
    service.service_id = 101;
    service.service_type = 0x01;
    stream.services = {service};
    bs.transport_streams = {stream};
    catalog_network terrestrial = bs;
    terrestrial.network_id = 0x7FE8;
    terrestrial.kind = network_kind::terrestrial;
    terrestrial.transport_streams[0].kind = network_kind::terrestrial;
    terrestrial.transport_streams[0].transport_stream_id = 0x7FE8;
    terrestrial.transport_streams[0].original_network_id = 0x7FE8;
    terrestrial.transport_streams[0].channel_id = "27";
    listed.networks = {bs, terrestrial};
    return listed;
}

TEST(tuners_files, are_read_back_with_only_the_keys_each_server_knows) {
    const std::vector<scan_tuner> tuners = {
        tuner_of("recisdb tune --device /dev/px4video0 --channel {channel} -", "BS,CS"),
        tuner_of("recisdb tune --device /dev/px4video2 --channel {channel} -", "GR")};
    channels_print_options recisdb;
    recisdb.style = channel_style::recisdb;
    char* bytes = nullptr;
    size_t size = 0;
    FILE* memory = open_memstream(&bytes, &size);
    ASSERT_TRUE(mirakc_listing_print(two_channels(), recisdb, memory));
    std::fclose(memory);
    const std::string channels(bytes, size);
    std::free(bytes);
    const std::vector<server_file> files = tuners_files(channels, tuners);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(std::string(files[0].file_name), "tuners.yml");
    EXPECT_EQ(std::string(files[1].file_name), "mirakc-config.yml");

    const YAML::Node mirakurun = YAML::Load(files[0].text);
    ASSERT_TRUE(mirakurun.IsSequence()) << files[0].text;
    ASSERT_EQ(mirakurun.size(), 2u);
    const std::vector<std::vector<std::string>> types = {{"BS", "CS"}, {"GR"}};
    for (size_t index = 0; index < 2; ++index) {
        const YAML::Node& entry = mirakurun[index];
        EXPECT_EQ(unknown_keys(entry, {"name", "types", "command", "isDisabled"}),
                  std::vector<std::string>{});
        EXPECT_EQ(entry["types"].as<std::vector<std::string>>(), types[index]);
        EXPECT_EQ(entry["command"].as<std::string>(), mirakurun_command(tuners[index]).command);
        EXPECT_FALSE(entry["isDisabled"].as<bool>());
    }
    EXPECT_EQ(mirakurun[0]["name"].as<std::string>(), "px4video0");

    YAML::Node mirakc = YAML::Load(files[1].text);
    EXPECT_EQ(mirakc_refusal(mirakc), "") << files[1].text;
    ASSERT_EQ(mirakc["channels"].size(), 2u);
    EXPECT_EQ(mirakc["channels"][0]["extra-args"].as<std::string>(), "--tsid 16400");
    EXPECT_EQ(mirakc["channels"][1]["channel"].as<std::string>(), "T27");
    ASSERT_EQ(mirakc["tuners"].size(), 2u);
    EXPECT_EQ(mirakc["tuners"][1]["command"].as<std::string>(),
              "recisdb tune --device /dev/px4video2 --channel {{{channel}}} {{{extra_args}}} -");

    // The check of the check: keys mirakc does not know are refused.
    YAML::Node wrong = YAML::Clone(mirakc);
    wrong["tuners"][0]["excluded"] = YAML::Node(YAML::NodeType::Sequence);
    EXPECT_EQ(mirakc_refusal(wrong), "tuner px4video0");
    wrong = YAML::Clone(mirakc);
    wrong["channels"][1]["serviceId"] = 1024;
    EXPECT_NE(mirakc_refusal(wrong), "");

    // No tuner, or a tuner that cannot be written: no files at all.
    EXPECT_TRUE(tuners_files(channels, {}).empty());
    EXPECT_TRUE(tuners_files(channels, {tuner_of("rec 27")}).empty());
}

} // namespace
