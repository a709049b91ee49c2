// satsi-channels end to end on streams of the stream builder: exit statuses and messages,
// several files, standard input from a pipe, the byte and time bounds, a closed or full
// standard output, and the progress line's automatic choice, on a pseudo-terminal too.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <yaml-cpp/yaml.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "broadcast_pids.h"
#include "run_channels.h"
#include "run_satsi.h"
#include "stream_builder.h"

namespace sb = stream_builder;

namespace {

// Alphanumeric text in the 8-unit code: LS1 brings the alphanumeric set G1 into GL, MSZ makes
// it middle size, which is written as ASCII.
sb::bytes alphanumeric(const std::string& text) {
    sb::bytes out{0x0E, 0x89};
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

sb::sdt_service tv_service(int service_id, const std::string& name) {
    sb::sdt_service service;
    service.service_id = service_id;
    service.EIT_schedule_flag = 1;
    service.EIT_present_following_flag = 1;
    service.descriptors = sb::service_descriptor(0x01, alphanumeric("Hoshimi"), alphanumeric(name));
    return service;
}

// The NIT of a BS network of two transport streams on BS-1.
sb::bytes bs_nit() {
    sb::satellite_delivery delivery;
    delivery.polarisation = 3;
    const std::vector<sb::nit_entry> entries{
        {0x4010, 4, sb::satellite_delivery_descriptor(delivery)},
        {0x4011, 4, sb::satellite_delivery_descriptor(delivery)}};
    return sb::nit_section(4, entries);
}

// The SDT section of one of the two streams: actual for 0x4010, other for 0x4011.
sb::bytes bs_sdt(int transport_stream_id, std::vector<sb::sdt_service> services) {
    sb::section_fields fields;
    fields.table_id = transport_stream_id == 0x4010 ? 0x42 : 0x46;
    fields.table_id_extension = transport_stream_id;
    return sb::sdt_section(fields, 4, services);
}

// Null packets: the traffic between the tables.
void add_nulls(sb::stream& out, int count) {
    for (int index = 0; index < count; ++index) {
        out.add_null();
    }
}

// A BS stream: the NIT, then both SDTs unless the second is left out, then null packets; the
// catalogue is complete in the packet of the last SDT.
sb::bytes bs_stream(bool with_second_sdt = true) {
    sb::stream out;
    add_nulls(out, 10);
    out.add_section(network_information_pid, bs_nit());
    add_nulls(out, 100);
    out.add_section(service_description_pid,
                    bs_sdt(0x4010, {tv_service(101, "One"), tv_service(102, "Two")}));
    add_nulls(out, 100);
    if (with_second_sdt) {
        out.add_section(service_description_pid, bs_sdt(0x4011, {tv_service(103, "Three")}));
    }
    add_nulls(out, 100);
    return out.data;
}

// A terrestrial stream of one UHF channel: NIT actual and SDT actual of network and stream
// network_id, one service.
sb::bytes terrestrial_stream(int network_id, int uhf_channel, int service_id,
                             const std::string& name) {
    // Terrestrial delivery system descriptor: area 0x123, guard 1/8, mode 3, one frequency in
    // units of 1/7 MHz: the channel's centre, 473 MHz + 6 MHz a channel above 13, + 1/7 MHz.
    const int frequency = 7 * (473 + 6 * (uhf_channel - 13)) + 1;
    const uint8_t delivery_body[] = {0x12, 0x3A, static_cast<uint8_t>(frequency >> 8),
                                     static_cast<uint8_t>(frequency)};
    const std::vector<sb::nit_entry> entries{
        {network_id, network_id, sb::descriptor(0xFA, delivery_body)}};
    sb::stream out;
    out.add_section(network_information_pid, sb::nit_section(network_id, entries));
    add_nulls(out, 20);
    sb::section_fields sdt;
    sdt.table_id = 0x42;
    sdt.table_id_extension = network_id;
    out.add_section(service_description_pid,
                    sb::sdt_section(sdt, network_id,
                                    std::vector<sb::sdt_service>{tv_service(service_id, name)}));
    add_nulls(out, 20);
    return out.data;
}

std::string as_string(const sb::bytes& data) {
    return std::string(data.begin(), data.end());
}

// The file with the stream's bytes.
std::string file_of(const sb::bytes& data, const std::string& name = "rec.ts") {
    return sb::temp_file(data, name);
}

} // namespace

TEST(channels_command, exit_status_0_for_a_complete_catalogue_and_2_for_an_incomplete_one) {
    const channels_outcome complete = run_channels({file_of(bs_stream())});
    EXPECT_EQ(complete.status, 0) << complete.err;
    EXPECT_EQ(complete.err, "");
    EXPECT_NE(complete.out.find("BS01_0"), std::string::npos) << complete.out;
    EXPECT_NE(complete.out.find("Three"), std::string::npos) << complete.out;

    const std::string path = file_of(bs_stream(false));
    const channels_outcome incomplete = run_channels({path});
    EXPECT_EQ(incomplete.status, 2);
    // The listing is still written; what is missing goes to standard error.
    EXPECT_NE(incomplete.out.find("no SDT"), std::string::npos) << incomplete.out;
    EXPECT_EQ(
        incomplete.err,
        "satsi-channels: " + path +
            ": the input ended before the catalogue was complete\n"
            "satsi-channels: missing: the SDT of transport stream 16401 (0x4011) of network 4 "
            "(0x0004)\n");
    const channels_outcome quiet = run_channels({"-q", path});
    EXPECT_EQ(quiet.status, 2);
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.out, incomplete.out);
}

