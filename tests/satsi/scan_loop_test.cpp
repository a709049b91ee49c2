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
// stages offered only the packets that can change them (satsi's loop) or every packet, in order,
// by a plain loop over the reader.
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
    if (every_packet) {
        while (ts_reader_next(reader, file) >= ts_packet_size) {
            const ts_packet_checks checks = ts_reader_checks(reader);
            if (network_stage_process_packet(network, reader.current_packet, checks) ==
                    scan_result::scan_end ||
                service_stage_process_packet(service, reader.current_packet, checks) ==
                    scan_result::scan_end) {
                break;
            }
        }
    } else {
        scan_loop_run(reader, file, network, service);
    }
    std::fclose(file);
    std::fclose(out);
    std::string printed(text, size);
    std::free(text);
    return {printed, reader.delivered_packets};
}

} // namespace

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
