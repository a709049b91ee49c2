#include "psi/section_buffer.h"

#include <algorithm>

#include "ts/byte_view.h"

namespace {

using packet_span = std::span<const uint8_t, ts_packet_size>;

// Index of a packet's last byte.
constexpr int32_t packet_last_index = ts_packet_size - 1;

// Behind a section's last byte, 0xFF means the rest of the packet is stuffing; any other byte is
// the table_id of the next section (ISO/IEC 13818-1, 2.4.4).
constexpr uint8_t stuffing_byte = 0xFF;
constexpr int32_t no_packed_section = -1;

// Bytes of a section header: table_id, then the two bytes that hold section_length; the long
// header (section_syntax_indicator 1) runs on to last_section_number (ISO/IEC 13818-1, 2.4.4.10).
constexpr int32_t short_header_size = 3;
constexpr int32_t long_header_size = 8;

// The run of a packet's bytes that the section gathers from: first index and byte count.
struct payload_range {
    int32_t start;
    int32_t length;
};

// Where a packet's payload lies behind its header and adaptation field (ISO/IEC 13818-1, 2.4.3.2);
// the length is 0 or less when the adaptation field claims the whole packet or more.
constexpr payload_range payload_range_of(int32_t adaptation_field_length) {
    if (adaptation_field_length < 0) {
        return {4, ts_packet_size - 4};
    }
    return {adaptation_field_length + 5, ts_packet_size - 5 - adaptation_field_length};
}

// True while no section is being gathered; a finished record has been made idle before this is
// asked.
constexpr bool is_idle(const section_buffer& buffer) {
    return buffer.fill < 0;
}

// True when the packet can deliver no byte to any section, so that it counts as damaged.
constexpr bool payload_range_is_empty(payload_range payload) {
    return payload.length <= 0;
}

// Drops the section in progress and refuses the packet.
int32_t drop_section(section_buffer& buffer) {
    buffer.fill = section_buffer_idle;
    return 0;
}

// True when one of the rejection tests refuses the packet; the record is left as the test says.
bool section_buffer_refuses(int32_t pid, section_buffer& buffer, const ts_reader& reader) {
    const ts_packet& packet = reader.current_packet;
    const bool starts_section = packet.payload_unit_start_indicator == 1;
    if (packet.PID != pid || !ts_packet_has_payload(packet)) {
        return true;
    }
    if (!starts_section && is_idle(buffer)) {
        return true;
    }
    // A repeat carries a payload already counted (ISO/IEC 13818-1, 2.4.3.3).
    if (reader.duplicate_count != 0) {
        return true;
    }
    if (packet.transport_error_indicator != 0 || packet.transport_scrambling_control != 0) {
        drop_section(buffer);
        return true;
    }
    if (reader.continuity_error != 0) {
        // The gap has cut the section in progress; a section that begins here is whole.
        drop_section(buffer);
        return !starts_section;
    }
    return false;
}

// Copies payload bytes behind the fill count, each byte checked against both the packet's end
// and data's end, so that no length field can move the copy outside either.
void section_buffer_copy(section_buffer& buffer, packet_span bytes, payload_range payload) {
    // fill is read once: every byte stored into data could alias it, and the compiler would
    // otherwise read it again for each byte.
    const int32_t fill = buffer.fill;
    for (int32_t i = 0; i < payload.length; ++i) {
        if (fill + i > section_buffer_capacity - 1 || payload.start + i > packet_last_index) {
            return;
        }
        buffer.data[static_cast<size_t>(fill + i)] = bytes[static_cast<size_t>(payload.start + i)];
    }
}

// Works out the header fields from the bytes counted so far; -1 for a field not yet available.
void section_buffer_read_header(section_buffer& buffer) {
    const int32_t stored = std::min(buffer.fill, section_buffer_capacity);
    const byte_view header{
        std::span<const uint8_t>(buffer.data).first(static_cast<size_t>(stored))};
    buffer.table_id = -1;
    buffer.section_syntax_indicator = -1;
    buffer.section_length = -1;
    if (byte_view_has(header, 0, short_header_size)) {
        buffer.table_id = static_cast<int32_t>(byte_view_u8(header, 0));
        buffer.section_syntax_indicator = static_cast<int32_t>(byte_view_u8(header, 1) >> 7);
        buffer.section_length = static_cast<int32_t>(byte_view_u12(header, 1));
    }
    buffer.table_id_extension = -1;
    buffer.version_number = -1;
    buffer.current_next_indicator = -1;
    buffer.section_number = -1;
    buffer.last_section_number = -1;
    if (buffer.section_syntax_indicator != 1 || !byte_view_has(header, 0, long_header_size)) {
        return;
    }
    buffer.table_id_extension = static_cast<int32_t>(byte_view_u16(header, 3));
    buffer.version_number = static_cast<int32_t>(byte_view_u8(header, 5) >> 1 & 0x1F);
    buffer.current_next_indicator = static_cast<int32_t>(byte_view_u8(header, 5) & 1);
    buffer.section_number = static_cast<int32_t>(byte_view_u8(header, 6));
    buffer.last_section_number = static_cast<int32_t>(byte_view_u8(header, 7));
}

// True when the whole section, section_length + 3 bytes, has been counted.
constexpr bool section_is_counted(const section_buffer& buffer) {
    return buffer.section_length >= 0 && buffer.fill > buffer.section_length + 2;
}

// True when a section begins at index of the packet, behind one that has just ended there.
constexpr bool section_begins_at(packet_span bytes, int32_t index) {
    return index >= 0 && index <= packet_last_index &&
           bytes[static_cast<size_t>(index)] != stuffing_byte;
}

// Counts payload of the reader's packet into the section and reports whether it is complete, by
// its length or, with ended_by_start, because a new section begins behind payload.
int32_t section_buffer_take(section_buffer& buffer, const ts_reader& reader, payload_range payload,
                            bool ended_by_start) {
    const packet_span bytes = ts_packet_bytes(reader.current_packet);
    const int32_t counted_before = buffer.fill;
    section_buffer_copy(buffer, bytes, payload);
    buffer.fill += payload.length;
    section_buffer_read_header(buffer);
    if (!ended_by_start && !section_is_counted(buffer)) {
        return 0;
    }
    // Only a packet with payload_unit_start_indicator 1 may hold the first byte of a section
    // (ISO/IEC 13818-1, 2.4.3.3); in any other, what follows a section's end is not a section.
    if (!ended_by_start && reader.current_packet.payload_unit_start_indicator == 1) {
        const int32_t behind = payload.start + buffer.section_length + 3 - counted_before;
        if (section_begins_at(bytes, behind)) {
            buffer.packed_section_start = behind;
            buffer.packed_section_packet = reader.delivered_packets;
            buffer.fill = section_buffer_idle;
            return 1;
        }
    }
    // Idle leaves the rest of the packet to the caller's next push; finished means it has none.
    const bool packet_used_up = payload.start + payload.length > packet_last_index;
    buffer.fill = packet_used_up ? section_buffer_finished : section_buffer_idle;
    return 1;
}

// Begins the section packed behind the one reported last when the caller offers the same packet
// again; any other packet means the caller dropped it, and only makes the record idle.
int32_t section_buffer_begin_packed(section_buffer& buffer, const ts_reader& reader) {
    const int32_t start = buffer.packed_section_start;
    buffer.packed_section_start = no_packed_section;
    buffer.fill = section_buffer_idle;
    // The packet count, not the packet's address: the reader reuses its buffer.
    if (reader.delivered_packets != buffer.packed_section_packet) {
        return 0;
    }
    buffer.fill = 0;
    return section_buffer_take(buffer, reader, {start, ts_packet_size - start}, false);
}

} // namespace

