#include "si/nit_section.h"

#include <algorithm>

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
    if (!nit_section_accepted(buffer)) {
        return false;
    }
    const byte_view section = si_section_view(buffer);
    // The network descriptors are passed over unread; only the loop behind them matters.
    const int64_t loop_length_offset =
        si_section_body_offset + 2 + byte_view_u12(section, si_section_body_offset);
    if (!byte_view_has(section, loop_length_offset, 2)) {
        return false;
    }
    const int64_t loop_start = loop_length_offset + 2;
    walk.section = section;
    walk.network_id = buffer.table_id_extension;
    walk.position = loop_start;
    walk.end = std::min<int64_t>(loop_start + byte_view_u12(section, loop_length_offset),
                                 static_cast<int64_t>(section.bytes.size()));
    return true;
}

bool nit_walk_next(nit_walk& walk, nit_transport_stream& stream) {
    constexpr int64_t fixed_size = 6;
    // A tail of 1 to 5 bytes after the last entry is not read.
    if (walk.position + fixed_size > walk.end) {
        return false;
    }
    const int64_t entry = walk.position;
    const int64_t descriptors_length = byte_view_u12(walk.section, entry + 4);
    stream.transport_stream_id = static_cast<int32_t>(byte_view_u16(walk.section, entry));
    stream.original_network_id = static_cast<int32_t>(byte_view_u16(walk.section, entry + 2));
    stream.descriptors = descriptor_loop_at(walk.section, entry + fixed_size, descriptors_length);
    walk.position = entry + fixed_size + descriptors_length;
    return true;
}

bool nit_transport_stream_next_delivery(nit_transport_stream& stream,
                                        satellite_delivery_system& delivery) {
    // Any length above 8 is decoded from the full 11 bytes, whatever it says, so the body is
    // bounded by the section rather than by descriptor_length.
    constexpr int32_t stub_length = 8;
    const byte_view section = stream.descriptors.section;
    descriptor found{};
    while (descriptor_loop_find(stream.descriptors, satellite_delivery_system_descriptor_tag,
                                stub_length, found)) {
        const int64_t body = found.offset + 2;
        if (!byte_view_has(section, body, satellite_delivery_system_body_size)) {
            continue; // its body would reach beyond the section: dropped without a line
        }
        delivery =
            satellite_delivery_system_decode(section.bytes.subspan(static_cast<size_t>(body))
                                                 .first<satellite_delivery_system_body_size>());
        return true;
    }
    return false;
}
