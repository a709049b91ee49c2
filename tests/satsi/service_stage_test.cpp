#include "satsi/service_stage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "satsi/network_stage.h"
#include "satsi_fixture.h"
#include "stream_builder.h"

namespace sb = stream_builder;
using si_fixture::sdt_service_of;

namespace {

// Names in the ARIB 8-unit code and their Shift_JIS form.
const sb::bytes latin_arib = {0x0E, 'Q', 'Z', 'X'}; // LS1, then Alphanumeric
const std::string latin_sjis = "\x82\x70\x82\x79\x82\x77";
const sb::bytes kanji_hiragana_arib = {0x30, 0x21, 0xA2, 0xA4}; // a Kanji pair, GR Hiragana
const std::string kanji_hiragana_sjis = "\x88\x9F\x82\xA0\x82\xA2";

sb::satellite_delivery delivery_at(uint32_t frequency) {
    sb::satellite_delivery delivery;
    delivery.frequency = frequency;
    return delivery;
}

// An SDT section of transport stream transport_stream_id in network 4.
sb::bytes sdt_of(
    int table_id, int transport_stream_id, const std::vector<sb::sdt_service>& services,
    void (*change)(sb::section_fields&) = [](sb::section_fields&) {}) {
    sb::section_fields fields = si_fixture::section_header(table_id, transport_stream_id);
    change(fields);
    return sb::sdt_section(fields, 4, services);
}

// The network's NIT: transport streams 0x4010 and 0x4011 at 11.72748 GHz, 0x4031 with two
// satellite delivery system descriptors (the second one's 11.80420 GHz is kept) and 0x4050
// without one.
sb::bytes network_nit() {
    const std::vector<sb::nit_entry> entries = {
        {0x4010, 4, sb::satellite_delivery_descriptor(delivery_at(1172748))},
        {0x4011, 4, sb::satellite_delivery_descriptor(delivery_at(1172748))},
        {0x4031, 4,
         si_fixture::joined({sb::satellite_delivery_descriptor(delivery_at(1176584)),
                             sb::satellite_delivery_descriptor(delivery_at(1180420))})},
        {0x4050, 4, sb::descriptor(0x41, sb::bytes{0x00, 0x65, 0x01})},
    };
    return sb::nit_section(4, entries, si_fixture::section_header(0x40));
}

// The services of each transport stream of network_nit.
std::vector<sb::sdt_service> services_of_4010() {
    sb::sdt_service television =
        sdt_service_of(101, sb::service_descriptor(1, latin_arib, kanji_hiragana_arib));
    television.EIT_schedule_flag = 1;
    television.EIT_present_following_flag = 1;
    sb::sdt_service data = sdt_service_of(102, sb::service_descriptor(0xC0, {}, latin_arib));
    data.EIT_user_defined_flags = 2;
    data.EIT_present_following_flag = 1;
    data.running_status = 1;
    data.free_CA_mode = 1;
    return {television, data};
}

std::vector<sb::sdt_service> services_of_4011() {
    // A service descriptor of length 2 is passed over; one with both names empty still prints.
    return {sdt_service_of(201, sb::descriptor(0x48, sb::bytes{0x01, 0x00})),
            sdt_service_of(202, sb::service_descriptor(0xA1, {}, {}))};
}

std::vector<sb::sdt_service> services_of_4031() {
    return {sdt_service_of(301, sb::service_descriptor(1, {}, latin_arib))};
}

std::vector<sb::sdt_service> services_of_4050() {
    return {sdt_service_of(501, sb::service_descriptor(1, latin_arib, latin_arib))};
}

// The NIT lines of network_nit in mode 4.
const std::string nit_lines = [] {
    std::string lines;
    for (const auto& [tsid, frequency] :
         {std::pair{0x4010, 1172748}, {0x4011, 1172748}, {0x4031, 1176584}, {0x4031, 1180420}}) {
        lines += satsi_fixture::nit_text_line(
            4, 4, tsid, si_fixture::decoded(delivery_at(static_cast<uint32_t>(frequency))));
    }
    return lines;
}();
const std::string lines_4010 =
    "tsid=16400, onid=    4, sid=  101, eudf=0, esf=1, epff=1, rs=4, fcm=0, st=0x01, spn=" +
    latin_sjis + ", sn=" + kanji_hiragana_sjis +
    "\n"
    "tsid=16400, onid=    4, sid=  102, eudf=2, esf=0, epff=1, rs=1, fcm=1, st=0xC0, spn=, sn=" +
    latin_sjis + "\n";
const std::string lines_4011 =
    "tsid=16401, onid=    4, sid=  202, eudf=0, esf=0, epff=0, rs=4, fcm=0, st=0xA1, spn=, sn=\n";
const std::string lines_4031 =
    "tsid=16433, onid=    4, sid=  301, eudf=0, esf=0, epff=0, rs=4, fcm=0, st=0x01, spn=, sn=" +
    latin_sjis + "\n";
const std::string lines_4050 =
    "tsid=16464, onid=    4, sid=  501, eudf=0, esf=0, epff=0, rs=4, fcm=0, st=0x01, spn=" +
    latin_sjis + ", sn=" + latin_sjis + "\n";

// The whole network: an SDT section before the NIT (dropped, the table being empty), the NIT,
// then the SDT sections of other (0x46) and actual (0x42) transport streams with repetitions,
// later sections, next versions and a stream outside the network mixed in.
sb::stream network_stream() {
    sb::stream s;
    s.add_section(service_description_pid, sdt_of(0x42, 0x4010, services_of_4010()));
    s.add_null();
    s.add_section(network_information_pid, network_nit());
    s.add_section(service_description_pid, sdt_of(0x46, 0x4031, services_of_4031()));
    s.add_section(service_description_pid, sdt_of(0x46, 0x4031, services_of_4031()));
    s.add_section(service_description_pid,
                  sdt_of(0x46, 0x4050, services_of_4010(), [](sb::section_fields& f) {
                      f.section_number = 1;
                      f.last_section_number = 1;
                  }));
    s.add_section(service_description_pid,
                  sdt_of(0x46, 0x4050, services_of_4010(),
                         [](sb::section_fields& f) { f.current_next_indicator = 0; }));
    s.add_section(service_description_pid, sdt_of(0x46, 0x4099, services_of_4010()));
    s.add_section(service_description_pid, sdt_of(0x42, 0x4010, services_of_4010()));
    s.add_section(service_description_pid, sdt_of(0x46, 0x4050, services_of_4050()));
    s.add_section(service_description_pid, sdt_of(0x46, 0x4011, services_of_4011()));
    s.add_section(service_description_pid, sdt_of(0x42, 0x4010, services_of_4010()));
    return s;
}

} // namespace