int32_t section_buffer_init(section_buffer& buffer) {
    buffer.data.fill(0);
    buffer.fill = section_buffer_idle;
    buffer.packed_section_start = no_packed_section;
    buffer.packed_section_packet = 0;
    return 0;
}

int32_t section_buffer_push_packet(int32_t pid, section_buffer& buffer, const ts_reader& reader) {
    // A finished record has taken all its packet offers; whatever comes next only resets it.
    if (buffer.fill == section_buffer_finished) {
        buffer.fill = section_buffer_idle;
        return 0;
    }
    if (buffer.packed_section_start != no_packed_section) {
        return section_buffer_begin_packed(buffer, reader);
    }
    if (section_buffer_refuses(pid, buffer, reader)) {
        return 0;
    }
    const ts_packet& packet = reader.current_packet;
    payload_range payload = payload_range_of(packet.adaptation_field_length);
    if (payload_range_is_empty(payload)) {
        return drop_section(buffer);
    }
    if (packet.payload_unit_start_indicator == 0) {
        return section_buffer_take(buffer, reader, payload, false);
    }
    // pointer_field: the bytes up to the first section that begins here (ISO/IEC 13818-1, 2.4.4.2).
    const int32_t pointer_field = ts_packet_bytes(packet)[static_cast<size_t>(payload.start)];
    payload = {payload.start + 1, payload.length - 1};
    if (pointer_field >= payload.length) {
        // The new section would begin outside the packet: the packet is damaged.
        return drop_section(buffer);
    }
    if (is_idle(buffer)) {
        buffer.fill = 0;
        payload = {payload.start + pointer_field, payload.length - pointer_field};
        return section_buffer_take(buffer, reader, payload, false);
    }
    // The bytes before the new section end the one in progress, whatever its length says; the
    // caller's next push begins the new one.
    return section_buffer_take(buffer, reader, {payload.start, pointer_field}, true);
}

std::span<const uint8_t> section_buffer_section(const section_buffer& buffer) {
    if (buffer.section_length < 0) {
        return {};
    }
    const size_t size =
        std::min<size_t>(static_cast<size_t>(buffer.section_length) + 3, section_buffer_capacity);
    return std::span<const uint8_t>(buffer.data).first(size);
}
