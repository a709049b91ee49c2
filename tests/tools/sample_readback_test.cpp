// The generated sample recordings read back through the program's own packet reader and section
// assembler: every section whole and CRC-checked, continuity kept, every sub-table complete, and
// what each recording claims to hold (two-section tables, the CS stream numbering, terrestrial
// descriptors, the copies in other packet sizes) there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "broadcast_pids.h"
#include "psi/section_buffer.h"
#include "si/nit_section.h"
#include "stream_builder.h"
#include "ts/ts_reader.h"

namespace sb = stream_builder;

namespace {

struct read_section {
    int pid;
    int table_id;
    int table_id_extension;
    int section_number;
    int last_section_number;
    int original_network_id; // SDT only: the two bytes behind the header
    bool crc_ok;
    std::vector<int> transport_descriptor_tags; // NIT actual section 0: the first stream's
};

struct read_back {
    std::vector<read_section> sections;
    int continuity_errors = 0;
    uint64_t packets = 0;
};

// Every section of the PAT, NIT and SDT PIDs of the recording at path, in the order they end.
read_back read_recording(const std::string& path) {
    read_back out;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        ADD_FAILURE() << "cannot open " << path;
        return out;
    }
    static ts_reader reader;
    ts_reader_init(reader);
    std::map<int, section_buffer> buffers;
    for (int pid : {program_association_pid, network_information_pid, service_description_pid}) {
        section_buffer_init(buffers[pid]);
    }
    while (ts_reader_next(reader, file) >= ts_packet_size) {
        ++out.packets;
        out.continuity_errors += reader.continuity_error != 0 ? 1 : 0;
        for (auto& [pid, buffer] : buffers) {
            while (section_buffer_push(pid, buffer, reader.current_packet,
                                       ts_reader_checks(reader)) == 1) {
                const std::span<const uint8_t> s = section_buffer_section(buffer);
                if (s.size() < 12 || buffer.section_syntax_indicator != 1) {
                    ADD_FAILURE() << "a short or headerless section on PID " << pid;
                    continue;
                }
                read_section r{pid,
                               buffer.table_id,
                               buffer.table_id_extension,
                               buffer.section_number,
                               buffer.last_section_number,
                               s[8] << 8 | s[9],
                               sb::crc32_mpeg2(s) == 0,
                               {}};
                nit_walk walk;
                nit_transport_stream stream;
                if (r.crc_ok && nit_walk_begin(walk, buffer) && nit_walk_next(walk, stream)) {
                    descriptor d;
                    while (descriptor_loop_next(stream.descriptors, d)) {
                        r.transport_descriptor_tags.push_back(d.descriptor_tag);
                    }
                }
                out.sections.push_back(r);
            }
        }
    }
    std::fclose(file);
    return out;
}

using sub_table_key = std::tuple<int, int, int>; // PID, table_id, table_id_extension

sub_table_key key_of(const read_section& s) {
    return {s.pid, s.table_id, s.table_id_extension};
}

// The sections of sub-tables that arrived with a right CRC_32: section numbers per sub-table.
std::map<sub_table_key, std::set<int>> whole_sub_tables(const read_back& r) {
    std::map<sub_table_key, std::set<int>> out;
    for (const read_section& s : r.sections) {
        if (s.crc_ok) {
            out[key_of(s)].insert(s.section_number);
        }
    }
    return out;
}

// Checks that every sub-table of r is there from section 0 to its last_section_number, the same
// in all its sections.
void expect_complete_sub_tables(const read_back& r) {
    std::map<sub_table_key, std::set<int>> last_numbers;
    for (const read_section& s : r.sections) {
        if (s.crc_ok) {
            last_numbers[key_of(s)].insert(s.last_section_number);
        }
    }
    for (const auto& [key, numbers] : whole_sub_tables(r)) {
        const auto [pid, table_id, extension] = key;
        SCOPED_TRACE("PID " + std::to_string(pid) + " table_id " + std::to_string(table_id) +
                     " extension " + std::to_string(extension));
        ASSERT_EQ(last_numbers[key].size(), 1u);
        const int last = *last_numbers[key].begin();
        EXPECT_EQ(numbers.size(), static_cast<size_t>(last + 1));
        EXPECT_EQ(*numbers.rbegin(), last);
    }
}

int bad_crc_count(const read_back& r) {
    return static_cast<int>(std::count_if(r.sections.begin(), r.sections.end(),
                                          [](const auto& s) { return !s.crc_ok; }));
}

// The sections of r with table_id.
std::vector<read_section> with_table_id(const read_back& r, int table_id) {
    std::vector<read_section> out;
    std::copy_if(r.sections.begin(), r.sections.end(), std::back_inserter(out),
                 [&](const read_section& s) { return s.table_id == table_id && s.crc_ok; });
    return out;
}

TEST(sample_readback, new_recordings_are_whole_and_complete) {
    for (const char* path : {SATSI_SAMPLE_CS, SATSI_SAMPLE_TERRESTRIAL_27,
                             SATSI_SAMPLE_TERRESTRIAL_26, SATSI_SAMPLE_TERRESTRIAL_25}) {
        SCOPED_TRACE(path);
        const read_back r = read_recording(path);
        EXPECT_GT(r.packets, 0u);
        EXPECT_EQ(r.continuity_errors, 0);
        expect_complete_sub_tables(r);
        // the PAT, the NIT actual and the SDT actual at least
        for (int table_id : {0x00, 0x40, 0x42}) {
            EXPECT_FALSE(with_table_id(r, table_id).empty()) << "table_id " << table_id;
        }
    }
}

