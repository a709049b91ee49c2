// satsi-channels end to end on what a user runs to configure tuner software: the filters in
// every format, the messages for an input without the tables' packets, and -o, which replaces a
// file only with a whole list and leaves it as it was otherwise.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <filesystem>
#include <linux/capability.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "broadcast_pids.h"
#include "catalog_fixture.h"
#include "run_channels.h"
#include "run_satsi.h"
#include "stream_builder.h"
#include "ts/broadcast_constants.h"

namespace sb = stream_builder;
namespace cf = catalog_fixture;

namespace {

using service_key = std::pair<int64_t, int64_t>; // transport_stream_id, service_id

// A BS recording: the NIT lists streams 0x4010 and, with a second, 0x4011, and only 0x4010
// gets its SDT, so that a second stream leaves the list incomplete.
sb::bytes bs_recording(bool second_stream) {
    std::vector<sb::nit_entry> entries{{0x4010, 4, {}}};
    if (second_stream) {
        entries.push_back({0x4011, 4, {}});
    }
    sb::sdt_service service;
    service.service_id = 101;
    service.descriptors = cf::service_named(0x01, "Hoshimi", "One");
    sb::stream out;
    out.add_section(network_information_pid, sb::nit_section(4, entries));
    out.add_section(service_description_pid,
                    sb::sdt_section(cf::section_of(0x42, 0x4010, 0, 0), 4,
                                    std::vector<sb::sdt_service>{service}));
    for (int index = 0; index < 20; ++index) {
        out.add_null();
    }
    return out.data;
}

channels_outcome run_in_build(const std::vector<std::string>& args) {
    channels_io io;
    io.working_directory = SATSI_BUILD_DIR;
    return run_channels(args, io);
}

// The services of a JSON listing, and whether each passes: free, television, network 7.
std::set<service_key> json_services(const std::string& document, bool& all_pass) {
    std::set<service_key> out;
    all_pass = true;
    const nlohmann::json parsed = nlohmann::json::parse(document);
    for (const auto& network : parsed["networks"]) {
        for (const auto& ts : network["transport_streams"]) {
            for (const auto& service : ts["services"]) {
                out.insert({ts["transport_stream_id"].get<int64_t>(),
                            service["service_id"].get<int64_t>()});
                all_pass = all_pass && network["network_id"] == 7 && service["free_ca_mode"] == 0 &&
                           service["service_type"] == 1;
            }
        }
    }
    return out;
}

std::set<service_key> tsv_services(const std::string& listing) {
    std::set<service_key> out;
    std::istringstream in(listing);
    std::string line;
    std::getline(in, line); // the header
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream row(line);
        for (std::string field; std::getline(row, field, '\t');) {
            fields.push_back(field);
        }
        out.insert({std::stoll(fields.at(4)), std::stoll(fields.at(11))});
    }
    return out;
}

// The service_ids of the text listing's service rows, indented by six blanks.
std::set<int64_t> text_service_ids(const std::string& listing) {
    std::set<int64_t> out;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("      ", 0) == 0) {
            out.insert(std::stoll(line));
        }
    }
    return out;
}

std::set<int64_t> service_ids_of(const std::set<service_key>& services) {
    std::set<int64_t> out;
    for (const service_key& key : services) {
        out.insert(key.second);
    }
    return out;
}

