/*
 * Builds SDT sections and their header fields for table reader tests, and turns built bytes into
 * the record the real assembler leaves. A test takes default fields, changes one or a few, has a
 * section built from them and passes it to completed_section, which splits it into packets and
 * pushes them in order until the assembler reports completion. The functions share no state, so
 * each call starts from fresh values.
 */
#include "si_fixture.h"

#include <algorithm>
#include <utility>

#include <gtest/gtest.h>

#include "ts/broadcast_constants.h"
#include "ts/ts_packet.h"

namespace si_fixture {

stream_builder::section_fields section_header(int table_id, int table_id_extension) {
    stream_builder::section_fields fields;
    fields.table_id = table_id;
    fields.table_id_extension = table_id_extension;
    return fields;
}

stream_builder::sdt_service sdt_service_of(int service_id, stream_builder::bytes descriptors) {
    stream_builder::sdt_service service;
    service.service_id = service_id;
    service.descriptors = std::move(descriptors);
    return service;
}

stream_builder::bytes joined(std::initializer_list<stream_builder::bytes> parts) {
    stream_builder::bytes out;
    for (const stream_builder::bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

stream_builder::sdt_service sdt_service_all_set(int service_id) {
    // The loop length 0xF00 sets the four bits that share a byte with running_status and
    // free_CA_mode, making that byte 0xFF, and leaves the low byte 0.
    return {.service_id = service_id,
            .EIT_user_defined_flags = 7,
            .EIT_schedule_flag = 1,
            .EIT_present_following_flag = 1,
            .running_status = 7,
            .free_CA_mode = 1,
            .descriptors = {},
            .descriptors_loop_length = 0xF00};
}

stream_builder::bytes sdt_cut_to_loop(int transport_stream_id,
                                      const stream_builder::sdt_service& service, int loop_size) {
    stream_builder::section_fields fields = section_header(0x42, transport_stream_id);
    fields.with_crc = false;
    // A loop_size of 1 gives 13, so the section takes 16 bytes with the three up to
    // section_length, and the service's second byte is already read from the CRC_32.
    fields.section_length = 12 + loop_size; // the header's 5, 3 before the loop, the CRC_32's 4
    fields.cut_to_section_length = true;
    return stream_builder::sdt_section(fields, 4, std::span(&service, 1));
}

std::vector<header_case> common_header_cases() {
    using fields = stream_builder::section_fields;
    return {
        {"as built", [](fields&) {}, true},
        {"another version",
         [](fields& f) {
             f.version_number = 9;
             f.last_section_number = 2;
         },
         true},
        {"not current", [](fields& f) { f.current_next_indicator = 0; }, false},
        {"section 1",
         [](fields& f) {
             f.section_number = 1;
             // Raised along with section_number, so that the section does not lie past the last
             // one announced.
             f.last_section_number = 1;
         },
         false},
        {"short header", [](fields& f) { f.section_syntax_indicator = false; }, false},
        {"section_length 12", [](fields& f) { f.section_length = 12; }, false},
        {"section_length 13", [](fields& f) { f.section_length = 13; }, true},
    };
}

section_buffer completed_section(const stream_builder::bytes& section) {
    // Through the real assembler, stuffed behind; a section shorter than its section_length
    // says is made up to it with zeros, so that the bytes behind the built ones read 0.
    stream_builder::bytes whole = section;
    // Fewer than three bytes hold no complete section_length to read.
    if (whole.size() >= 3) {
        // section_length is 12 bits wide and counts the bytes after itself, hence the mask and the
        // 3 added: 0x0D in the low byte alone announces 16.
        const size_t announced = (size_t{whole[1] & 0x0Fu} << 8 | whole[2]) + 3;
        // The larger size is kept, so bytes built beyond a shortened section_length stay in place
        // behind the section.
        whole.resize(std::max(whole.size(), announced), 0);
    }
    section_buffer buffer;
    section_buffer_init(buffer);
    int counter = 0;
    const std::vector<stream_builder::packet> packets = stream_builder::packetise(
        network_information_pid, counter, std::span<const stream_builder::bytes>(&whole, 1));
    uint64_t number = 0;
    for (const stream_builder::packet& bytes : packets) {
        const ts_packet packet = ts_packet_parse(bytes);
        // Returning at the first completion keeps later packets from changing the record.
        if (section_buffer_push(network_information_pid, buffer, packet, {0, 0, ++number}) == 1) {
            return buffer;
        }
    }
    // ADD_FAILURE marks the test failed without leaving the function, which must still return a
    // buffer.
    ADD_FAILURE() << "the assembler completed no section of " << section.size() << " bytes";
    return buffer;
}

satellite_delivery_system decoded(const stream_builder::satellite_delivery& delivery) {
    return {.frequency = static_cast<int32_t>(delivery.frequency),
            .orbital_position = static_cast<int32_t>(delivery.orbital_position),
            .west_east_flag = delivery.west_east_flag,
            .polarisation = delivery.polarisation,
            .modulation = delivery.modulation,
            .symbol_rate = static_cast<int32_t>(delivery.symbol_rate),
            .FEC_inner = delivery.fec_inner};
}

} // namespace si_fixture
