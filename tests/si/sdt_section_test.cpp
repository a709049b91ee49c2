#include "si/sdt_section.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "si_fixture.h"
#include "stream_builder.h"

namespace sb = stream_builder;

namespace {

// What the walk of a section yields: "tsid/onid:", then " sid(eudf,esf,epff,rs,fcm)" per service
// with "[service_type provider|name]" per service descriptor; "rejected" when the walk does not
// begin.
std::string walk_summary(const section_buffer& buffer) {
    sdt_walk walk{};
    if (!sdt_walk_begin(walk, buffer)) {
        return "rejected";
    }
    std::string summary = std::to_string(walk.transport_stream_id) + "/" +
                          std::to_string(walk.original_network_id) + ":";
    sdt_service s{};
    while (sdt_walk_next(walk, s)) {
        summary += " " + std::to_string(s.service_id) + "(" +
                   std::to_string(s.EIT_user_defined_flags) + "," +
                   std::to_string(s.EIT_schedule_flag) + "," +
                   std::to_string(s.EIT_present_following_flag) + "," +
                   std::to_string(s.running_status) + "," + std::to_string(s.free_CA_mode) + ")";
        service_descriptor d{};
        while (sdt_service_next_descriptor(s, d)) {
            summary += "[" + std::to_string(d.service_type) + " " +
                       std::string(d.provider_name.begin(), d.provider_name.end()) + "|" +
                       std::string(d.service_name.begin(), d.service_name.end()) + "]";
        }
    }
    return summary;
}

std::string walk_summary(const sb::bytes& section) {
    return walk_summary(si_fixture::completed_section(section));
}

sb::bytes text(const std::string& s) {
    return sb::bytes(s.begin(), s.end());
}

// An SDT section of transport stream 0x4010 in network 4, actual unless fields say otherwise.
sb::bytes sdt_of(std::span<const sb::sdt_service> services,
                 sb::section_fields fields = si_fixture::section_header(0x42)) {
    fields.table_id_extension = 0x4010;
    return sb::sdt_section(fields, 4, services);
}

// The header fields of an SDT actual section cut to section_length.
sb::section_fields cut_to(int section_length) {
    sb::section_fields fields = si_fixture::section_header(0x42);
    fields.section_length = section_length;
    return fields;
}

} // namespace

TEST(sdt_section, is_accepted_only_as_current_section_0_of_an_sdt) {
    const sb::sdt_service services[] = {si_fixture::sdt_service_of(101)};
    std::vector<si_fixture::header_case> cases = si_fixture::common_header_cases();
    cases.push_back({"SDT other", [](sb::section_fields& f) { f.table_id = 0x46; }, true});
    cases.push_back({"BAT", [](sb::section_fields& f) { f.table_id = 0x4A; }, false});
    cases.push_back({"NIT actual", [](sb::section_fields& f) { f.table_id = 0x40; }, false});
    for (const si_fixture::header_case& c : cases) {
        sb::section_fields fields = si_fixture::section_header(0x42);
        c.change(fields);
        const section_buffer buffer = si_fixture::completed_section(sdt_of(services, fields));
        EXPECT_EQ(sdt_section_accepted(buffer), c.accepted) << c.what;
        EXPECT_EQ(walk_summary(buffer) != "rejected", c.accepted) << c.what;
    }
}

TEST(sdt_section, walks_services_and_their_service_descriptors) {
    const sb::bytes logo = sb::descriptor(0xCF, text("logo"));
    // A provider name length of 3 in a descriptor of length 3: the name is read on from the
    // bytes behind the descriptor, which then end its loop as a descriptor of length 'C'.
    const sb::bytes names = sb::service_descriptor(1, text("ABC"), text("XY"));
    const sb::bytes overlong = sb::descriptor_stating(0x48, 3, std::span(names).subspan(2));
    sb::bytes first_descriptors = sb::service_descriptor(1, text("P"), text("One"));
    const sb::bytes radio = sb::service_descriptor(2, {}, text("Two"));
    first_descriptors.insert(first_descriptors.end(), logo.begin(), logo.end());
    first_descriptors.insert(first_descriptors.end(), radio.begin(), radio.end());
    sb::sdt_service services[] = {
        si_fixture::sdt_service_of(101, first_descriptors),
        si_fixture::sdt_service_of(102, sb::descriptor(0x48, sb::bytes{1, 0})),
        si_fixture::sdt_service_of(103, sb::service_descriptor(0xC0, {}, {})),
        si_fixture::sdt_service_of(104, overlong),
        si_fixture::sdt_service_of(105),
    };
    services[0].EIT_user_defined_flags = 5;
    services[0].EIT_schedule_flag = 1;
    services[0].running_status = 3;
    services[0].free_CA_mode = 1;
    services[1].EIT_present_following_flag = 1;
    services[2].running_status = 0;
    EXPECT_EQ(walk_summary(sdt_of(services)),
              "16400/4: 101(5,1,0,3,1)[1 P|One][2 |Two] 102(0,0,1,4,0) 103(0,0,0,0,0)[192 |]"
              " 104(0,0,0,4,0)[1 ABC|XY] 105(0,0,0,4,0)");
}

