#include "psi/section_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "stream_builder.h"
#include "ts/broadcast_constants.h"
#include "ts/ts_reader.h"

namespace sb = stream_builder;

namespace {

// A long-header section of exactly size bytes, CRC included; its body counts up from seed so
// that a byte out of place shows.
sb::bytes long_section(int size, int seed = 0) {
    sb::bytes body(static_cast<size_t>(size - 12));
    for (size_t i = 0; i < body.size(); ++i) {
        body[i] = static_cast<uint8_t>((static_cast<size_t>(seed) + i) & 0x7F);
    }
    sb::section_fields fields;
    fields.table_id = 0x40 + seed;
    fields.table_id_extension = 0x4321;
    fields.version_number = 5;
    fields.section_number = 1;
    fields.last_section_number = 2;
    return sb::build_section(fields, body);
}

// A section with the short header (section_syntax_indicator 0) and no CRC: 3 + body_size bytes.
sb::bytes short_section(int body_size) {
    sb::section_fields fields;
    fields.table_id = 0x70;
    fields.section_syntax_indicator = false;
    fields.with_crc = false;
    return sb::build_section(fields, sb::bytes(static_cast<size_t>(body_size), 0x11));
}

// The first counted bytes of section, then the zeros that data holds where nothing was written.
sb::bytes counted_part(const sb::bytes& section, size_t counted) {
    sb::bytes out(section.begin(), section.begin() + static_cast<std::ptrdiff_t>(counted));
    out.resize(section.size(), 0);
    return out;
}

// Fields of a NIT packet carrying payload; callers set what else they need.
sb::packet_fields nit_packet(sb::bytes payload, bool starts = false) {
    sb::packet_fields fields;
    fields.pid = network_information_pid;
    fields.payload_unit_start_indicator = starts;
    fields.payload = std::move(payload);
    return fields;
}

// A NIT packet with an adaptation field of the given length in front of payload.
sb::packet_fields nit_packet_with_adaptation_field(int length, sb::bytes payload, bool starts) {
    sb::packet_fields fields = nit_packet(std::move(payload), starts);
    fields.adaptation_field_control = 3;
    fields.adaptation_field_length = length;
    return fields;
}

// Appends a packet of fields.pid whose continuity_counter continues the stream's count; a packet
// without payload repeats the counter of the one before (ISO/IEC 13818-1, 2.4.3.3).
void add_packet(sb::stream& s, sb::packet_fields fields) {
    int& counter = s.continuity[static_cast<size_t>(fields.pid)];
    const bool has_payload = (fields.adaptation_field_control & 1) != 0;
    fields.continuity_counter = has_payload ? counter : (counter + 15) & 0x0F;
    if (has_payload) {
        counter = (counter + 1) & 0x0F;
    }
    s.add(sb::build_packet(fields));
}

// Appends bytes on the NIT PID behind a section start with the given pointer_field.
void add_pointed(sb::stream& s, int pointer_field, std::span<const uint8_t> bytes) {
    s.add(sb::packetise_pointed(network_information_pid, s.continuity[network_information_pid],
                                pointer_field, bytes));
}

void add_sections(sb::stream& s, const std::vector<sb::bytes>& sections,
                  sb::section_packing packing = sb::section_packing::one_per_packet) {
    s.add_sections(network_information_pid, sections, packing);
}

// A real reader over a stream in memory, delivering to one section_buffer for the NIT PID.
class assembler {
  public:
    explicit assembler(const sb::bytes& stream) : bytes_(stream) {
        file_ = fmemopen(bytes_.data(), bytes_.size(), "rb");
        ts_reader_init(reader);
        section_buffer_init(buffer);
    }
    assembler(const assembler&) = delete;
    assembler& operator=(const assembler&) = delete;
    ~assembler() { std::fclose(file_); }

    bool next_packet() { return ts_reader_next(reader, file_) >= ts_packet_size; }
    int32_t push() {
        return section_buffer_push(network_information_pid, buffer, reader.current_packet,
                                   ts_reader_checks(reader));
    }
    sb::bytes section() const {
        const std::span<const uint8_t> s = section_buffer_section(buffer);
        return {s.begin(), s.end()};
    }

    ts_reader reader;
    section_buffer buffer;

