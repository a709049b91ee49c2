#include "si/nit_section.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "si_fixture.h"
#include "stream_builder.h"

namespace sb = stream_builder;
using si_fixture::joined;

namespace {

// What the walk of a section yields: "nid N:", then " tsid/onid" per transport stream with
// "[frequency,orbital_position,...]" per satellite delivery system descriptor and ";"; "rejected"
// when the walk does not begin.
std::string walk_summary(const section_buffer& buffer) {
    nit_walk walk{};
    if (!nit_walk_begin(walk, buffer)) {
        return "rejected";
    }
    std::string summary = "nid " + std::to_string(walk.network_id) + ":";
    nit_transport_stream stream{};
    while (nit_walk_next(walk, stream)) {
        summary += " " + std::to_string(stream.transport_stream_id) + "/" +
                   std::to_string(stream.original_network_id);
        satellite_delivery_system d{};
        while (nit_transport_stream_next_delivery(stream, d)) {
            std::string separator = "[";
            for (int32_t value : {d.frequency, d.orbital_position, d.west_east_flag, d.polarisation,
                                  d.modulation, d.symbol_rate, d.FEC_inner}) {
                summary += separator + std::to_string(value);
                separator = ",";
            }
            summary += "]";
        }
        summary += ";";
    }
    return summary;
}

std::string walk_summary(const sb::bytes& section) {
    return walk_summary(si_fixture::completed_section(section));
}

const sb::bytes default_delivery = sb::satellite_delivery_descriptor(sb::satellite_delivery{});
const std::string default_fields = "[1172748,1100,1,1,8,288600,8]";

// A NIT section of network 4 with the loop lengths that stated sets, the others computed.
sb::bytes nit_of(std::span<const sb::nit_entry> entries, const sb::nit_loop_lengths& stated = {},
                 sb::section_fields fields = si_fixture::section_header(0x40)) {
    return sb::nit_section(4, entries, fields, {}, stated);
}

} // namespace

TEST(nit_section, is_accepted_only_as_current_section_0_of_the_nit_actual) {
    const sb::nit_entry entries[] = {{0x4010, 4, default_delivery}};
    std::vector<si_fixture::header_case> cases = si_fixture::common_header_cases();
    cases.push_back({"NIT other network", [](sb::section_fields& f) { f.table_id = 0x41; }, false});
    cases.push_back({"SDT actual", [](sb::section_fields& f) { f.table_id = 0x42; }, false});
    for (const si_fixture::header_case& c : cases) {
        sb::section_fields fields = si_fixture::section_header(0x40);
        c.change(fields);
        const section_buffer buffer =
            si_fixture::completed_section(sb::nit_section(4, entries, fields));
        EXPECT_EQ(nit_section_accepted(buffer), c.accepted) << c.what;
        EXPECT_EQ(walk_summary(buffer) != "rejected", c.accepted) << c.what;
    }
}

TEST(nit_section, walks_entries_and_their_delivery_descriptors) {
    const sb::bytes other_descriptor = sb::descriptor(0x41, sb::bytes{0x00, 0x01, 0x01});
    sb::satellite_delivery other_frequency;
    other_frequency.frequency = 1176584;
    const sb::bytes second = sb::satellite_delivery_descriptor(other_frequency);
    const sb::nit_entry entries[] = {
        {0x4010, 4, joined({other_descriptor, default_delivery})},
        {0x4011, 4, {}},
        {0x4030, 4, joined({default_delivery, second})},
        {0x4031, 4,
         sb::satellite_delivery_descriptor_raw(0x0117274A, 0x1100, 1, 1, 8, 0x288600, 8)},
    };
    const sb::bytes network_name = sb::descriptor(0x40, sb::bytes{'B', 'S'});
    EXPECT_EQ(
        walk_summary(sb::nit_section(4, entries, si_fixture::section_header(0x40), network_name)),
        "nid 4: 16400/4" + default_fields + "; 16401/4; 16432/4" + default_fields +
            "[1176584,1100,1,1,8,288600,8]; 16433/4[1172750,1100,1,1,8,288600,8];");
}