TEST(channels_command, exit_status_1_for_usage_open_and_read_errors_with_no_listing) {
    const std::string good = file_of(bs_stream());
    const std::string dir = sb::temp_directory();
    struct case_t {
        std::vector<std::string> args;
        std::string err;
    };
    const case_t cases[] = {
        {{dir + "/none.ts"}, "satsi-channels: " + dir + "/none.ts: No such file or directory\n"},
        {{dir}, "satsi-channels: " + dir + ": Is a directory\n"},
        // A name that would split the line or reach the terminal raw is quoted.
        {{dir + "/a\nb\x1B.ts"},
         "satsi-channels: '" + dir + "/a'$'\\n''b'$'\\033''.ts': No such file or directory\n"},
        // A good file first: still no listing, nothing half-made is shown.
        {{good, dir + "/none.ts"},
         "satsi-channels: " + dir + "/none.ts: No such file or directory\n"},
        {{"--format=yaml", good},
         "satsi-channels: invalid value 'yaml' for --format (text, json, tsv, mirakurun, mirakc, "
         "edcb or "
         "dvbv5)\n"
         "Try 'satsi-channels --help' for more information.\n"},
        {{}, "satsi-channels: no FILE given\nTry 'satsi-channels --help' for more information.\n"},
    };
    for (const case_t& c : cases) {
        const channels_outcome run = run_channels(c.args);
        SCOPED_TRACE(c.err);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
    }
}

TEST(channels_command, running_out_of_memory_ends_it_with_a_message_and_status_1) {
    if (sb::built_with_address_sanitizer()) {
        GTEST_SKIP() << "the sanitizer's shadow memory does not fit a small address space";
    }
    const std::string path = file_of(bs_stream());
    // From an address space too small for the loader up: every limit that lets the program
    // start ends it with a listing or the one message, never with abort's signal.
    bool ran_out = false;
    for (int kib = 4096; kib < 65536; kib += 16) {
        const sb::run_output run =
            sb::run_program("/usr/bin/prlimit", {"--as=" + std::to_string(kib * 1024), "--",
                                                 SATSI_CHANNELS_BINARY, "-f", "json", path});
        if (run.status == 127) {
            continue; // the loader could not map the libraries
        }
        SCOPED_TRACE(kib);
        if (run.status == 0) {
            EXPECT_TRUE(nlohmann::json::accept(run.out)) << run.out;
            break;
        }
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.err, "satsi-channels: out of memory\n");
        EXPECT_EQ(run.out, "");
        ran_out = true;
    }
    EXPECT_TRUE(ran_out);
}

// The paths of every number below zero in document: the sentinels of the model that a field the
// recording does not give must not leak as (ARIB's fields are all unsigned).
void collect_negative(const nlohmann::json& value, const std::string& path,
                      std::vector<std::string>& found) {
    if (value.is_number() && value.get<double>() < 0) {
        found.push_back(path);
    }
    for (auto item = value.begin(); value.is_structured() && item != value.end(); ++item) {
        collect_negative(*item, path + "/" + (value.is_object() ? item.key() : "[]"), found);
    }
}

