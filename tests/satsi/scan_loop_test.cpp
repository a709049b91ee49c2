#include "satsi/scan_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "satsi/network_stage.h"
#include "satsi/service_stage.h"
#include "stream_builder.h"

namespace sb = stream_builder;

namespace {

// A stage that notes the packets it is offered and ends the scan at a chosen one.
struct counting_stage {
    uint64_t end_at = 0;
    std::vector<uint64_t> seen;
};

scan_result counting_stage_process_packet(counting_stage& stage, const ts_reader& reader) {
    stage.seen.push_back(reader.delivered_packets);
    return reader.delivered_packets == stage.end_at ? scan_result::scan_end
                                                    : scan_result::scan_continue;
}

// The counting stage offered every packet, or those of pid and any while record awaits one.
scan_stage counting(counting_stage& stage, int32_t pid = scan_stage_every_pid,
                    const section_buffer* record = nullptr) {
    return scan_stage_of<counting_stage, counting_stage_process_packet>(stage, pid, record);
}

// Ten packets of one PID, counted on from 0.
std::vector<uint8_t> ten_packets() {
    sb::stream s;
    for (int i = 0; i < 10; ++i) {
        sb::packet_fields f;
        f.pid = 0x100;
        f.continuity_counter = i;
        s.add(sb::build_packet(f));
    }
    return s.data;
}

// Runs the loop over bytes with the stages in order; returns the packets the reader delivered.
uint64_t run_loop(std::vector<uint8_t> bytes, std::initializer_list<scan_stage> stages) {
    FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    scan_stage_list list;
    for (const scan_stage& stage : stages) {
        EXPECT_TRUE(scan_stage_list_append(list, stage));
    }
    ts_reader reader;
    ts_reader_init(reader);
    scan_loop_run(reader, file, list);
    std::fclose(file);
    return reader.delivered_packets;
}

} // namespace

TEST(scan_loop, offers_every_packet_to_every_stage_in_order) {
    counting_stage first;
    counting_stage second;
    EXPECT_EQ(run_loop(ten_packets(), {counting(first), counting(second)}), 10u);
    const std::vector<uint64_t> all{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(first.seen, all);
    EXPECT_EQ(second.seen, all);
}

TEST(scan_loop, scan_end_stops_at_once) {
    // The first stage ends the scan with packet 4: the second never sees packet 4, and no
    // further packet is read.
    counting_stage first{.end_at = 4, .seen = {}};
    counting_stage second;
    EXPECT_EQ(run_loop(ten_packets(), {counting(first), counting(second)}), 4u);
    EXPECT_EQ(first.seen, (std::vector<uint64_t>{1, 2, 3, 4}));
    EXPECT_EQ(second.seen, (std::vector<uint64_t>{1, 2, 3}));
}

TEST(scan_loop, without_stages_reads_to_the_end) {
    EXPECT_EQ(run_loop(ten_packets(), {}), 10u);
}

TEST(scan_loop, list_is_bounded) {
    counting_stage stage;
    scan_stage_list list;
    for (int32_t i = 0; i < scan_stage_list_capacity; ++i) {
        EXPECT_TRUE(scan_stage_list_append(list, counting(stage)));
    }
    EXPECT_FALSE(scan_stage_list_append(list, counting(stage)));
    EXPECT_EQ(list.count, scan_stage_list_capacity);
}

namespace {

// A network of six transport streams as a recording carries it, cycle after cycle: video
// between the tables, the NIT behind a short section packed before it, and the SDT sections
// packed several to a packet.
sb::bytes packed_network_recording() {
    std::vector<sb::nit_entry> entries;
    std::vector<sb::bytes> sdts;
    for (int index = 0; index < 6; ++index) {
        const int tsid = 0x4010 + index;
        sb::satellite_delivery delivery;
        delivery.frequency = static_cast<uint32_t>(1172748 + 3836 * index);
        entries.push_back({tsid, 4, sb::satellite_delivery_descriptor(delivery)});
        sb::section_fields fields;
        fields.table_id = index == 0 ? 0x42 : 0x46;
        fields.table_id_extension = tsid;
        const uint8_t name[] = {0x0E, static_cast<uint8_t>('A' + index)};
        const sb::sdt_service services[] = {
            {.service_id = 100 + index, .descriptors = sb::service_descriptor(1, {}, name)}};
        sdts.push_back(sb::sdt_section(fields, 4, services));
    }
    sb::section_fields other;
    other.table_id = 0x41;
    const sb::bytes nit_sections[] = {sb::nit_section(5, {}, other),
                                      sb::nit_section(4, entries, sb::nit_actual_fields())};
    sb::stream stream;
    for (int cycle = 0; cycle < 12; ++cycle) {
        for (int i = 0; i < 3; ++i) {
            sb::packet_fields video;
            video.pid = 0x100;
            video.continuity_counter = stream.continuity[0x100];
            stream.continuity[0x100] = (stream.continuity[0x100] + 1) & 0x0F;
            video.payload = sb::bytes(184, static_cast<uint8_t>(cycle));
            stream.add(sb::build_packet(video));
        }
        stream.add_sections(0x10, nit_sections, sb::section_packing::packed);
        stream.add_null();
        stream.add_sections(0x11, sdts, sb::section_packing::packed);
    }
    return stream.data;
}

// What satsi's two stages print over data in run_mode, and how many packets were read, with the
// stages offered only the packets that can change them (as satsi sets them up) or every packet.
std::pair<std::string, uint64_t> scan_with_stages(sb::bytes data, int32_t mode_number,
                                                  bool every_packet) {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    FILE* file = fmemopen(data.data(), data.size(), "rb");
    ts_reader reader;
    ts_reader_init(reader);
    ts_table table;
    network_stage network;
    service_stage service;
    const run_mode mode = *run_mode_of_number(mode_number);
    network_stage_init(network, table, out, mode);
    service_stage_init(service, table, out, mode);
    ts_table_init(table);
    const auto pid_or_every = [every_packet](int32_t pid) {
        return every_packet ? scan_stage_every_pid : pid;
    };
    scan_stage_list list;
    scan_stage_list_append(
        list, scan_stage_of<network_stage, network_stage_process_packet>(
                  network, pid_or_every(network_information_pid), &network.nit_section));
    scan_stage_list_append(
        list, scan_stage_of<service_stage, service_stage_process_packet>(
                  service, pid_or_every(service_description_pid), &service.sdt_section));
    scan_loop_run(reader, file, list);
    std::fclose(file);
    std::fclose(out);
    std::string printed(text, size);
    std::free(text);
    return {printed, reader.delivered_packets};
}

} // namespace

TEST(scan_loop, offers_a_stage_the_packets_of_its_pid) {
    sb::stream stream;
    for (int pid : {0x100, 0x10, 0x11, 0x10, 0x1FFF}) {
        sb::packet_fields f;
        f.pid = pid;
        stream.add(sb::build_packet(f));
    }
    counting_stage nit;
    counting_stage every;
    EXPECT_EQ(run_loop(stream.data, {counting(nit, 0x10), counting(every)}), 5u);
    EXPECT_EQ(nit.seen, (std::vector<uint64_t>{2, 4}));
    EXPECT_EQ(every.seen, (std::vector<uint64_t>{1, 2, 3, 4, 5}));
}

TEST(scan_loop, offering_the_stages_only_their_packets_changes_nothing_they_do) {
    // Packed sections and finished records are where a stage must see a packet of another PID.
    const sb::bytes whole = packed_network_recording();
    for (uint32_t seed = 0; seed <= 12; ++seed) {
        const sb::bytes data = seed == 0 ? whole : sb::damaged(whole, seed, 12);
        for (int32_t run_mode = 1; run_mode <= 5; ++run_mode) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", mode " + std::to_string(run_mode));
            const auto every = scan_with_stages(data, run_mode, true);
            const auto own = scan_with_stages(data, run_mode, false);
            EXPECT_EQ(own.first, every.first);
            EXPECT_EQ(own.second, every.second);
            if (seed == 0) {
                EXPECT_NE(own.first, "");
            }
        }
    }
}