TEST(service_stage, prints_each_transport_streams_services_once_in_section_order) {
    const sb::stream stream = network_stream();
    const std::string services = lines_4031 + lines_4010 + lines_4050 + lines_4011;
    struct case_t {
        int run_mode;
        std::string out;
    };
    const case_t cases[] = {
        {3, services},
        {4, nit_lines + services},
        // Television services only; the stream without a satellite delivery system descriptor
        // shows its frequency of -1.
        {5, "03\t1\t11804200\t1126200\t16433\t0x4031\t301\t" + latin_sjis +
                "\n"
                "01\t0\t11727480\t1049480\t16400\t0x4010\t101\t" +
                kanji_hiragana_sjis +
                "\n"
                "05\t0\t-10\t-10678010\t16464\t0x4050\t501\t" +
                latin_sjis + "\n"},
    };
    for (const case_t& c : cases) {
        const sb::run_output run = satsi_fixture::run_satsi(stream, c.run_mode);
        EXPECT_EQ(run.out, c.out) << "mode " << c.run_mode;
        EXPECT_EQ(run.status, 0);
    }
}

TEST(service_stage, prints_a_transport_stream_listed_twice_once_per_entry) {
    const std::vector<sb::nit_entry> entries = {
        {0x4010, 4, sb::satellite_delivery_descriptor(delivery_at(1172748))},
        {0x4031, 4, sb::satellite_delivery_descriptor(delivery_at(1176584))},
        {0x4010, 4, sb::satellite_delivery_descriptor(delivery_at(1172748))},
    };
    sb::stream stream;
    stream.add_section(network_information_pid,
                       sb::nit_section(4, entries, si_fixture::section_header(0x40)));
    stream.add_section(service_description_pid, sdt_of(0x42, 0x4010, services_of_4010()));
    stream.add_section(service_description_pid, sdt_of(0x42, 0x4010, services_of_4010()));
    stream.add_section(service_description_pid, sdt_of(0x42, 0x4010, services_of_4010()));
    const sb::run_output run = satsi_fixture::run_satsi(stream, 3);
    EXPECT_EQ(run.out, lines_4010 + lines_4010);
    EXPECT_EQ(run.status, 0);
}

