#include "satsi/network_stage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "satsi_fixture.h"
#include "stream_builder.h"

namespace sb = stream_builder;
using si_fixture::joined;

namespace {

sb::satellite_delivery delivery_at(uint32_t frequency) {
    sb::satellite_delivery delivery;
    delivery.frequency = frequency;
    return delivery;
}

sb::section_fields nit_header() {
    return si_fixture::section_header(0x40);
}

// Appends the sections' packets on pid, each followed by a null packet.
void add_interleaved(sb::stream& stream, int pid, std::span<const sb::bytes> sections) {
    for (const sb::packet& p :
         sb::packetise(pid, stream.continuity[static_cast<size_t>(pid)], sections)) {
        stream.add(p);
        stream.add_null();
    }
}

void add_interleaved(sb::stream& stream, int pid, const sb::bytes& section) {
    add_interleaved(stream, pid, std::span<const sb::bytes>(&section, 1));
}

// A satellite delivery system descriptor of length bytes, the first ones of the whole body, with
// the bytes of more behind it.
sb::bytes cut_delivery(int length, const sb::bytes& more) {
    const sb::bytes whole = sb::satellite_delivery_descriptor(delivery_at(1172748));
    return joined(
        {sb::descriptor(0x43, std::span(whole).subspan(2, static_cast<size_t>(length))), more});
}

// A NIT section of network 4 listing count transport streams 0x4010, 0x4011, ... at frequencies
// 1172748, 1172749, ...
sb::bytes nit_of_count(int count) {
    std::vector<sb::nit_entry> entries;
    for (int i = 0; i < count; ++i) {
        entries.push_back(
            {0x4010 + i, 4,
             sb::satellite_delivery_descriptor(delivery_at(1172748 + static_cast<uint32_t>(i)))});
    }
    return sb::nit_section(4, entries, nit_header());
}

// The line that run_mode's printer writes for stream i of nit_of_count.
std::string count_stream_line(int i, int32_t mode_number) {
    const nit_transport_stream stream{
        .original_network_id = 4, .transport_stream_id = 0x4010 + i, .descriptors = {}};
    const satellite_delivery_system delivery =
        si_fixture::decoded(delivery_at(1172748 + static_cast<uint32_t>(i)));
    satsi_fixture::output_sink sink;
    nit_line_printer_for (*run_mode_of_number(mode_number))(sink.file(), 4, stream, delivery);
    return sink.text();
}

// What the network stage did with a stream, packet by packet.
struct stage_run {
    int packets = 0;    // packets offered
    int filled_at = -1; // index of the packet after which the table first held entries
    int ended_at = -1;  // index of the packet for which the stage returned scan_end
    std::string out;
};

// Offers the stream's packets to a network stage in run_mode until it returns scan_end.
stage_run run_network_stage(const sb::stream& stream, int32_t mode_number) {
    satsi_fixture::output_sink sink;
    ts_table table;
    network_stage stage;
    network_stage_init(stage, table, sink.file(), *run_mode_of_number(mode_number));
    ts_table_init(table);
    satsi_fixture::packet_feed feed(stream.data);
    stage_run run;
    while (feed.next()) {
        const int index = run.packets++;
        const scan_result result =
            network_stage_process_packet(stage, feed.packet(), feed.checks());
        if (table.count > 0 && run.filled_at < 0) {
            run.filled_at = index;
        }
        if (result == scan_result::scan_end) {
            run.ended_at = index;
            break;
        }
    }
    run.out = sink.text();
    return run;
}

} // namespace

TEST(network_stage, ends_the_scan_in_modes_1_and_2_with_the_packet_that_fills_the_table) {
    sb::stream stream;
    stream.add_null();
    sb::section_fields other_network = nit_header();
    other_network.table_id = 0x41;
    stream.add_section(network_information_pid, sb::nit_section(5, {}, other_network)); // packet 1
    const std::vector<sb::nit_entry> none;
    stream.add_section(network_information_pid,
                       sb::nit_section(4, none, nit_header())); // packet 2: no entry
    stream.add_null();
    stream.add_section(network_information_pid, nit_of_count(20)); // packets 4 to 6: 396 bytes
    stream.add_null();
    stream.add_section(network_information_pid, nit_of_count(3)); // packet 8
    for (int32_t run_mode : {1, 2}) {
        const stage_run run = run_network_stage(stream, run_mode);
        EXPECT_EQ(run.filled_at, 6) << run_mode;
        EXPECT_EQ(run.ended_at, 6) << run_mode;
    }
    for (int32_t run_mode : {3, 4, 5}) {
        const stage_run run = run_network_stage(stream, run_mode);
        EXPECT_EQ(run.filled_at, 6) << run_mode;
        EXPECT_EQ(run.ended_at, -1) << run_mode;
        EXPECT_EQ(run.packets, 9) << run_mode;
    }
}