TEST(scan_loop, a_packet_of_a_pid_no_stage_reads_makes_a_waiting_record_idle) {
    // While the table is empty the service stage drops the SDT section it completes, and its
    // record then waits, finished or with a packed section behind it, for the next packet: a
    // video packet, which no stage reads. Only after it can the record begin the SDT section of
    // the next packet, which completes once the NIT has filled the table.
    sb::satellite_delivery delivery;
    delivery.frequency = 1172748;
    const sb::nit_entry entry{0x4010, 4, sb::satellite_delivery_descriptor(delivery)};
    sb::section_fields other_fields;
    other_fields.table_id = 0x46;
    other_fields.table_id_extension = 0x4011;
    const sb::sdt_service other_service{.service_id = 200, .descriptors = {}};
    const sb::bytes other = sb::sdt_section(other_fields, 4, std::span(&other_service, 1));
    sb::section_fields actual_fields;
    actual_fields.table_id = 0x42;
    actual_fields.table_id_extension = 0x4010;
    std::vector<sb::sdt_service> services;
    for (int index = 0; index < 12; ++index) {
        const uint8_t name[] = {0x0E, static_cast<uint8_t>('A' + index), 'Q', 'Z', 'X'};
        services.push_back(
            {.service_id = 101 + index, .descriptors = sb::service_descriptor(1, {}, name)});
    }
    const sb::bytes actual = sb::sdt_section(actual_fields, 4, services);
    for (const sb::section_packing packing :
         {sb::section_packing::one_per_packet, sb::section_packing::packed}) {
        sb::stream stream;
        // Packed, the second section waits in the packet; else the first ends the packet.
        const sb::bytes dropped[] = {other, other};
        int counter = 0;
        const std::vector<sb::packet> ahead = sb::packetise(0x11, counter, dropped, packing);
        stream.add(std::span(ahead).first(1));
        sb::packet_fields video;
        video.pid = 0x100;
        stream.add(sb::build_packet(video));
        const sb::bytes wanted[] = {actual};
        const std::vector<sb::packet> gathered = sb::packetise(0x11, counter, wanted);
        ASSERT_GT(gathered.size(), 1u);
        stream.add(gathered.front());
        stream.add_section(0x10, sb::nit_section(4, std::span(&entry, 1)));
        stream.add(std::span(gathered).subspan(1));
        stream.add_null();
        for (int32_t run_mode = 3; run_mode <= 5; ++run_mode) {
            SCOPED_TRACE("mode " + std::to_string(run_mode));
            const auto every = scan_with_stages(stream.data, run_mode, true);
            const auto own = scan_with_stages(stream.data, run_mode, false);
            EXPECT_EQ(own.first, every.first);
            // Twelve service lines, behind the NIT line in mode 4.
            EXPECT_EQ(std::count(own.first.begin(), own.first.end(), '\n'),
                      run_mode == 4 ? 13 : 12);
            EXPECT_EQ(own.second, every.second);
        }
    }
}