TEST(service_stage, marks_a_stream_done_by_a_section_that_gives_no_line) {
    // Each section of 0x4010 prints nothing and marks the stream done, so the proper section
    // that follows finds it done. The one service of a loop of 1 to 4 bytes reads its fields from
    // the CRC_32 (zeros), the last case with a descriptors_loop_length that runs to the section's
    // end; a service name that crosses the section's end drops its descriptor.
    const sb::sdt_service stub = si_fixture::sdt_service_all_set(101);
    struct case_t {
        std::string what;
        sb::bytes section;
    };
    std::vector<case_t> cases;
    for (int loop_size = 1; loop_size <= 4; ++loop_size) {
        cases.push_back({"a loop of " + std::to_string(loop_size) + " bytes",
                         si_fixture::sdt_cut_to_loop(0x4010, stub, loop_size)});
    }
    // A service name of 8 bytes at bytes 25 to 32, cut to its first 2 by a section that ends at
    // byte 30, its CRC_32 behind them.
    const std::vector<sb::sdt_service> long_name = {sdt_service_of(
        101, sb::service_descriptor(
                 1, latin_arib, si_fixture::joined({kanji_hiragana_arib, kanji_hiragana_arib})))};
    cases.push_back({"a service name crossing the end",
                     sdt_of(0x42, 0x4010, long_name, [](sb::section_fields& f) {
                         f.section_length = 28;
                         f.cut_to_section_length = true;
                     })});
    ASSERT_EQ(cases.back().section.size(), 31u);
    for (const case_t& c : cases) {
        sb::stream stream;
        stream.add_section(network_information_pid, network_nit());
        stream.add_section(service_description_pid, c.section);
        stream.add_section(service_description_pid, sdt_of(0x42, 0x4010, services_of_4010()));
        stream.add_section(service_description_pid, sdt_of(0x46, 0x4031, services_of_4031()));
        const sb::run_output run = satsi_fixture::run_satsi(stream, 3);
        EXPECT_EQ(run.out, lines_4031) << c.what;
        EXPECT_EQ(run.status, 0);
    }
}

TEST(service_stage, reads_to_the_end_when_a_stream_of_the_table_never_shows) {
    // 0x4011 and 0x4050 never come; every section is read, the repetition at the end included.
    sb::stream stream;
    stream.add_section(network_information_pid, network_nit());
    stream.add_section(service_description_pid, sdt_of(0x42, 0x4010, services_of_4010()));
    stream.add_section(service_description_pid, sdt_of(0x46, 0x4031, services_of_4031()));
    stream.add_section(service_description_pid, sdt_of(0x46, 0x4031, services_of_4031()));
    const sb::run_output run = satsi_fixture::run_satsi(stream, 4);
    EXPECT_EQ(run.out, nit_lines + lines_4010 + lines_4031);
    EXPECT_EQ(run.status, 0);
}

namespace {

// Offers the stream's packets to a service stage over a table of the given entries, in
// run_mode; returns the index of the packet for which it returned scan_end, or -1.
int service_stage_end_packet(const sb::stream& stream, const std::vector<ts_entry>& entries,
                             int32_t mode_number, std::string& out) {
    satsi_fixture::output_sink sink;
    ts_table table;
    service_stage stage;
    service_stage_init(stage, table, sink.file(), *run_mode_of_number(mode_number));
    ts_table_init(table);
    for (const ts_entry& entry : entries) {
        ts_table_add(table, entry.original_network_id, entry.transport_stream_id, entry.frequency);
    }
    satsi_fixture::packet_feed feed(stream.data);
    int ended_at = -1;
    for (int index = 0; ended_at < 0 && feed.next(); ++index) {
        if (service_stage_process_packet(stage, feed.packet(), feed.checks()) ==
            scan_result::scan_end) {
            ended_at = index;
        }
    }
    out = sink.text();
    return ended_at;
}

} // namespace

TEST(service_stage, ends_the_scan_with_the_packet_that_completes_the_last_pending_stream) {
    // The last stream's section spans packets 4 and 5 and carries no television service, so
    // mode 5 prints nothing for it but still marks it done.
    std::vector<sb::sdt_service> long_list;
    for (int sid = 0; sid < 20; ++sid) {
        long_list.push_back(
            sdt_service_of(0x400 + sid, sb::service_descriptor(0xC0, {}, latin_arib)));
    }
    sb::stream stream;
    stream.add_section(service_description_pid,
                       sdt_of(0x42, 0x4010, services_of_4010())); // packet 0
    stream.add_null();
    stream.add_section(service_description_pid,
                       sdt_of(0x46, 0x4099, services_of_4031())); // not in the table
    stream.add_section(service_description_pid,
                       sdt_of(0x42, 0x4010, services_of_4010()));                 // a repetition
    stream.add_section(service_description_pid, sdt_of(0x46, 0x4031, long_list)); // packets 4 and 5
    stream.add_section(service_description_pid,
                       sdt_of(0x46, 0x4011, services_of_4011())); // never reached
    const std::vector<ts_entry> entries = {{4, 0x4010, 1172748, ts_entry_pending},
                                           {4, 0x4031, 1176584, ts_entry_pending}};
    for (int32_t run_mode : {3, 4, 5}) {
        std::string out;
        EXPECT_EQ(service_stage_end_packet(stream, entries, run_mode, out), 5) << run_mode;
        const size_t lines = static_cast<size_t>(std::count(out.begin(), out.end(), '\n'));
        EXPECT_EQ(lines, run_mode == 5 ? 1u : 22u) << run_mode;
    }
    std::string out;
    EXPECT_EQ(service_stage_end_packet(stream, {}, 3, out), -1);
    EXPECT_EQ(out, "");
}

