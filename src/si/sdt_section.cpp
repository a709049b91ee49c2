#include "si/sdt_section.h"

#include "si/si_section.h"

namespace {

// The count bytes at offset in the section; the caller has checked them with byte_view_has.
std::span<const uint8_t> section_bytes(byte_view section, int64_t offset, int64_t count) {
    return section.bytes.subspan(static_cast<size_t>(offset), static_cast<size_t>(count));
}

} // namespace

bool sdt_section_accepted(const section_buffer& buffer) {
    // The SDT of other transport streams has the same syntax as that of the actual one.
    const bool sdt =
        buffer.table_id == sdt_actual_table_id || buffer.table_id == sdt_other_table_id;
    return sdt && si_section_current_first(buffer);
}

bool sdt_walk_begin(sdt_walk& walk, const section_buffer& buffer) {
    if (!sdt_section_accepted(buffer)) {
        return false;
    }
    walk.section = si_section_view(buffer);
    walk.transport_stream_id = buffer.table_id_extension;
    walk.original_network_id =
        static_cast<int32_t>(byte_view_u16(walk.section, si_section_body_offset));
    walk.position = si_section_body_offset + 3; // behind reserved_future_use
    // The loop ends where the CRC_32 begins, four bytes before the section's end.
    walk.end = int64_t{buffer.section_length} + 3 - 4;
    return true;
}

bool sdt_walk_next(sdt_walk& walk, sdt_service& service) {
    constexpr int64_t fixed_size = 5;
    // Only the start of a service is held against the loop's end: a service that begins in its
    // last bytes reads its fields from the CRC_32, but never from beyond the section.
    if (walk.position >= walk.end || !byte_view_has(walk.section, walk.position, fixed_size)) {
        return false;
    }
    const int64_t start = walk.position;
    const uint32_t eit_flags = byte_view_u8(walk.section, start + 2);
    const uint32_t status = byte_view_u8(walk.section, start + 3);
    const int64_t descriptors_length = byte_view_u12(walk.section, start + 3);
    service.service_id = static_cast<int32_t>(byte_view_u16(walk.section, start));
    service.EIT_user_defined_flags = static_cast<int32_t>(eit_flags >> 2 & 7);
    service.EIT_schedule_flag = static_cast<int32_t>(eit_flags >> 1 & 1);
    service.EIT_present_following_flag = static_cast<int32_t>(eit_flags & 1);
    service.running_status = static_cast<int32_t>(status >> 5);
    service.free_CA_mode = static_cast<int32_t>(status >> 4 & 1);
    service.descriptors = descriptor_loop_at(walk.section, start + fixed_size, descriptors_length);
    walk.position = start + fixed_size + descriptors_length;
    return true;
}

bool sdt_service_next_descriptor(sdt_service& service, service_descriptor& found) {
    // A length of 2 or less cannot hold a type and two name lengths.
    constexpr int32_t stub_length = 2;
    const byte_view section = service.descriptors.section;
    descriptor header{};
    while (descriptor_loop_find(service.descriptors, service_descriptor_tag, stub_length, header)) {
        // The name lengths are taken as they stand, not against descriptor_length: only the
        // section bounds them, and a name that would cross its end drops the descriptor.
        const int64_t provider_length_offset = header.offset + 3;
        if (!byte_view_has(section, header.offset + 2, 2)) {
            continue;
        }
        const int64_t provider_length = byte_view_u8(section, provider_length_offset);
        const int64_t service_length_offset = provider_length_offset + 1 + provider_length;
        if (!byte_view_has(section, service_length_offset, 1)) {
            continue;
        }
        const int64_t service_length = byte_view_u8(section, service_length_offset);
        if (!byte_view_has(section, service_length_offset + 1, service_length)) {
            continue;
        }
        found.service_type = static_cast<int32_t>(byte_view_u8(section, header.offset + 2));
        found.provider_name = section_bytes(section, provider_length_offset + 1, provider_length);
        found.service_name = section_bytes(section, service_length_offset + 1, service_length);
        return true;
    }
    return false;
}