TEST(network_stage, runs_to_the_end_in_modes_1_and_2_when_no_section_fills_the_table) {
    // A refused section, an accepted one without an entry, an SDT section, and a section of 20
    // transport streams whose last two packets never come.
    sb::section_fields other_network = nit_header();
    other_network.table_id = 0x41;
    const sb::nit_entry listed[] = {
        {0x4010, 4, sb::satellite_delivery_descriptor(delivery_at(1172748))}};
    const sb::sdt_service services[] = {
        si_fixture::sdt_service_of(101, sb::service_descriptor(1, {}, sb::bytes{0x0E, 'A'}))};
    const sb::bytes cut_off = nit_of_count(20);
    sb::stream stream;
    stream.add_section(network_information_pid, sb::nit_section(4, listed, other_network));
    stream.add_section(network_information_pid, sb::nit_section(4, {}, nit_header()));
    stream.add_section(0x11,
                       sb::sdt_section(si_fixture::section_header(0x42, 0x4010), 4, services));
    stream.add(sb::packetise(network_information_pid, stream.continuity[network_information_pid],
                             std::span(&cut_off, 1))
                   .front());
    stream.add_null();
    for (int32_t run_mode : {1, 2}) {
        const stage_run run = run_network_stage(stream, run_mode);
        EXPECT_EQ(run.packets, 5) << run_mode;
        EXPECT_EQ(run.filled_at, -1) << run_mode;
        EXPECT_EQ(run.ended_at, -1) << run_mode;
        const sb::run_output whole = satsi_fixture::run_satsi(stream, run_mode);
        EXPECT_EQ(whole.out, "") << run_mode;
        EXPECT_EQ(whole.status, 0);
    }
}

TEST(network_stage, prints_one_line_per_satellite_delivery_descriptor_in_modes_1_and_2) {
    // Six transport streams behind a long network name, the section spread over three packets
    // with null packets between them: one with two satellite delivery system descriptors, one
    // with none. The first numeric line is the worked example of tsid 0x4010 at 11.72748 GHz.
    sb::satellite_delivery cs = delivery_at(1261300);
    cs.orbital_position = 1280;
    cs.polarisation = 0;
    cs.modulation = 9;
    cs.symbol_rate = 211000;
    cs.fec_inner = 3;
    const sb::bytes service_list = sb::descriptor(0x41, sb::bytes{0x00, 0x65, 0x01});
    const std::vector<sb::nit_entry> entries = {
        {0x4010, 4,
         joined({service_list, sb::satellite_delivery_descriptor(delivery_at(1172748))})},
        {0x4011, 4, sb::satellite_delivery_descriptor(delivery_at(1172748))},
        {0x4031, 4,
         joined({sb::satellite_delivery_descriptor(delivery_at(1176584)),
                 sb::satellite_delivery_descriptor(delivery_at(1180420))})},
        {0x40F1, 4, sb::satellite_delivery_descriptor(delivery_at(1199592))},
        {0x6020, 6, sb::satellite_delivery_descriptor(cs)},
        {0x7FE0, 7, service_list},
    };
    const sb::bytes network_name = sb::descriptor(0x40, sb::bytes(250, 0x42));
    sb::stream stream;
    add_interleaved(stream, network_information_pid,
                    sb::nit_section(4, entries, nit_header(), network_name));
    ASSERT_EQ(stream.data.size(), 6 * 188u);

    const sb::run_output text = satsi_fixture::run_satsi(stream, 1);
    const auto line = [](int tsid, int onid, const sb::satellite_delivery& delivery) {
        return satsi_fixture::nit_text_line(4, onid, tsid, si_fixture::decoded(delivery));
    };
    EXPECT_EQ(text.out,
              line(0x4010, 4, delivery_at(1172748)) + line(0x4011, 4, delivery_at(1172748)) +
                  line(0x4031, 4, delivery_at(1176584)) + line(0x4031, 4, delivery_at(1180420)) +
                  line(0x40F1, 4, delivery_at(1199592)) + line(0x6020, 6, cs));
    EXPECT_EQ(text.status, 0);

    const sb::run_output numeric = satsi_fixture::run_satsi(stream, 2);
    EXPECT_EQ(numeric.out, "01\t0\t11727480\t1049480\t16400\t0x4010\n"
                           "01\t1\t11727480\t1049480\t16401\t0x4011\n"
                           "03\t1\t11765840\t1087840\t16433\t0x4031\n"
                           "03\t1\t11804200\t1126200\t16433\t0x4031\n"
                           "15\t1\t11995920\t1317920\t16625\t0x40F1\n"
                           "02\t0\t12613000\t1935000\t24608\t0x6020\n");
    EXPECT_EQ(numeric.status, 0);
}