// The names in a directory.
std::vector<std::string> entries_of(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        out.push_back(entry.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

mode_t mode_of(const std::string& path) {
    struct stat status {};
    stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

mode_t current_umask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

const std::string working_list = "- name: \"kept\"\n  type: BS\n  channel: \"BS01_0\"\n";

} // namespace

TEST(channels_filters, every_format_lists_only_what_they_keep) {
    const std::vector<std::string> filters{"--all-networks", "--network=0x0007", "--free-only",
                                           "--types=television", "sample-cs.ts"};
    const auto run = [&filters](const char* format, const char* extra = "--quiet") {
        std::vector<std::string> args{std::string("--format=") + format, extra};
        args.insert(args.end(), filters.begin(), filters.end());
        const channels_outcome outcome = run_in_build(args);
        EXPECT_EQ(outcome.status, 0) << format << outcome.err;
        return outcome.out;
    };
    bool all_pass = false;
    const std::set<service_key> kept = json_services(run("json"), all_pass);
    EXPECT_TRUE(all_pass);
    bool unfiltered_pass = false;
    const std::set<service_key> every = json_services(
        run_in_build({"-f", "json", "--all-networks", "sample-cs.ts"}).out, unfiltered_pass);
    ASSERT_FALSE(kept.empty());
    EXPECT_FALSE(unfiltered_pass);
    EXPECT_TRUE(std::includes(every.begin(), every.end(), kept.begin(), kept.end()));

    EXPECT_EQ(tsv_services(run("tsv")), kept);
    EXPECT_EQ(text_service_ids(run("text")), service_ids_of(kept));
    std::set<int64_t> channel_list_ids;
    for (const YAML::Node& entry : YAML::Load(run("mirakurun", "--per-service"))) {
        channel_list_ids.insert(entry["serviceId"].as<int64_t>());
    }
    EXPECT_EQ(channel_list_ids, service_ids_of(kept));

    // A channel whose one free service is a data service (CS22's) is no channel to tune, but a
    // per-service form still lists that service: Mirakurun's as EDCB's and the JSON do.
    const auto free_of_network_7 = [](const char* format, const char* form = "--quiet") {
        return run_in_build({"-f", format, form, "-q", "--all-networks", "--network=7",
                             "--free-only", "--types=all", "sample-cs.ts"})
            .out;
    };
    std::set<int64_t> per_service_ids;
    for (const YAML::Node& entry : YAML::Load(free_of_network_7("mirakurun", "--per-service"))) {
        per_service_ids.insert(entry["serviceId"].as<int64_t>());
    }
    bool free_pass = false;
    EXPECT_EQ(per_service_ids, service_ids_of(json_services(free_of_network_7("json"), free_pass)));
    EXPECT_EQ(YAML::Load(free_of_network_7("mirakc"))["channels"].size(), 1u); // CS16 alone
}

TEST(channels_command, an_input_without_the_tables_packets_says_what_it_held) {
    sb::stream nulls;
    for (int index = 0; index < 50; ++index) {
        nulls.add_null();
    }
    sb::stream nit_only;
    const std::vector<sb::nit_entry> entries{{0x4010, 4, {}}};
    nit_only.add_section(network_information_pid, sb::nit_section(4, entries));
    nit_only.add_null();
    const std::string text = "not a transport stream\n";
    // A movie file: no transport packets, but a 0x47 among its last bytes, as most have.
    sb::bytes movie(8192, 0x20);
    movie[8192 - 300] = 0x47;
    struct case_t {
        std::string path;
        std::string first_line; // behind "satsi-channels: PATH: "
        std::string missing;    // what the account of the missing parts says
    };
    const case_t cases[] = {
        {sb::temp_file(sb::bytes(text.begin(), text.end()), "notes.txt"),
         "no MPEG-2 transport stream packets", "the NIT actual"},
        {sb::temp_file(sb::bytes{}, "empty.ts"), "no MPEG-2 transport stream packets",
         "the NIT actual"},
        {sb::temp_file(movie, "movie.mp4"), "no MPEG-2 transport stream packets", "the NIT actual"},
        {sb::temp_file(nulls.data, "nulls.ts"),
         "50 packets read, none on PID 0x0010 (NIT) or 0x0011 (SDT)", "the NIT actual"},
        {sb::temp_file(nit_only.data, "nit.ts"), "2 packets read, none on PID 0x0011 (SDT)",
         "the SDT of transport stream 16400 (0x4010) of network 4 (0x0004)"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string first = "satsi-channels: " + c.path + ": " + c.first_line + "\n";
        const channels_outcome run = run_channels({c.path});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, first + "satsi-channels: missing: " + c.missing + "\n");
        // The input was not what the user meant: said even under --quiet.
        EXPECT_EQ(run_channels({"-q", c.path}).err, first);
    }
    // Ended by a bound, the input may hold the tables further on: the bound is the reason.
    const std::string bounded = cases[2].path;
    EXPECT_EQ(run_channels({"--max-bytes=1880", bounded}).err,
              "satsi-channels: " + bounded +
                  ": the byte bound (--max-bytes) was reached before the catalogue was complete\n"
                  "satsi-channels: missing: the NIT actual\n");
}

TEST(channels_output, replaces_a_file_only_with_a_whole_list_and_keeps_its_mode) {
    const std::string complete = sb::temp_file(bs_recording(false), "complete.ts");
    const std::string incomplete = sb::temp_file(bs_recording(true), "incomplete.ts");
    const std::string text = "[]\n";
    const std::string wrong = sb::temp_file(sb::bytes(text.begin(), text.end()), "wrong.mp4");
    const std::string incomplete_why =
        "the list is incomplete (--allow-incomplete writes it all the same)";
    struct case_t {
        std::vector<std::string> args;
        bool existing;
        int status;
        bool replaced;
        std::string why; // behind "FILE left as it was: " or "FILE not written: "; empty for none
        std::string before = {}; // what standard error says first
    };
    const case_t cases[] = {
        {{complete}, true, 0, true, ""},
        {{complete}, false, 0, true, ""},
        {{incomplete}, true, 2, false, incomplete_why},
        {{incomplete}, false, 2, false, incomplete_why},
        {{"--allow-incomplete", incomplete}, true, 2, true, ""},
        {{"--allow-incomplete", wrong},
         true,
         2,
         false,
         "the list is empty",
         "satsi-channels: " + wrong + ": no MPEG-2 transport stream packets\n"},
        // Complete, but nothing in it: the file is not replaced, and the status says so.
        {{"--network=9", complete}, true, 1, false, "the list is empty"},
        {{"--types=data", complete}, false, 1, false, "the list is empty"},
        // Cable: services, but none that a tuner server tunes by channel id.
        {{std::string(SATSI_SAMPLES_DIR) + "/cable-nit-sdt-no-service-descriptor.ts"},
         true,
         1,
         false,
         "the list is empty"},
    };
    for (const case_t& c : cases) {
        std::vector<std::string> args{"-f", "channels", "-q"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(args.back() + (c.existing ? " over a file" : " to a new file"));
        const std::string dir = sb::temp_directory();
        const std::string path = dir + "/channels.yml";
        if (c.existing) {
            ASSERT_TRUE(sb::write_file(path, sb::bytes(working_list.begin(), working_list.end())));
            ASSERT_EQ(chmod(path.c_str(), 0640), 0);
        }
        const channels_outcome to_stdout = run_channels(args);
        args.push_back("--output=" + path);
        const channels_outcome run = run_channels(args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, "");
        const std::string what = c.existing ? " left as it was: " : " not written: ";
        EXPECT_EQ(run.err,
                  c.before +
                      (c.why.empty() ? "" : "satsi-channels: " + path + what + c.why + "\n"));
        if (c.replaced) {
            EXPECT_EQ(sb::read_file(path), to_stdout.out);
            EXPECT_EQ(mode_of(path), c.existing ? 0640 : 0644 & ~current_umask());
        } else if (c.existing) {
            EXPECT_EQ(sb::read_file(path), working_list);
            EXPECT_EQ(mode_of(path), 0640u);
        }
        // No temporary file stays behind.
        EXPECT_EQ(entries_of(dir), c.existing || c.replaced
                                       ? std::vector<std::string>{"channels.yml"}
                                       : std::vector<std::string>{});
    }
}

TEST(channels_output, replaces_a_file_only_with_a_listing_that_holds_an_entry_of_its_format) {
    const std::string cable =
        std::string(SATSI_SAMPLES_DIR) + "/cable-nit-sdt-no-service-descriptor.ts";
    // A BS stream whose NIT entry has no satellite delivery system descriptor: a channel id and
    // a service, but nothing that a DVB frontend tunes by.
    const std::string undelivered = sb::temp_file(bs_recording(false), "undelivered.ts");
    struct case_t {
        std::string format;
        std::string input;
        bool replaced;
    };
    const case_t cases[] = {
        // A cable channel is no channel of Mirakurun's or mirakc's, but is one of libdvbv5's
        // (ISDBC) and of EDCB's.
        {"mirakurun", cable, false},   {"mirakc", cable, false},
        {"dvbv5", cable, true},        {"edcb", cable, true},
        {"dvbv5", undelivered, false}, {"mirakurun", undelivered, true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.format + " " + c.input);
        const std::string path = sb::temp_directory() + "/list";
        ASSERT_TRUE(sb::write_file(path, sb::bytes(working_list.begin(), working_list.end())));
        const std::vector<std::string> args{"-q", "--types=all", "-f", c.format, c.input};
        const channels_outcome to_stdout = run_channels(args);
        std::vector<std::string> to_file = args;
        to_file.push_back("--output=" + path);
        const channels_outcome run = run_channels(to_file);
        EXPECT_EQ(run.status, c.replaced ? 0 : 1) << run.err;
        EXPECT_EQ(sb::read_file(path), c.replaced ? to_stdout.out : working_list);
    }
}

TEST(channels_output, follows_a_symbolic_link_and_writes_a_device_in_place) {
    const std::string dir = sb::temp_directory();
    const std::string target = dir + "/real.yml";
    ASSERT_TRUE(sb::write_file(target, sb::bytes(working_list.begin(), working_list.end())));
    const std::string link = dir + "/channels.yml";
    ASSERT_EQ(symlink("real.yml", link.c_str()), 0);
    const std::string complete = sb::temp_file(bs_recording(false), "complete.ts");
    const channels_outcome run = run_channels({"-f", "channels", "-o", link, complete});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(sb::read_file(target), run_channels({"-f", "channels", complete}).out);
    EXPECT_EQ(entries_of(dir), (std::vector<std::string>{"channels.yml", "real.yml"}));
    // A link to a file not made yet: the file is made where it points, and the link stays.
    const std::string dangling = dir + "/dangling.yml";
    ASSERT_EQ(symlink("made.yml", dangling.c_str()), 0);
    EXPECT_EQ(run_channels({"-f", "channels", "-o", dangling, complete}).status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dangling));
    EXPECT_EQ(sb::read_file(dir + "/made.yml"), sb::read_file(target));

    const channels_outcome device = run_channels({"-o", "/dev/null", complete});
    EXPECT_EQ(device.status, 0);
    EXPECT_EQ(device.err, "");
}

TEST(channels_output, leaves_the_file_as_it_was_where_no_new_one_can_be_made) {
    const std::string complete = sb::temp_file(bs_recording(false), "complete.ts");
    const std::string dir = sb::temp_directory();
    const std::string read_only = dir + "/read-only";
    ASSERT_EQ(mkdir(read_only.c_str(), 0755), 0);
    const std::string kept = read_only + "/channels.yml";
    ASSERT_TRUE(sb::write_file(kept, sb::bytes(working_list.begin(), working_list.end())));
    ASSERT_EQ(chmod(read_only.c_str(), 0555), 0);
    // Root writes into any directory unless the program is denied that power: it is dropped
    // from the bounding set, which every program this test starts inherits.
    const bool read_only_holds =
        geteuid() != 0 || prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) == 0;
    struct case_t {
        std::string path;
        std::string err;
    };
    std::vector<case_t> cases{
        {dir + "/none/channels.yml", dir + "/none/channels.yml not written: cannot create a file "
                                           "beside it: No such file or directory"},
        {dir, dir + " left as it was: it is a directory"},
        // The recording itself, which its listing would replace.
        {complete, complete + " left as it was: it is one of the inputs"},
    };
    if (read_only_holds) {
        cases.push_back({kept, kept + " left as it was: cannot create a file beside it: "
                                      "Permission denied"});
    }
    for (const case_t& c : cases) {
        const channels_outcome run = run_channels({"-f", "channels", "-o", c.path, complete});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "satsi-channels: " + c.err + "\n");
    }
    EXPECT_EQ(sb::read_file(kept), working_list);
    const sb::bytes recording = bs_recording(false);
    EXPECT_EQ(sb::read_file(complete), std::string(recording.begin(), recording.end()));
    EXPECT_EQ(entries_of(read_only), std::vector<std::string>{"channels.yml"});
    chmod(read_only.c_str(), 0755); // for the removal of the test's folders
    if (!read_only_holds) {
        GTEST_SKIP() << "root without the power to drop CAP_DAC_OVERRIDE: no read-only folder";
    }
}