TEST(service_stage, a_section_dropped_while_the_table_is_empty_ends_its_packet) {
    // Packet 1 ends a section that is dropped unread, the table being empty, and begins one of
    // 0x4010 packed behind it: no further push is made with that packet, so that section is
    // lost although the table holds 0x4010 by the time it would complete. Its repetition prints.
    // 346 bytes: 183 in packet 0, 163 in packet 1, and 0x4010's section begins 163 bytes into
    // packet 1's payload and ends in packet 2.
    const sb::sdt_service filler =
        sdt_service_of(1, si_fixture::joined({sb::descriptor(0xCF, sb::bytes(200, 0x20)),
                                              sb::descriptor(0xCF, sb::bytes(122, 0x20))}));
    const sb::bytes first = sdt_of(0x46, 0x4099, {filler});
    ASSERT_EQ(first.size(), 346u);
    const sb::bytes packed[] = {first, sdt_of(0x42, 0x4010, services_of_4010())};
    int counter = 0;
    const std::vector<sb::packet> packets =
        sb::packetise(service_description_pid, counter, packed, sb::section_packing::packed);
    ASSERT_EQ(packets.size(), 3u);
    sb::stream repetition;
    repetition.continuity[service_description_pid] = counter;
    repetition.add_section(service_description_pid, sdt_of(0x42, 0x4010, services_of_4010()));

    satsi_fixture::output_sink sink;
    ts_table table;
    service_stage stage;
    service_stage_init(stage, table, sink.file(), run_mode::services_text);
    ts_table_init(table);
    sb::stream stream;
    stream.add(packets);
    stream.data.insert(stream.data.end(), repetition.data.begin(), repetition.data.end());
    satsi_fixture::packet_feed feed(stream.data);
    for (int index = 0; feed.next(); ++index) {
        if (index == 2) {
            ts_table_add(table, 4, 0x4010, 1172748);
            EXPECT_EQ(service_stage_process_packet(stage, feed.packet(), feed.checks()),
                      scan_result::scan_continue);
            EXPECT_EQ(sink.text(), "");
            continue;
        }
        service_stage_process_packet(stage, feed.packet(), feed.checks());
    }
    EXPECT_EQ(sink.text(), lines_4010);
    EXPECT_TRUE(ts_table_all_done(table));
}

TEST(service_stage, reads_the_sample_recordings) {
    // The first line up to the service name, which is a real broadcaster's and not spelt here.
    const std::string six_first =
        "tsid=32391, onid=32391, sid=23608, eudf=4, esf=1, epff=1, rs=0, fcm=0, st=0x01, spn=, sn=";
    struct case_t {
        const char* file;
        int run_mode;
        size_t lines;
        std::string first_line_start;
    };
    const case_t cases[] = {
        {"isdbt-nit-sdt-six-services.ts", 3, 6, six_first},
        {"isdbt-nit-sdt-six-services.ts", 4, 6, six_first},
        {"isdbt-nit-sdt-six-services.ts", 5, 3, "08\t7\t-10\t-10678010\t32391\t0x7E87\t23608\t"},
        {"isdbt-nit-sdt-three-services.ts", 4, 3, ""},
        {"isdbt-nit-sdt-three-services.ts", 5, 2, ""},
        {"cable-nit-sdt-no-service-descriptor.ts", 4, 0, ""},
        {"bs-nit-26ts.ts", 3, 0, ""},
    };
    for (const case_t& c : cases) {
        const sb::run_output run = satsi_fixture::run_satsi_on_sample(c.file, c.run_mode);
        EXPECT_EQ(static_cast<size_t>(std::count(run.out.begin(), run.out.end(), '\n')), c.lines)
            << c.file << " mode " << c.run_mode;
        EXPECT_EQ(run.out.substr(0, c.first_line_start.size()), c.first_line_start) << c.file;
        EXPECT_EQ(run.status, 0);
    }
}