TEST(sdt_section, reads_one_service_from_a_loop_of_1_to_4_bytes) {
    // The service's fields reach into the CRC_32 (zeros here); with the high 4 bits of
    // descriptors_loop_length set, its descriptor walk runs to the section's end and no further.
    const sb::sdt_service service = si_fixture::sdt_service_all_set(0x1234);
    struct case_t {
        int loop_size;
        std::string summary;
    };
    const case_t cases[] = {
        {1, "16400/4: 4608(0,0,0,0,0)"},
        {2, "16400/4: 4660(0,0,0,0,0)"},
        {3, "16400/4: 4660(7,1,1,0,0)"},
        {4, "16400/4: 4660(7,1,1,7,1)"},
    };
    for (const case_t& c : cases) {
        const sb::bytes section = si_fixture::sdt_cut_to_loop(0x4010, service, c.loop_size);
        EXPECT_EQ(section[2], 12 + c.loop_size);
        EXPECT_EQ(walk_summary(section), c.summary) << c.loop_size;
    }
}

// A name or a name length past the section's end drops that service descriptor: no part of its
// line is printed. The walk goes on with the next descriptor, since name lengths are not bounded
// by descriptor_length, and stops where the loop, cut at the section's end, ends.
TEST(sdt_section, reads_nothing_beyond_the_section_as_gathered) {
    const sb::sdt_service services[] = {
        si_fixture::sdt_service_of(101, sb::service_descriptor(1, text("AB"), text("XYZ")))};
    // Built whole, the section ends in its CRC_32 at byte 29; the name lies at bytes 23 to 25.
    struct case_t {
        int section_length;
        std::string summary;
    };
    const case_t cases[] = {
        {27, "16400/4: 101(0,0,0,4,0)[1 AB|XYZ]"},
        {23, "16400/4: 101(0,0,0,4,0)[1 AB|XYZ]"}, // the name ends with the section
        {22, "16400/4: 101(0,0,0,4,0)"},           // the name crosses the end
        {19, "16400/4: 101(0,0,0,4,0)"},           // service_name_length beyond the end
        {18, "16400/4: 101(0,0,0,4,0)"},           // the provider name crosses the end
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(walk_summary(sdt_of(services, cut_to(c.section_length))), c.summary)
            << c.section_length;
    }
    // A provider name of 200 bytes in a 3-byte descriptor runs past the section; the service
    // descriptor behind it lies inside and is read.
    const sb::sdt_service overlong_first[] = {si_fixture::sdt_service_of(
        101, si_fixture::joined({sb::descriptor(0x48, sb::bytes{0x01, 200, 0x00}),
                                 sb::service_descriptor(1, text("AB"), text("XYZ"))}))};
    EXPECT_EQ(walk_summary(sdt_of(overlong_first)), "16400/4: 101(0,0,0,4,0)[1 AB|XYZ]");
}

TEST(sdt_section, reads_no_service_whose_fields_would_pass_the_4096th_byte) {
    // A section_length of 4095 announces 4098 bytes; 4096 are held, zero behind the built ones.
    // The first service's descriptor loop ends at byte 4093, inside the service loop (which
    // runs to 4094) but with only three held bytes left for the next service's five.
    const sb::sdt_service services[] = {si_fixture::sdt_service_of(101, sb::bytes(4077, 0))};
    const sb::bytes section = sdt_of(services, cut_to(4095));
    EXPECT_EQ(walk_summary(sb::bytes(section.begin(), section.begin() + 4096)),
              "16400/4: 101(0,0,0,4,0)");
}