TEST(network_stage, decodes_short_descriptors_from_the_bytes_behind_them_and_odd_bcd_digits) {
    // A length of 8 is skipped; 9 and 10 are decoded from 11 bytes, the last ones taken from the
    // service list descriptor (41 03 00 01 01) behind, which is then walked as usual.
    const sb::bytes service_list = sb::descriptor(0x41, sb::bytes{0x00, 0x01, 0x01});
    const std::vector<sb::nit_entry> entries = {
        {0x4010, 4, cut_delivery(8, service_list)},
        {0x4011, 4, cut_delivery(9, service_list)},
        {0x4012, 4, cut_delivery(10, service_list)},
        {0x4013, 4,
         sb::satellite_delivery_descriptor_raw(0x0117274A, 0x1100, 1, 1, 8, 0x0288600, 8)},
    };
    sb::stream stream;
    stream.add_section(network_information_pid, sb::nit_section(4, entries, nit_header()));
    const auto line = [](int tsid, int32_t frequency, int32_t symbol_rate, int32_t FEC_inner) {
        return satsi_fixture::nit_text_line(4, 4, tsid,
                                            {frequency, 1100, 1, 1, 8, symbol_rate, FEC_inner});
    };
    EXPECT_EQ(satsi_fixture::run_satsi(stream, 1).out, line(0x4011, 1172748, 288410, 3) +
                                                           line(0x4012, 1172748, 288604, 1) +
                                                           line(0x4013, 1172750, 288600, 8));
    EXPECT_EQ(satsi_fixture::run_satsi(stream, 2).out, "01\t1\t11727480\t1049480\t16401\t0x4011\n"
                                                       "01\t2\t11727480\t1049480\t16402\t0x4012\n"
                                                       "01\t3\t11727500\t1049500\t16403\t0x4013\n");
}

TEST(network_stage, interprets_only_the_first_accepted_section_with_an_entry) {
    const auto listing = [](int transport_stream_id, sb::section_fields fields,
                            const sb::nit_loop_lengths& stated = {}) {
        const sb::nit_entry entries[] = {
            {transport_stream_id, 4, sb::satellite_delivery_descriptor(delivery_at(1172748))}};
        return sb::nit_section(4, entries, fields, {}, stated);
    };
    sb::section_fields other_network = nit_header();
    other_network.table_id = 0x41;
    sb::section_fields next = nit_header();
    next.current_next_indicator = 0;
    sb::section_fields second = nit_header();
    second.section_number = 1;
    second.last_section_number = 1;
    sb::stream stream;
    stream.add_section(network_information_pid, listing(0x4020, other_network));
    stream.add_section(network_information_pid, listing(0x4021, next));
    stream.add_section(network_information_pid, listing(0x4022, second));
    // Accepted sections that yield no entry leave the table empty: a loop of 5 bytes, and
    // network descriptors that leave no room in the section for the loop length, reaching its
    // end or running past the 4096 bytes; no loop length is read from the stuffing behind it.
    stream.add_section(network_information_pid,
                       listing(0x4023, nit_header(), {.transport_stream_loop_length = 5}));
    const int to_the_end = static_cast<int>(listing(0x4027, nit_header()).size()) - 10;
    stream.add_section(network_information_pid,
                       listing(0x4027, nit_header(), {.network_descriptors_length = to_the_end}));
    stream.add_section(network_information_pid,
                       listing(0x4028, nit_header(), {.network_descriptors_length = 0xFFF}));
    stream.add_section(network_information_pid, listing(0x4024, nit_header()));
    stream.add_section(network_information_pid, listing(0x4025, second));
    stream.add_section(network_information_pid, listing(0x4026, nit_header()));
    for (int run_mode : {2, 4}) {
        const sb::run_output run = satsi_fixture::run_satsi(stream, run_mode);
        EXPECT_EQ(run.out, run_mode == 2
                               ? "02\t4\t11727480\t1049480\t16420\t0x4024\n"
                               : satsi_fixture::nit_text_line(
                                     4, 4, 0x4024, si_fixture::decoded(delivery_at(1172748))));
        EXPECT_EQ(run.status, 0);
    }
}

TEST(network_stage, holds_48_transport_streams_and_refuses_more_with_a_line_each_in_every_mode) {
    for (int count : {48, 50}) {
        sb::stream stream;
        stream.add_section(network_information_pid, nit_of_count(count));
        for (int run_mode = 1; run_mode <= 5; ++run_mode) {
            std::string expected;
            for (int i = 0; i < count; ++i) {
                expected += count_stream_line(i, run_mode);
                if (i >= 48) {
                    expected += "buffer over flow error.\n";
                }
            }
            const sb::run_output run = satsi_fixture::run_satsi(stream, run_mode);
            EXPECT_EQ(run.out, expected) << count << " streams, mode " << run_mode;
            EXPECT_EQ(run.status, 0);
        }
    }
}

TEST(network_stage, reads_the_bs_sample_recording) {
    const sb::run_output run = satsi_fixture::run_satsi_on_sample("bs-nit-26ts.ts", 2);
    EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1),
              "01\t0\t11727480\t1049480\t16400\t0x4010\n");
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 26);
    EXPECT_EQ(run.status, 0);
}