TEST(nit_section, loop_and_descriptor_walks_stop_where_too_few_bytes_remain) {
    // A stated loop length shorter than the entries cuts the last one: its first bytes are a tail.
    const sb::nit_entry bare[] = {{0x4010, 4, {}}, {0x4011, 4, {}}};
    const sb::nit_entry lone_byte[] = {{0x4010, 4, {0x43}}, {0x4011, 4, default_delivery}};
    struct case_t {
        std::string what;
        sb::bytes section;
        std::string summary;
    };
    std::vector<case_t> cases = {
        {"a loop of 5 bytes", nit_of(std::span(bare).first(1), {.transport_stream_loop_length = 5}),
         "nid 4:"},
        {"a loop of 6 bytes", nit_of(std::span(bare).first(1)), "nid 4: 16400/4;"},
        {"a lone byte 0x43 ends a descriptor loop", nit_of(lone_byte),
         "nid 4: 16400/4; 16401/4" + default_fields + ";"},
    };
    for (int tail = 1; tail <= 5; ++tail) {
        cases.push_back({"one entry and a tail of " + std::to_string(tail),
                         nit_of(bare, {.transport_stream_loop_length = 6 + tail}),
                         "nid 4: 16400/4;"});
    }
    for (const case_t& c : cases) {
        EXPECT_EQ(walk_summary(c.section), c.summary) << c.what;
    }
}

// Lengths that point past the section: every loop is cut at the section's end, and an item
// that would cross it (an entry's fixed fields, a descriptor's header or a satellite delivery
// system descriptor's 11 body bytes) is dropped, which ends its loop.
TEST(nit_section, reads_nothing_beyond_the_section_as_gathered) {
    const sb::nit_entry one_entry[] = {{0x4010, 4, default_delivery}};
    sb::nit_entry overlong_descriptors = one_entry[0];
    overlong_descriptors.transport_descriptors_length = 0xFFF;
    // The section as built ends in its CRC_32; cut sections end earlier, inside the descriptor.
    const int whole_length = static_cast<int>(nit_of(one_entry).size()) - 3;
    const auto cut_to = [](int section_length) {
        sb::section_fields fields = si_fixture::section_header(0x40);
        fields.section_length = section_length;
        return fields;
    };
    struct case_t {
        const char* what;
        sb::bytes section;
        std::string summary;
    };
    const case_t cases[] = {
        {"network descriptors past the end",
         nit_of(one_entry, {.network_descriptors_length = 0xFFF}), "rejected"},
        {"transport stream loop past the end",
         nit_of(one_entry, {.transport_stream_loop_length = 0xFFF}),
         "nid 4: 16400/4" + default_fields + ";"},
        {"descriptor loop past the end", nit_of(std::span(&overlong_descriptors, 1)),
         "nid 4: 16400/4" + default_fields + ";"},
        {"delivery body ending with the section", nit_of(one_entry, {}, cut_to(whole_length - 4)),
         "nid 4: 16400/4" + default_fields + ";"},
        {"delivery body one byte past the end", nit_of(one_entry, {}, cut_to(whole_length - 5)),
         "nid 4: 16400/4;"},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(walk_summary(c.section), c.summary) << c.what;
    }
}

TEST(nit_section, walks_a_section_longer_than_the_buffer_up_to_its_4096th_byte) {
    // A section_length of 4095 announces 4098 bytes; only 4096 are held, zero behind the built
    // ones, and a loop as long as it may be reads 6-byte entries up to the held end.
    sb::section_fields fields = si_fixture::section_header(0x40);
    fields.section_length = 4095;
    const sb::nit_entry bare[] = {{0x4010, 4, {}}};
    const section_buffer buffer = si_fixture::completed_section(
        nit_of(bare, {.transport_stream_loop_length = 0xFFF}, fields));
    nit_walk walk{};
    ASSERT_TRUE(nit_walk_begin(walk, buffer));
    nit_transport_stream stream{};
    int entries = 0;
    satellite_delivery_system delivery{};
    while (nit_walk_next(walk, stream)) {
        ++entries;
        EXPECT_FALSE(nit_transport_stream_next_delivery(stream, delivery));
    }
    EXPECT_EQ(entries, (4096 - 12) / 6);
}