  private:
    sb::bytes bytes_;
    FILE* file_;
};

// True while no section is being gathered and none waits to be begun.
bool section_buffer_is_idle(const section_buffer& buffer) {
    return buffer.fill == section_buffer_idle_fill && !section_buffer_is_packed(buffer);
}

// The record's state by name; while gathering, the count of bytes gathered.
std::string state_of(const section_buffer& buffer) {
    if (section_buffer_is_finished(buffer)) {
        return "finished";
    }
    if (section_buffer_is_packed(buffer)) {
        return "packed";
    }
    if (section_buffer_is_idle(buffer)) {
        return "idle";
    }
    return std::to_string(buffer.fill);
}

// What the caller's pushes of one packet gave: the sections reported, and the record's state
// after each push.
struct packet_log {
    std::vector<sb::bytes> sections;
    std::vector<std::string> states;
    bool operator==(const packet_log&) const = default;
};

void PrintTo(const packet_log& log, std::ostream* out) {
    *out << "{sections:";
    for (const sb::bytes& s : log.sections) {
        *out << " " << s.size() << "B/0x" << std::hex << (s.empty() ? 0 : s[0]) << std::dec;
    }
    *out << " states:";
    for (const std::string& state : log.states) {
        *out << " " << state;
    }
    *out << "}";
}

// Runs the calling contract over every packet: push again while push returns 1.
std::vector<packet_log> assemble(const sb::bytes& stream) {
    assembler a(stream);
    std::vector<packet_log> logs;
    while (a.next_packet()) {
        packet_log log;
        // A bound, so that a push that never returns 0 fails the test instead of hanging it.
        for (int call = 0; call < 8; ++call) {
            const int32_t result = a.push();
            log.states.push_back(state_of(a.buffer));
            if (result != 1) {
                break;
            }
            log.sections.push_back(a.section());
        }
        logs.push_back(log);
    }
    return logs;
}

// A caller that pushes each packet once and never again after a 1: the results, and the
// section of the last 1.
struct single_pushes {
    std::vector<int32_t> results;
    sb::bytes last_section;
};

single_pushes push_each_once(const sb::bytes& stream) {
    assembler a(stream);
    single_pushes out;
    while (a.next_packet()) {
        out.results.push_back(a.push());
        if (out.results.back() == 1) {
            out.last_section = a.section();
        }
    }
    return out;
}

struct stream_case {
    const char* name;
    sb::bytes stream;
    std::vector<packet_log> expected;
};

void expect_assembly(const std::vector<stream_case>& cases) {
    for (const stream_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(assemble(c.stream), c.expected);
    }
}

// The header fields of a record, compared as one.
struct header {
    int32_t table_id, section_syntax_indicator, section_length, table_id_extension, version_number,
        current_next_indicator, section_number, last_section_number;
    bool operator==(const header&) const = default;
};

header header_of(const section_buffer& b) {
    return {b.table_id,       b.section_syntax_indicator, b.section_length, b.table_id_extension,
            b.version_number, b.current_next_indicator,   b.section_number, b.last_section_number};
}

constexpr header no_header{-1, -1, -1, -1, -1, -1, -1, -1};

const sb::bytes s20 = long_section(20, 1);
const sb::bytes s30 = long_section(30, 2);
const sb::bytes s40 = long_section(40, 3);
const sb::bytes s202 = long_section(202, 4);
const sb::bytes s212 = long_section(212, 5);
const sb::bytes s300 = long_section(300, 6);

sb::bytes built(const std::function<void(sb::stream&)>& build) {
    sb::stream s;
    build(s);
    return s.data;
}

sb::bytes rest_of(const sb::bytes& section, size_t counted) {
    return {section.begin() + static_cast<std::ptrdiff_t>(counted), section.end()};
}

// The payload of a section start with pointer_field 0 and section behind it.
sb::bytes pointed_payload(const sb::bytes& section) {
    sb::bytes payload{0};
    payload.insert(payload.end(), section.begin(), section.end());
    return payload;
}

// The first 183 bytes of s212 behind a section start, what intruder adds, the rest of s212.
sb::bytes around_gathering(const std::function<void(sb::stream&)>& intruder) {
    return built([&](sb::stream& s) {
        add_pointed(s, 0, std::span(s212).first(183));
        intruder(s);
        add_packet(s, nit_packet(rest_of(s212, 183)));
    });
}

void repeat_last_packet(sb::stream& s) {
    const sb::bytes last(s.data.end() - ts_packet_size, s.data.end());
    s.data.insert(s.data.end(), last.begin(), last.end());
}

// Appends a packet of the PID whose payload was lost: its adaptation_field_control damaged to
// afc (2, no payload, or the reserved 0) while its continuity_counter still advances.
void add_lost_payload(sb::stream& s, int afc, bool starts = false) {
    add_packet(s, nit_packet(sb::bytes(184, 0x33), starts));
    uint8_t& byte3 = s.data[s.data.size() - ts_packet_size + 3];
    byte3 = static_cast<uint8_t>((byte3 & 0xCF) | afc << 4);
}

void skip_continuity_counter(sb::stream& s) {
    s.continuity[network_information_pid] = (s.continuity[network_information_pid] + 1) & 0x0F;
}

TEST(section_buffer, gathers_and_completes_sections) {
    const sb::bytes s172 = long_section(172, 7);
    const sb::bytes s173 = long_section(173, 8);
    const sb::bytes s182 = long_section(182, 13);
    const sb::bytes s183 = long_section(183, 14);
    const auto with_adaptation_field = [](const sb::bytes& section, int length = 10) {
        return built([&](sb::stream& s) {
            add_packet(s, nit_packet_with_adaptation_field(length, pointed_payload(section), true));
        });
    };
    const std::vector<stream_case> cases = {
        {"a 20-byte section behind pointer_field 0",
         built([](sb::stream& s) { add_sections(s, {s20}); }),
         {{{s20}, {"finished", "idle"}}}},
        {"a 212-byte section over two packets",
         built([](sb::stream& s) { add_sections(s, {s212}); }),
         {{{}, {"183"}}, {{s212}, {"finished", "idle"}}}},
        {"pointer_field 19 ends one section and begins one that ends in the packet",
         built([](sb::stream& s) {
             add_sections(s, {s202, s40}, sb::section_packing::packed);
         }),
         {{{}, {"183"}}, {{s202, s40}, {"idle", "finished", "idle"}}}},
        {"pointer_field 19 ends one section and begins one that runs on",
         built([](sb::stream& s) {
             add_sections(s, {s202, s300}, sb::section_packing::packed);
         }),
         {{{}, {"183"}}, {{s202}, {"idle", "164"}}, {{s300}, {"finished", "idle"}}}},
        {"a section start before the old section is complete reports it truncated",
         built([](sb::stream& s) {
             add_pointed(s, 0, std::span(s202).first(183));
             add_sections(s, {s40});
         }),
         {{{}, {"183"}}, {{counted_part(s202, 183), s40}, {"idle", "finished", "idle"}}}},
        {"an adaptation field of length 10 leaves 172 bytes behind the pointer_field",
         with_adaptation_field(s172),
         {{{s172}, {"finished", "idle"}}}},
        {"a 173-byte section does not fit behind an adaptation field of length 10",
         with_adaptation_field(s173),
         {{{}, {"172"}}}},
        {"an adaptation field of length 0 leaves 182 bytes behind the pointer_field",
         with_adaptation_field(s182, 0),
         {{{s182}, {"finished", "idle"}}}},
        {"a 183-byte section does not fit behind an adaptation field of length 0",
         with_adaptation_field(s183, 0),
         {{{}, {"182"}}}},
        {"a packet without a section start gathers from behind its adaptation field",
         built([](sb::stream& s) {
             add_pointed(s, 0, std::span(s300).first(183));
             add_packet(s, nit_packet_with_adaptation_field(10, rest_of(s300, 183), false));
         }),
         {{{}, {"183"}}, {{s300}, {"finished", "idle"}}}},
    };
    expect_assembly(cases);
}

// Sections packed behind one another after one pointer_field are reported one per push, until
// 0xFF stuffing or the packet's end; one that runs past the packet is gathered on from the next.
TEST(section_buffer, reports_every_section_packed_behind_one_pointer_field) {
    const sb::bytes s50 = long_section(50, 9);
    const sb::bytes s163 = long_section(163, 10);
    const sb::bytes s181 = long_section(181, 11);
    const sb::bytes s182 = long_section(182, 12);
    const auto packed = [](std::vector<sb::bytes> sections) {
        return built(
            [&](sb::stream& s) { add_sections(s, sections, sb::section_packing::packed); });
    };
    const std::vector<stream_case> cases = {
        {"two sections, then stuffing",
         packed({s20, s30}),
         {{{s20, s30}, {"packed", "finished", "idle"}}}},
        {"three sections",
         packed({s20, s30, s40}),
         {{{s20, s30, s40}, {"packed", "packed", "finished", "idle"}}}},
        {"the second ends on the packet's last byte",
         packed({s20, s163}),
         {{{s20, s163}, {"packed", "finished", "idle"}}}},
        {"two header bytes of the second fit in the packet",
         packed({s181, s50}),
         {{{s181}, {"packed", "2"}}, {{s50}, {"finished", "idle"}}}},
        {"one header byte of the second fits in the packet",
         packed({s182, s50}),
         {{{s182}, {"packed", "1"}}, {{s50}, {"finished", "idle"}}}},
        {"the second runs into a packet whose pointer_field starts a third",
         packed({s20, s300, s30}),
         {{{s20}, {"packed", "163"}}, {{s300, s30}, {"idle", "finished", "idle"}}}},
        {"two sections packed behind the end of a gathered one",
         packed({s202, s20, s30}),
         {{{}, {"183"}}, {{s202, s20, s30}, {"idle", "packed", "finished", "idle"}}}},
        {"bytes behind a section's end in a packet without a section start are not a section",
         built([](sb::stream& s) {
             add_pointed(s, 0, std::span(s212).first(183));
             sb::bytes rest = rest_of(s212, 183);
             rest.insert(rest.end(), s20.begin(), s20.end());
             add_packet(s, nit_packet(rest));
         }),
         {{{}, {"183"}}, {{s212}, {"finished", "idle"}}}},
    };
    expect_assembly(cases);
}

// The packed section is remembered by the reader's packet count; a later packet that the reader
// delivers at the same buffer address is not taken for it.
TEST(section_buffer, packed_section_is_not_begun_from_another_packet_at_the_same_address) {
    assembler a(built([](sb::stream& s) {
        for (int i = 0; i < 12; ++i) {
            add_sections(s, {s20, s30}, sb::section_packing::packed);
        }
    }));
    ASSERT_TRUE(a.next_packet());
    const uint8_t* first_address = a.reader.current_packet.packet_bytes;
    ASSERT_EQ(a.push(), 1);
    bool address_repeated = false;
    while (!address_repeated && a.next_packet()) {
        address_repeated = a.reader.current_packet.packet_bytes == first_address;
    }
    ASSERT_TRUE(address_repeated);
    EXPECT_EQ(a.push(), 0);
    EXPECT_TRUE(section_buffer_is_idle(a.buffer));
}

TEST(section_buffer, refuses_packets_while_gathering) {
    const std::vector<packet_log> kept = {
        {{}, {"183"}}, {{}, {"183"}}, {{s212}, {"finished", "idle"}}};
    const std::vector<packet_log> dropped = {{{}, {"183"}}, {{}, {"idle"}}, {{}, {"idle"}}};
    const std::vector<stream_case> cases = {
        {"another PID",
         around_gathering([](sb::stream& s) { s.add_section(service_description_pid, s20); }),
         kept},
        {"no payload", around_gathering([](sb::stream& s) {
             sb::packet_fields fields = nit_packet({});
             fields.adaptation_field_control = 2;
             add_packet(s, fields);
         }),
         kept},
        {"a repeated packet", around_gathering(repeat_last_packet), kept},
        {"transport_error_indicator", around_gathering([](sb::stream& s) {
             sb::packet_fields fields = nit_packet(rest_of(s212, 183));
             fields.transport_error_indicator = true;
             add_packet(s, fields);
         }),
         dropped},
        {"transport_scrambling_control", around_gathering([](sb::stream& s) {
             sb::packet_fields fields = nit_packet(rest_of(s212, 183));
             fields.transport_scrambling_control = 2;
             add_packet(s, fields);
         }),
         dropped},
        {"a continuity error without a section start",
         around_gathering(skip_continuity_counter),
         {{{}, {"183"}}, {{}, {"idle"}}}},
        {"a lost payload: no payload, the counter advanced",
         around_gathering([](sb::stream& s) { add_lost_payload(s, 2); }), dropped},
        {"a lost payload: the reserved adaptation_field_control, a section start",
         around_gathering([](sb::stream& s) { add_lost_payload(s, 0, true); }), dropped},
        {"a lost payload while idle changes nothing",
         built([](sb::stream& s) {
             add_lost_payload(s, 2, true);
             add_sections(s, {s20});
         }),
         {{{}, {"idle"}}, {{s20}, {"finished", "idle"}}}},
        {"a continuity error with a section start begins the new section",
         built([](sb::stream& s) {
             add_pointed(s, 0, std::span(s212).first(183));
             skip_continuity_counter(s);
             add_sections(s, {s40});
         }),
         {{{}, {"183"}}, {{s40}, {"finished", "idle"}}}},
        {"a continuity error with a section start begins the new one at its pointer_field",
         built([](sb::stream& s) {
             add_pointed(s, 0, std::span(s212).first(183));
             skip_continuity_counter(s);
             sb::bytes behind(25, 0x5A); // the end of a section that was not gathered
             behind.insert(behind.end(), s40.begin(), s40.end());
             add_pointed(s, 25, behind);
         }),
         {{{}, {"183"}}, {{s40}, {"finished", "idle"}}}},
        {"transport_error_indicator on a section start while idle",
         built([](sb::stream& s) {
             sb::packet_fields fields = nit_packet(pointed_payload(s20), true);
             fields.transport_error_indicator = true;
             add_packet(s, fields);
         }),
         {{{}, {"idle"}}}},
    };
    expect_assembly(cases);
}

// An adaptation field or pointer_field that leaves no byte of the payload or of the new section
// inside the packet marks the packet damaged: the section in progress is dropped, result 0.
TEST(section_buffer, malformed_packets_drop_the_section) {
    const auto adaptation_field = [](int length, bool starts) {
        return [=](sb::stream& s) {
            add_packet(s, nit_packet_with_adaptation_field(length, {0}, starts));
        };
    };
    const auto pointer = [](int pointer_field) {
        return [=](sb::stream& s) { add_pointed(s, pointer_field, sb::bytes(183, 0x40)); };
    };
    const std::vector<packet_log> dropped = {{{}, {"183"}}, {{}, {"idle"}}, {{}, {"idle"}}};
    const std::vector<stream_case> cases = {
        {"adaptation_field_length 183 with a payload",
         around_gathering(adaptation_field(183, false)), dropped},
        {"adaptation_field_length 255 with a payload",
         around_gathering(adaptation_field(255, true)), dropped},
        {"adaptation_field_length 182: the pointer_field is the last byte",
         around_gathering(adaptation_field(182, true)), dropped},
        {"pointer_field 183 with 183 bytes behind it", around_gathering(pointer(183)), dropped},
        {"pointer_field 255", around_gathering(pointer(255)), dropped},
        {"idle, pointer_field 183, then the section's next packet",
         built([](sb::stream& s) {
             add_pointed(s, 183, sb::bytes(183, 0x40));
             add_packet(s, nit_packet(s20));
             add_sections(s, {s20});
         }),
         {{{}, {"idle"}}, {{}, {"idle"}}, {{s20}, {"finished", "idle"}}}},
    };
    expect_assembly(cases);
}

TEST(section_buffer, header_fields_of_a_long_and_a_short_header) {
    struct header_case {
        const char* name;
        sb::bytes section;
        header expected;
    };
    const std::vector<header_case> cases = {
        {"long", s20, {0x41, 1, 17, 0x4321, 5, 1, 1, 2}},
        {"short", short_section(10), {0x70, 0, 10, -1, -1, -1, -1, -1}},
    };
    for (const header_case& c : cases) {
        SCOPED_TRACE(c.name);
        assembler a(built([&](sb::stream& s) { add_sections(s, {c.section}); }));
        ASSERT_TRUE(a.next_packet());
        ASSERT_EQ(a.push(), 1);
        EXPECT_EQ(header_of(a.buffer), c.expected);
        EXPECT_EQ(a.section(), c.section);
        // The copy runs on to the payload's end (0xFF stuffing) and no further.
        const auto data = std::span(a.buffer.data);
        EXPECT_EQ(std::count(data.begin() + c.section.size(), data.begin() + 183, 0xFF),
                  183 - static_cast<std::ptrdiff_t>(c.section.size()));
        EXPECT_EQ(data[183], 0);
    }
}

TEST(section_buffer, header_fields_appear_once_three_bytes_are_counted) {
    {
        SCOPED_TRACE("212 bytes over two packets");
        assembler a(built([](sb::stream& s) { add_sections(s, {s212}); }));
        ASSERT_TRUE(a.next_packet());
        EXPECT_EQ(a.push(), 0);
        EXPECT_EQ(a.buffer.fill, 183);
        EXPECT_EQ(header_of(a.buffer), (header{0x45, 1, 209, 0x4321, 5, 1, 1, 2}));
    }
    for (const int pointer_field : {181, 182}) {
        SCOPED_TRACE(pointer_field);
        sb::bytes bytes(static_cast<size_t>(pointer_field), 0x7E); // the end of an unseen section
        bytes.insert(bytes.end(), s40.begin(), s40.end());
        assembler a(built([&](sb::stream& s) { add_pointed(s, pointer_field, bytes); }));
        ASSERT_TRUE(a.next_packet());
        EXPECT_EQ(a.push(), 0);
        EXPECT_EQ(a.buffer.fill, 183 - pointer_field);
        EXPECT_EQ(header_of(a.buffer), no_header);
        ASSERT_TRUE(a.next_packet());
        EXPECT_EQ(a.push(), 1);
        EXPECT_EQ(a.section(), s40);
    }
}

TEST(section_buffer, section_length_4095_stores_the_first_4096_bytes) {
    const sb::bytes longest = long_section(4098);
    ASSERT_EQ(longest.size(), 4098u);
    const std::vector<packet_log> logs =
        assemble(built([&](sb::stream& s) { add_sections(s, {longest}); }));
    ASSERT_EQ(logs.size(), 23u);
    for (size_t i = 0; i + 1 < logs.size(); ++i) {
        EXPECT_EQ(logs[i].states, std::vector<std::string>{std::to_string(183 + 184 * i)});
    }
    const packet_log expected_last = {{sb::bytes(longest.begin(), longest.begin() + 4096)},
                                      {"finished", "idle"}};
    EXPECT_EQ(logs.back(), expected_last);
}

// A caller that does not push again after a 1, whether the packet held nothing more or a packed
// section: the next push, whatever its packet, only makes the record idle, so what that packet
// held for the PID is lost and nothing else.
TEST(section_buffer, record_left_after_a_1) {
    struct left_case {
        const char* name;
        std::vector<sb::bytes> first_packet; // packed
        std::function<void(sb::stream&)> next_packet;
    };
    const auto other_pid = [](sb::stream& s) { s.add_section(service_description_pid, s30); };
    const auto own_pid_section = [](sb::stream& s) { add_sections(s, {s30}); };
    const std::vector<left_case> cases = {
        {"finished, another PID comes next", {s20}, other_pid},
        {"finished, the PID's next packet starts a section", {s20}, own_pid_section},
        {"a packed section unread, another PID comes next", {s20, s40}, other_pid},
        {"a packed section unread, the PID's next packet starts a section",
         {s20, s40},
         own_pid_section},
    };
    for (const left_case& c : cases) {
        SCOPED_TRACE(c.name);
        const single_pushes pushes = push_each_once(built([&](sb::stream& s) {
            add_sections(s, c.first_packet, sb::section_packing::packed);
            c.next_packet(s);
            add_sections(s, {s40});
        }));
        EXPECT_EQ(pushes.results, (std::vector<int32_t>{1, 0, 1}));
        EXPECT_EQ(pushes.last_section, s40);
    }
}

// What data holds when every section is copied with the whole rest of its packet behind it: the
// straightforward assembler, for well-formed packets of the NIT PID without adaptation field,
// against which the record's shorter copies of packed sections are checked.
struct whole_copy_model {
    std::array<uint8_t, section_buffer_capacity> data{};
    int32_t fill = -1;
    std::vector<sb::bytes> sections; // each reported section, its announced length long
    bool loses_next = false;         // the caller left the record finished or packed