TEST(sample_readback, cs_recording_has_two_section_tables_and_one_damaged_section) {
    const read_back r = read_recording(SATSI_SAMPLE_CS);

    // Exactly one section with a bad CRC_32, and it is its sub-table's first arrival: later
    // repetitions of the same section are right.
    ASSERT_EQ(bad_crc_count(r), 1);
    const auto bad = std::find_if(r.sections.begin(), r.sections.end(),
                                  [](const read_section& s) { return !s.crc_ok; });
    EXPECT_EQ(bad->table_id, 0x46);
    const auto same = [&](const read_section& s) {
        return key_of(s) == key_of(*bad) && s.section_number == bad->section_number;
    };
    EXPECT_EQ(std::find_if(r.sections.begin(), r.sections.end(), same), bad);
    EXPECT_TRUE(std::any_of(bad + 1, r.sections.end(), same));

    // NIT actual in two sections; the other network in a NIT other.
    const std::vector<read_section> nit = with_table_id(r, 0x40);
    ASSERT_FALSE(nit.empty());
    EXPECT_EQ(nit.front().last_section_number, 1);
    const std::vector<read_section> nit_other = with_table_id(r, 0x41);
    ASSERT_FALSE(nit_other.empty());
    EXPECT_NE(nit_other.front().table_id_extension, nit.front().table_id_extension);

    // SDT actual in two sections; with the SDT other, one stream on every even transponder
    // ND2 to ND24, its transport_stream_id holding its network and transponder.
    const std::vector<read_section> actual = with_table_id(r, 0x42);
    ASSERT_FALSE(actual.empty());
    EXPECT_EQ(actual.front().last_section_number, 1);
    std::set<int> transponders;
    std::set<int> networks;
    std::vector<read_section> sdt = with_table_id(r, 0x46);
    sdt.insert(sdt.end(), actual.begin(), actual.end());
    for (const read_section& s : sdt) {
        const int tsid = s.table_id_extension;
        EXPECT_EQ(tsid >> 12, s.original_network_id) << tsid;
        networks.insert(s.original_network_id);
        transponders.insert(tsid >> 4 & 0x1F);
    }
    EXPECT_EQ(networks, (std::set<int>{nit.front().table_id_extension,
                                       nit_other.front().table_id_extension}));
    std::set<int> even;
    for (int transponder = 2; transponder <= 24; transponder += 2) {
        even.insert(transponder);
    }
    EXPECT_EQ(transponders, even);
}

TEST(sample_readback, terrestrial_recordings_describe_their_own_stream_only) {
    std::set<int> networks;
    for (const char* path :
         {SATSI_SAMPLE_TERRESTRIAL_27, SATSI_SAMPLE_TERRESTRIAL_26, SATSI_SAMPLE_TERRESTRIAL_25}) {
        SCOPED_TRACE(path);
        const read_back r = read_recording(path);
        EXPECT_EQ(bad_crc_count(r), 0);
        EXPECT_TRUE(with_table_id(r, 0x46).empty());
        const std::vector<read_section> nit = with_table_id(r, 0x40);
        const std::vector<read_section> sdt = with_table_id(r, 0x42);
        ASSERT_FALSE(nit.empty());
        ASSERT_FALSE(sdt.empty());
        const int network_id = nit.front().table_id_extension;
        networks.insert(network_id);
        EXPECT_GE(network_id, 0x7C00);
        EXPECT_LE(network_id, 0x7FFF);
        EXPECT_EQ(sdt.front().table_id_extension, network_id); // transport_stream_id
        EXPECT_EQ(sdt.front().original_network_id, network_id);
        // terrestrial delivery system, TS information, service list, partial reception
        const std::vector<int>& tags = nit.front().transport_descriptor_tags;
        for (int tag : {0xFA, 0xCD, 0x41, 0xFB}) {
            EXPECT_NE(std::find(tags.begin(), tags.end(), tag), tags.end()) << "tag " << tag;
        }
    }
    EXPECT_EQ(networks.size(), 3u);
}

TEST(sample_readback, copies_hold_the_bs_recording_packet_for_packet) {
    const std::string original = sb::read_file(SATSI_SAMPLE_RECORDING);
    ASSERT_FALSE(original.empty());
    const struct {
        const char* path;
        size_t header;
        size_t trailer;
    } copies[] = {{SATSI_SAMPLE_M2TS, 4, 0}, {SATSI_SAMPLE_204, 0, 16}};
    for (const auto& copy : copies) {
        SCOPED_TRACE(copy.path);
        const std::string bytes = sb::read_file(copy.path);
        const size_t size = 188 + copy.header + copy.trailer;
        ASSERT_EQ(bytes.size() % size, 0u);
        std::string stripped;
        for (size_t at = 0; at < bytes.size(); at += size) {
            stripped.append(bytes, at + copy.header, 188);
        }
        EXPECT_TRUE(stripped == original); // 4 MB: no dump on failure
    }
}

} // namespace
