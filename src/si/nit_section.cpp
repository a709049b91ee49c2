#include "si/nit_section.h"

#include "si/descriptors.h"
#include "si/si_section.h"

bool nit_section_accepted(const section_buffer& buffer) {
    return buffer.table_id == network_information_table_id && si_section_current_first(buffer);
}

bool nit_walk_begin(nit_walk& walk, const section_buffer& buffer) {
    return nit_section_accepted(buffer) && nit_walk_start(walk, si_section_view(buffer));
}

bool nit_walk_start(nit_walk& walk, byte_view section) {
    auto [network_id, header] = si_section_body(section);
    const int64_t network_descriptors_length = byte_cursor_u12(header);
    const int64_t network_descriptors_start = header.position;
    byte_cursor_skip(header, network_descriptors_length);
    const int64_t loop_length = byte_cursor_u12(header);
    if (header.error) {
        return false;
    }
    walk.section = section;
    walk.network_id = static_cast<int32_t>(network_id);
    walk.network_descriptors =
        descriptor_loop_at(section, network_descriptors_start, network_descriptors_length);
    walk.entries = byte_cursor_window(section, header.position, loop_length);
    return true;
}

bool nit_walk_next(nit_walk& walk, nit_transport_stream& stream) {
    // An entry's six fixed bytes lie in the loop or it is not read: a tail of 1 to 5 bytes after
    // the last entry ends the walk.
    const uint32_t transport_stream_id = byte_cursor_u16(walk.entries);
    const uint32_t original_network_id = byte_cursor_u16(walk.entries);
    const int64_t descriptors_length = byte_cursor_u12(walk.entries);
    if (walk.entries.error) {
        return false;
    }
    stream.transport_stream_id = static_cast<int32_t>(transport_stream_id);
    stream.original_network_id = static_cast<int32_t>(original_network_id);
    // The entry's descriptors are cut at the section's end, not the loop's, as the loop length
    // does not bound them; the next entry begins behind them all the same.
    stream.descriptors =
        descriptor_loop_at(walk.section, walk.entries.position, descriptors_length);
    byte_cursor_skip(walk.entries, descriptors_length);
    return true;
}

bool nit_transport_stream_next_delivery(nit_transport_stream& stream,
                                        satellite_delivery_system& delivery) {
    // Any length above 8 is decoded from the full 11 bytes, whatever it says, so the body is
    // bounded by the section rather than by descriptor_length.
    constexpr int32_t stub_length = 8;
    descriptor found{};
    while (descriptor_loop_find(stream.descriptors, satellite_delivery_system_descriptor_tag,
                                stub_length, found)) {
        // A body that would reach beyond the section is dropped without a line.
        if (const std::optional<satellite_delivery_system> decoded =
                satellite_delivery_system_read(descriptor_loop_rest(stream.descriptors, found))) {
            delivery = *decoded;
            return true;
        }
    }
    return false;
}