TEST(channels_command, json_gives_null_for_what_a_tiny_input_does_not_give) {
    sb::stream one_packet;
    one_packet.add_null();
    sb::stream nit_only;
    nit_only.add_section(network_information_pid, bs_nit());
    add_nulls(nit_only, 10);
    const sb::bytes stream = bs_stream();
    struct case_t {
        const char* name;
        sb::bytes data;
        bool packet_size_found;
    };
    const case_t cases[] = {
        {"empty", {}, false},
        {"100 bytes", sb::bytes(100, 0x47), false},
        {"no sync byte", sb::bytes(188 * 8, 0x00), false},
        {"one packet", one_packet.data, true},
        {"half a packet", sb::bytes(stream.begin(), stream.begin() + 94), false},
        {"a NIT and no SDT", nit_only.data, true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const channels_outcome run = run_channels({"-f", "json", file_of(c.data)});
        EXPECT_EQ(run.status, 2) << run.err;
        const nlohmann::json document = nlohmann::json::parse(run.out);
        const nlohmann::json expected_size = c.packet_size_found ? nlohmann::json(188) : nullptr;
        EXPECT_EQ(document["statistics"]["packet_size"], expected_size);
        EXPECT_EQ(document["recordings"][0]["packet_size"], expected_size);
        std::vector<std::string> negative;
        collect_negative(document, "", negative);
        EXPECT_TRUE(negative.empty()) << negative.front();
    }
}

TEST(channels_command, merges_several_files_into_one_catalogue) {
    const std::string first = file_of(terrestrial_stream(0x7FE1, 27, 1024, "Kita TV"), "27.ts");
    const std::string second = file_of(terrestrial_stream(0x7FE2, 26, 1032, "Minami TV"), "26.ts");
    const channels_outcome both = run_channels({"-f", "channels", "--per-service", first, second});
    EXPECT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(both.out,
              "- name: \"Kita TV\"\n  type: GR\n  channel: \"27\"\n  serviceId: 1024\n"
              "- name: \"Minami TV\"\n  type: GR\n  channel: \"26\"\n  serviceId: 1032\n");
}

TEST(channels_command, channel_list_keeps_a_hostile_name_valid_yaml) {
    // No backslash: the alphanumeric set has the yen sign in its place.
    const std::string hostile = "- a: b # \"c\" 'd' [e] {f} &g *h !i %j @k `l";
    const std::string path = file_of(terrestrial_stream(0x7FE1, 27, 1024, hostile));
    const channels_outcome run = run_channels({"-f", "channels", "--per-service", path});
    ASSERT_EQ(run.status, 0) << run.err;
    const YAML::Node list = YAML::Load(run.out);
    ASSERT_EQ(list.size(), 1u) << run.out;
    EXPECT_EQ(list[0]["name"].as<std::string>(), hostile);
    EXPECT_EQ(list[0]["channel"].as<std::string>(), "27");
    EXPECT_EQ(list[0]["serviceId"].as<int>(), 1024);
}

TEST(channels_command, reads_standard_input_from_a_pipe_as_dash) {
    const sb::bytes stream = bs_stream();
    const channels_outcome from_file = run_channels({"-f", "json", file_of(stream)});
    channels_io io;
    io.stdin_data = as_string(stream);
    const channels_outcome from_pipe = run_channels({"-f", "json", "-"}, io);
    EXPECT_EQ(from_pipe.status, 0) << from_pipe.err;
    // The same catalogue; only the recording's name differs.
    nlohmann::json file_document = nlohmann::json::parse(from_file.out);
    nlohmann::json pipe_document = nlohmann::json::parse(from_pipe.out);
    EXPECT_EQ(pipe_document["recordings"][0]["name"], "-");
    // Both stop in the packet of the last SDT, the 213th of 313.
    EXPECT_EQ(pipe_document["recordings"][0]["packets_read"], 213);
    EXPECT_EQ(file_document["recordings"][0]["packets_read"], 213);
    file_document["recordings"][0]["name"] = "-";
    EXPECT_EQ(pipe_document, file_document);
}

TEST(channels_command, max_bytes_stops_before_the_catalogue_is_complete) {
    const std::string path = file_of(bs_stream());
    // The NIT comes in the eleventh packet, the first SDT a hundred packets later.
    const channels_outcome bounded =
        run_channels({"--max-bytes=" + std::to_string(188 * 50), path});
    EXPECT_EQ(bounded.status, 2);
    EXPECT_NE(bounded.err.find(path + ": the byte bound (--max-bytes) was reached before the "
                                      "catalogue was complete\n"),
              std::string::npos)
        << bounded.err;
    EXPECT_NE(bounded.out.find("BS01_1"), std::string::npos) << bounded.out;
    EXPECT_EQ(run_channels({"--max-bytes=1M", path}).status, 0);
}

TEST(channels_command, timeout_ends_a_fifo_that_never_completes_the_catalogue) {
    const std::string fifo = sb::temp_directory() + "/live.ts";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The tuner: writes a NIT and one SDT, then keeps the FIFO open and silent until the run
    // has ended.
    std::promise<void> run_ended;
    std::thread tuner([&fifo, ended = run_ended.get_future()] {
        const int fd = open(fifo.c_str(), O_WRONLY);
        if (fd < 0) {
            return;
        }
        const sb::bytes stream = bs_stream(false);
        const ssize_t wrote = write(fd, stream.data(), stream.size());
        (void)wrote;
        ended.wait_for(std::chrono::seconds(10));
        close(fd);
    });
    const auto start = std::chrono::steady_clock::now();
    const channels_outcome live = run_channels({"--timeout=0.5", "-f", "tsv", fifo});
    const auto took = std::chrono::steady_clock::now() - start;
    run_ended.set_value();
    tuner.join();
    EXPECT_EQ(live.status, 2) << live.err;
    EXPECT_LT(took, std::chrono::seconds(3)); // ended by the bound, not by the writer
    EXPECT_NE(live.err.find(fifo + ": the time bound (--timeout) was reached"), std::string::npos)
        << live.err;
    EXPECT_NE(live.out.find("\t101\t"), std::string::npos) << live.out;
}

TEST(channels_command, a_closed_standard_output_ends_it_quietly_and_a_full_one_is_an_error) {
    const std::string path = file_of(bs_stream());
    channels_io closed;
    closed.out = channels_stdout::closed_pipe;
    const channels_outcome run = run_channels({path}, closed);
    EXPECT_EQ(run.signal, SIGPIPE);
    EXPECT_EQ(run.err, "");
    closed.sigpipe_ignored = true;
    const channels_outcome ignored = run_channels({path}, closed);
    EXPECT_EQ(ignored.status, 1);
    EXPECT_EQ(ignored.err, "");

    channels_io full;
    full.stdout_path = "/dev/full";
    const channels_outcome no_room = run_channels({path}, full);
    EXPECT_EQ(no_room.status, 1);
    EXPECT_EQ(no_room.err, "satsi-channels: standard output: No space left on device\n");
    for (const char* option : {"--help", "--version"}) {
        const channels_outcome told = run_channels({option}, full);
        EXPECT_EQ(told.status, 1) << option;
        EXPECT_EQ(told.err, "satsi-channels: standard output: No space left on device\n");
    }
}

TEST(channels_command, no_progress_line_unless_asked_when_standard_error_is_no_terminal) {
    const std::string path = file_of(bs_stream(false));
    const channels_outcome quiet = run_channels({"-q", path});
    EXPECT_EQ(quiet.err, "");
    const channels_outcome automatic = run_channels({path});
    EXPECT_EQ(automatic.err.find('\r'), std::string::npos) << automatic.err;
    const channels_outcome forced = run_channels({"-q", "--progress", path});
    // The line's turns see every packet, the quiet reading only the tables' PIDs: one listing.
    EXPECT_EQ(forced.out, quiet.out);
    EXPECT_EQ(forced.status, quiet.status);
    // Drawn when the reading starts, erased when it ends.
    const std::string start = "\rsatsi-channels: " + path + ":   0% (0.0 of 0.1 MiB)\x1B[K";
    EXPECT_EQ(forced.err, start + "\r\x1B[K");
}

TEST(channels_command, progress_line_on_a_terminal_for_a_regular_file_only) {
    int master = -1;
    int terminal = -1;
    ASSERT_TRUE(sb::raw_terminal_open(master, terminal));
    const sb::bytes stream = bs_stream();
    const std::string path = file_of(stream);
    channels_io io;
    io.stderr_fd = terminal;
    EXPECT_EQ(run_channels({path}, io).status, 0);
    const std::string drawn = sb::terminal_output(master);
    EXPECT_EQ(drawn.rfind("\rsatsi-channels: " + path + ":   0% (0.0 of 0.1 MiB)\x1B[K", 0), 0u)
        << drawn;
    EXPECT_EQ(drawn.substr(drawn.size() - 4), "\r\x1B[K");

    // Standard input from a pipe: no size to measure against, no line.
    io.stdin_data = as_string(stream);
    EXPECT_EQ(run_channels({"-"}, io).status, 0);
    EXPECT_EQ(sb::terminal_output(master), "");
    io.stdin_data.reset();
    EXPECT_EQ(run_channels({"--no-progress", path}, io).status, 0);
    EXPECT_EQ(sb::terminal_output(master), "");
    close(terminal);
    close(master);
}
