#include "si/sdt_section.h"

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
    constexpr int64_t fixed_size = 5;
    const byte_view fixed{byte_cursor_bytes(walk.services, fixed_size)};
    if (walk.services.error) {
        return false;
    }
    const uint32_t eit_flags = byte_view_u8(fixed, 2);
    const uint32_t status = byte_view_u8(fixed, 3);
    const int64_t descriptors_length = byte_view_u12(fixed, 3);
    service.service_id = static_cast<int32_t>(byte_view_u16(fixed, 0));
    service.EIT_user_defined_flags = static_cast<int32_t>(eit_flags >> 2 & 7);
    service.EIT_schedule_flag = static_cast<int32_t>(eit_flags >> 1 & 1);
    service.EIT_present_following_flag = static_cast<int32_t>(eit_flags & 1);
    service.running_status = static_cast<int32_t>(status >> 5);
    service.free_CA_mode = static_cast<int32_t>(status >> 4 & 1);
    service.descriptors =
        descriptor_loop_at(walk.section, walk.services.position, descriptors_length);
    byte_cursor_skip(walk.services, descriptors_length);
    return true;
}

bool sdt_service_next_descriptor(sdt_service& service, service_descriptor& found) {
    // A length of 2 or less cannot hold a type and two name lengths.
    constexpr int32_t stub_length = 2;
    descriptor header{};
    while (descriptor_loop_find(service.descriptors, service_descriptor_tag, stub_length, header)) {
        // The name lengths are taken as they stand, not against descriptor_length: only the
        // section bounds them, and a name that would cross its end drops the descriptor.
        byte_cursor body = byte_cursor_at(service.descriptors.section, header.offset + 2);
        const uint32_t service_type = byte_cursor_u8(body);
        const std::span<const uint8_t> provider_name =
            byte_cursor_bytes(body, byte_cursor_u8(body));
        const std::span<const uint8_t> service_name = byte_cursor_bytes(body, byte_cursor_u8(body));
        if (body.error) {
            continue;
        }
        found.service_type = static_cast<int32_t>(service_type);
        found.provider_name = provider_name;
        found.service_name = service_name;
        return true;
    }
    return false;
}
