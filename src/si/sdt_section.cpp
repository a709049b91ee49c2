#include "si/sdt_section.h"

#include "si/descriptors.h"
#include "si/si_section.h"

bool sdt_section_accepted(const section_buffer& buffer) {
    // The SDT of other transport streams is read like that of the actual one.
    return sdt_table_id(buffer.table_id) && si_section_current_first(buffer);
}

bool sdt_walk_begin(sdt_walk& walk, const section_buffer& buffer) {
    return sdt_section_accepted(buffer) && sdt_walk_start(walk, si_section_view(buffer));
}

bool sdt_walk_start(sdt_walk& walk, byte_view section) {
    auto [transport_stream_id, header] = si_section_body(section);
    const uint32_t original_network_id = byte_cursor_u16(header);
    byte_cursor_skip(header, 1); // reserved_future_use
    if (header.error) {
        return false;
    }
    walk.section = section;
    walk.transport_stream_id = static_cast<int32_t>(transport_stream_id);
    walk.original_network_id = static_cast<int32_t>(original_network_id);
    // The service loop ends where the CRC_32 begins, four bytes before the section's end, and
    // only a service's start is held against it. A service that begins in the loop therefore has
    // its five fixed bytes in the section, and one that begins behind it never has: bounding the
    // fixed bytes by the section is the whole test.
    walk.services = byte_cursor_at(section, header.position);
    return true;
}

bool sdt_walk_next(sdt_walk& walk, sdt_service& service) {
    // The five fixed bytes lie in the section or the walk ends: the error sticks.
    byte_cursor& fields = walk.services;
    const uint32_t service_id = byte_cursor_bits(fields, 16);
    byte_cursor_bits(fields, 3); // reserved_future_use
    const uint32_t EIT_user_defined_flags = byte_cursor_bits(fields, 3);
    const uint32_t EIT_schedule_flag = byte_cursor_bits(fields, 1);
    const uint32_t EIT_present_following_flag = byte_cursor_bits(fields, 1);
    const uint32_t running_status = byte_cursor_bits(fields, 3);
    const uint32_t free_CA_mode = byte_cursor_bits(fields, 1);
    const int64_t descriptors_loop_length = byte_cursor_bits(fields, 12);
    if (fields.error) {
        return false;
    }
    service.service_id = static_cast<int32_t>(service_id);
    service.EIT_user_defined_flags = static_cast<int32_t>(EIT_user_defined_flags);
    service.EIT_schedule_flag = static_cast<int32_t>(EIT_schedule_flag);
    service.EIT_present_following_flag = static_cast<int32_t>(EIT_present_following_flag);
    service.running_status = static_cast<int32_t>(running_status);
    service.free_CA_mode = static_cast<int32_t>(free_CA_mode);
    service.descriptors =
        descriptor_loop_at(walk.section, fields.position, descriptors_loop_length);
    byte_cursor_skip(fields, descriptors_loop_length);
    return true;
}

bool sdt_service_next_descriptor(sdt_service& service, service_descriptor& found) {
    // A length of 2 or less cannot hold a type and two name lengths.
    constexpr int32_t stub_length = 2;
    descriptor header{};
    while (descriptor_loop_find(service.descriptors, service_descriptor_tag, stub_length, header)) {
        // The name lengths are taken as they stand, not against descriptor_length: only the
        // section bounds them, and a name that would cross its end drops the descriptor.
        if (const std::optional<service_descriptor> decoded =
                service_descriptor_read(descriptor_loop_rest(service.descriptors, header))) {
            found = *decoded;
            return true;
        }
    }
    return false;
}
