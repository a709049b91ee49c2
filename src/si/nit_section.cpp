#include "si/nit_section.h"

#include "si/si_section.h"
#include "si/si_values.h"

satellite_delivery_system satellite_delivery_system_decode(std::span<const uint8_t, 11> body) {
    const byte_view view{body};
    const uint32_t polarisation_byte = byte_view_u8(view, 6);
    const uint32_t symbol_rate_word = byte_view_u32(view, 7);
    return satellite_delivery_system{
        .frequency = bcd_value(byte_view_u32(view, 0), 8),
        .orbital_position = bcd_value(byte_view_u16(view, 4), 4),
        .west_east_flag = static_cast<int32_t>(polarisation_byte >> 7),
        .polarisation = static_cast<int32_t>(polarisation_byte >> 5 & 3),
        .modulation = static_cast<int32_t>(polarisation_byte & 0x1F),
        .symbol_rate = bcd_value(symbol_rate_word >> 4, 7),
        .FEC_inner = static_cast<int32_t>(symbol_rate_word & 0x0F),
    };
}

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
        byte_cursor body = byte_cursor_at(stream.descriptors.section, found.offset + 2);
        const std::span<const uint8_t> bytes =
            byte_cursor_bytes(body, satellite_delivery_system_body_size);
        if (body.error) {
            continue; // its body would reach beyond the section: dropped without a line
        }
        delivery =
            satellite_delivery_system_decode(bytes.first<satellite_delivery_system_body_size>());
        return true;
    }
    return false;
}
