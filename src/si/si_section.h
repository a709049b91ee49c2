// What the NIT and SDT readers ask of every section before they walk it.
#pragma once

#include <cstdint>

#include "psi/section_buffer.h"
#include "ts/broadcast_constants.h"
#include "ts/byte_view.h"

// With a section_length of 12 or less an SDT has no byte of service loop before its CRC_32, and a
// NIT no room for its two loop lengths and its CRC_32: there is nothing to read.
inline constexpr int32_t si_section_min_length = nit_min_section_length;
static_assert(si_section_min_length == sdt_min_section_length + 1);

// True for a completed section that is long enough, currently applicable and the first section
// of its table; version_number is not looked at, so a new version is read like the old one.
inline bool si_section_current_first(const section_buffer& buffer) {
    return buffer.section_length >= si_section_min_length && buffer.current_next_indicator == 1 &&
           buffer.section_number == 0;
}

// Offset of table_id_extension in the long section header: the NIT's network_id, the SDT's
// transport_stream_id.
inline constexpr int64_t si_section_table_id_extension_offset = 3;

// Offset of the first field behind the long section header (ISO/IEC 13818-1, 2.4.4.10): the
// NIT's network_descriptors_length, the SDT's original_network_id.
inline constexpr int64_t si_section_body_offset = 8;

// The long header's table_id_extension and a cursor at the section's first body field.
struct si_section_body_view {
    uint32_t table_id_extension;
    byte_cursor cursor; // its error is set when the section ends before the body
};

// The body of section, table_id_extension read from the long header on the way.
inline si_section_body_view si_section_body(byte_view section) {
    byte_cursor header = byte_cursor_at(section, si_section_table_id_extension_offset);
    const uint32_t table_id_extension = byte_cursor_u16(header);
    byte_cursor_skip(header, si_section_body_offset - header.position);
    return {table_id_extension, header};
}

// The section as gathered, for the walks: no read may go beyond it.
inline byte_view si_section_view(const section_buffer& buffer) {
    return byte_view{section_buffer_section(buffer)};
}