    int32_t section_size() const { return fill < 3 ? 0 : (((data[1] & 0x0F) << 8) | data[2]) + 3; }
    void copy(const sb::packet& bytes, size_t from) {
        for (size_t i = from; i < ts_packet_size && fill >= 0; ++i, ++fill) {
            if (fill < section_buffer_capacity) {
                data[static_cast<size_t>(fill)] = bytes[i];
            }
        }
    }
    void report() {
        const size_t size = std::min<size_t>(static_cast<size_t>(section_size()), data.size());
        sections.emplace_back(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(size));
        fill = -1;
    }
    // Begins sections at from and behind each one that ends inside the packet, while the caller
    // takes them (stop_after more, or all when negative).
    void begin(const sb::packet& bytes, size_t from, int stop_after) {
        while (stop_after != 0) {
            fill = 0;
            copy(bytes, from);
            if (fill < 3 || section_size() > fill) {
                return;
            }
            const size_t behind = from + static_cast<size_t>(section_size());
            report();
            if (--stop_after == 0) {
                loses_next = true;
                return;
            }
            if (behind >= ts_packet_size || bytes[behind] == 0xFF) {
                return;
            }
            from = behind;
        }
    }
    void push(const sb::packet& bytes, int stop_after) {
        if (loses_next) {
            loses_next = false;
            return;
        }
        if ((bytes[1] & 0x40) == 0) {
            if (fill >= 0) {
                copy(bytes, 4);
                if (fill >= 3 && fill >= section_size()) {
                    report();
                    loses_next = stop_after == 1;
                }
            }
            return;
        }
        const size_t pointer_field = bytes[4];
        if (fill >= 0) {
            const int32_t end = fill + static_cast<int32_t>(pointer_field);
            for (size_t i = 5; fill < end; ++i, ++fill) {
                if (fill < section_buffer_capacity) {
                    data[static_cast<size_t>(fill)] = bytes[i];
                }
            }
            report();
            if (--stop_after == 0) {
                return;
            }
        }
        begin(bytes, 5 + pointer_field, stop_after);
    }
};

// Random packets of the NIT PID: each starts with the end of the section in progress, then holds
// sections packed one behind the other, the last one often cut short by the next packet's start.
std::vector<sb::packet> random_packed_packets(std::mt19937& random, int count) {
    std::vector<sb::packet> packets;
    int counter = 0;
    int owed = 0; // bytes of a section still to come
    for (int n = 0; n < count; ++n) {
        sb::bytes payload;
        const bool starts = owed == 0 || random() % 2 == 0;
        if (starts) {
            // A section in progress ends here, as announced or cut short.
            const int pointer_field = std::min<int>(owed, static_cast<int>(random() % 40));
            payload.push_back(static_cast<uint8_t>(pointer_field));
            for (int i = 0; i < pointer_field; ++i) {
                payload.push_back(static_cast<uint8_t>(random()));
            }
            owed = 0;
            while (payload.size() < 184 && random() % 8 != 0) {
                const int size = 3 + static_cast<int>(random() % (random() % 3 == 0 ? 300 : 24));
                payload.push_back(static_cast<uint8_t>(random() % 0xFF)); // table_id, not 0xFF
                payload.push_back(static_cast<uint8_t>(0xB0 | (size - 3) >> 8));
                payload.push_back(static_cast<uint8_t>(size - 3));
                for (int i = 3; i < size; ++i) {
                    payload.push_back(static_cast<uint8_t>(random()));
                }
                if (payload.size() > 184) {
                    owed = static_cast<int>(payload.size()) - 184;
                }
            }
        } else {
            for (int i = 0; i < 184; ++i) {
                payload.push_back(static_cast<uint8_t>(random()));
            }
            owed = std::max(0, owed - 184);
        }
        payload.resize(184, 0xFF);
        packets.push_back(sb::build_packet({.pid = network_information_pid,
                                            .payload_unit_start_indicator = starts,
                                            .continuity_counter = counter++ & 15,
                                            .pcr = {},
                                            .payload = payload}));
    }
    return packets;
}

TEST(section_buffer, packed_sections_leave_data_as_copies_of_the_whole_rest_would) {
    std::mt19937 random(17);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        // A caller that may stop after a 1 and leave the packet's other sections unread.
        const bool stops = round % 2 == 1;
        section_buffer buffer;
        section_buffer_init(buffer);
        whole_copy_model model;
        std::vector<sb::bytes> reported;
        uint64_t number = 0;
        for (const sb::packet& bytes : random_packed_packets(random, 30)) {
            const ts_packet packet = ts_packet_parse(bytes);
            const ts_packet_checks checks{0, 0, ++number};
            const int stop_after = stops ? 1 + static_cast<int>(random() % 3) : -1;
            int taken = 0;
            section_buffer_take_sections(network_information_pid, buffer, packet, checks, [&] {
                const auto section = section_buffer_section(buffer);
                reported.emplace_back(section.begin(), section.end());
                return ++taken != stop_after;
            });
            model.push(bytes, stop_after);
            ASSERT_EQ(reported, model.sections) << "packet " << number;
            // A packed record fills data in when the caller has left it, at the next push.
            if (!section_buffer_is_packed(buffer)) {
                ASSERT_TRUE(std::equal(buffer.data.begin(), buffer.data.end(), model.data.begin()))
                    << "packet " << number;
            }
        }
    }
}

} // namespace
