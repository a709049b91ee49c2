#include "psi/section_buffer.h"

#include <algorithm>

#include "ts/byte_view.h"

namespace {

using packet_span = std::span<const uint8_t, ts_packet_size>;

// packed_rest_start when data already holds the rest of the packed section's packet.
constexpr int32_t no_packed_rest = -1;

// Index of a packet's last byte.
constexpr int32_t packet_last_index = ts_packet_size - 1;

// Behind a section's last byte, 0xFF means the rest of the packet is stuffing; any other byte is
// the table_id of the next section (ISO/IEC 13818-1, 2.4.4).
constexpr uint8_t stuffing_byte = 0xFF;

// Bytes of the long section header (section_syntax_indicator 1), from table_id to
// last_section_number (ISO/IEC 13818-1, 2.4.4.10).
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

// What the rejection tests make of a packet offered to the record.
enum class packet_verdict {
    pass_over,    // nothing for this record: it stays as it is
    drop_section, // the packet is damaged or follows a gap: the section in progress is lost
    restart,      // a gap lies before a section start: drop the section in progress, take this one
    take,         // its payload belongs to the record's section
};

// Judges the packet by its header and checks, in the order of the rejection tests; changes
// nothing.
packet_verdict section_buffer_judge(int32_t pid, const section_buffer& buffer,
                                    const ts_packet& packet, const ts_packet_checks& checks) {
    if (packet.PID != pid) {
        return packet_verdict::pass_over;
    }
    if (!ts_packet_has_payload(packet)) {
        // A packet without payload keeps its PID's counter; one that breaks it follows a loss,
        // and the next packet's counter would hide the gap in the section in progress.
        return checks.continuity_error != 0 ? packet_verdict::drop_section
                                            : packet_verdict::pass_over;
    }
    const bool starts_section = packet.payload_unit_start_indicator == 1;
    if (!starts_section && !section_buffer_is_gathering(buffer)) {
        return packet_verdict::pass_over;
    }
    // A repeat carries a payload already counted (ISO/IEC 13818-1, 2.4.3.3).
    if (checks.duplicate_count != 0) {
        return packet_verdict::pass_over;
    }
    if (packet.transport_error_indicator != 0 || packet.transport_scrambling_control != 0) {
        return packet_verdict::drop_section;
    }
    if (checks.continuity_error != 0) {
        // The gap has cut the section in progress; a section that begins here is whole.
        return starts_section ? packet_verdict::restart : packet_verdict::drop_section;
    }
    return packet_verdict::take;
}

// True when the packet can deliver no byte to any section, so that it counts as damaged.
constexpr bool payload_range_is_empty(payload_range payload) {
    return payload.length <= 0;
}

// Drops the section in progress; returns 0, the result of a push that completes nothing.
int32_t drop_section(section_buffer& buffer) {
    buffer.fill = section_buffer_idle_fill;
    return 0;
}

// Copies the payload bytes to data from index at on, as many as fit both the packet and data:
// no length field can move the copy outside either.
void copy_payload(section_buffer& buffer, int32_t at, packet_span bytes, payload_range payload) {
    if (at < 0 || at >= section_buffer_capacity || payload.start < 0 ||
        payload.start >= ts_packet_size) {
        return;
    }
    const int32_t count =
        std::min({payload.length, section_buffer_capacity - at, ts_packet_size - payload.start});
    if (count <= 0) {
        return;
    }
    const std::span<const uint8_t> from = std::span<const uint8_t>(bytes).subspan(
        static_cast<size_t>(payload.start), static_cast<size_t>(count));
    std::copy(from.begin(), from.end(), buffer.data.begin() + at);
}

// Works out the header fields from the bytes counted so far; -1 for a field not yet available.
void section_buffer_read_header(section_buffer& buffer) {
    const int32_t stored = std::min(buffer.fill, section_buffer_capacity);
    const byte_view header{
        std::span<const uint8_t>(buffer.data).first(static_cast<size_t>(stored))};
    // Each group of fields is set only when all its bytes have been counted.
    byte_cursor fields = byte_cursor_at(header, 0);
    const uint32_t table_id = byte_cursor_bits(fields, 8);
    const uint32_t section_syntax_indicator = byte_cursor_bits(fields, 1);
    byte_cursor_bits(fields, 3); // '0' and reserved
    const uint32_t section_length = byte_cursor_bits(fields, 12);
    const bool short_header = !fields.error;
    buffer.table_id = short_header ? static_cast<int32_t>(table_id) : -1;
    buffer.section_syntax_indicator =
        short_header ? static_cast<int32_t>(section_syntax_indicator) : -1;
    buffer.section_length = short_header ? static_cast<int32_t>(section_length) : -1;
    const uint32_t table_id_extension = byte_cursor_bits(fields, 16);
    byte_cursor_bits(fields, 2); // reserved
    const uint32_t version_number = byte_cursor_bits(fields, 5);
    const uint32_t current_next_indicator = byte_cursor_bits(fields, 1);
    const uint32_t section_number = byte_cursor_bits(fields, 8);
    const uint32_t last_section_number = byte_cursor_bits(fields, 8);
    const bool long_header = !fields.error && section_syntax_indicator == 1;
    buffer.table_id_extension = long_header ? static_cast<int32_t>(table_id_extension) : -1;
    buffer.version_number = long_header ? static_cast<int32_t>(version_number) : -1;
    buffer.current_next_indicator = long_header ? static_cast<int32_t>(current_next_indicator) : -1;
    buffer.section_number = long_header ? static_cast<int32_t>(section_number) : -1;
    buffer.last_section_number = long_header ? static_cast<int32_t>(last_section_number) : -1;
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

// Counts payload of the packet into the section and reports whether it is complete, by its
// length or, with ended_by_start, because a new section begins behind payload.
int32_t section_buffer_take(section_buffer& buffer, const ts_packet& packet,
                            const ts_packet_checks& checks, payload_range payload,
                            bool ended_by_start) {
    const packet_span bytes = ts_packet_bytes(packet);
    const int32_t counted_before = buffer.fill;
    copy_payload(buffer, counted_before, bytes, payload);
    buffer.fill += payload.length;
    section_buffer_read_header(buffer);
    if (!ended_by_start && !section_is_counted(buffer)) {
        return 0;
    }
    // Only a packet with payload_unit_start_indicator 1 may hold the first byte of a section
    // (ISO/IEC 13818-1, 2.4.3.3); in any other, what follows a section's end is not a section.
    if (!ended_by_start && packet.payload_unit_start_indicator == 1) {
        const int32_t behind = payload.start + buffer.section_length + 3 - counted_before;
        if (section_begins_at(bytes, behind)) {
            buffer.packed_section_start = behind;
            buffer.packed_section_packet = checks.packet_number;
            buffer.fill = section_buffer_idle_fill;
            return 1;
        }
    }
    // Idle leaves the rest of the packet to the caller's next push; finished means it has none.
    const bool packet_used_up = payload.start + payload.length > packet_last_index;
    buffer.fill = packet_used_up ? section_buffer_finished_fill : section_buffer_idle_fill;
    return 1;
}

// The size of the section whose first byte is at start of the packet, section_length + 3, when
// another section follows it inside the packet; 0 when it is the packet's last.
int32_t size_before_packed_section(packet_span bytes, int32_t start) {
    if (start + 2 > packet_last_index) {
        return 0;
    }
    const byte_view header{std::span<const uint8_t>(bytes).subspan(static_cast<size_t>(start))};
    byte_cursor fields = byte_cursor_at(header, 1);
    byte_cursor_bits(fields, 4); // section_syntax_indicator, '0' and reserved
    const int32_t size = static_cast<int32_t>(byte_cursor_bits(fields, 12)) + 3;
    return section_begins_at(bytes, start + size) ? size : 0;
}

// Begins the packed section when the caller offers the same packet again; any other packet
// means the caller dropped it, and only makes the record idle.
int32_t section_buffer_begin_packed(section_buffer& buffer, const ts_packet& packet,
                                    const ts_packet_checks& checks) {
    const int32_t start = buffer.packed_section_start;
    buffer.packed_section_start = section_buffer_no_packed_section;
    buffer.fill = section_buffer_idle_fill;
    // The packet's number, not its address: a source reuses its buffer.
    if (checks.packet_number != buffer.packed_section_packet) {
        // The caller left the packet's further sections: data takes the rest of the packet
        // behind the section reported last, which the shortened copy below left out.
        const int32_t from = buffer.packed_rest_start;
        buffer.packed_rest_start = no_packed_rest;
        if (from != no_packed_rest) {
            copy_payload(buffer, 0, buffer.packed_packet, {from, ts_packet_size - from});
        }
        return 0;
    }
    const packet_span bytes = ts_packet_bytes(packet);
    const payload_range rest{start, ts_packet_size - start};
    const int32_t size = size_before_packed_section(bytes, start);
    if (size == 0) {
        buffer.packed_rest_start = no_packed_rest;
        buffer.fill = 0;
        return section_buffer_take(buffer, packet, checks, rest, false);
    }
    // One copy of the packet for all its packed sections, should the caller leave them.
    if (buffer.packed_rest_start == no_packed_rest) {
        std::copy(bytes.begin(), bytes.end(), buffer.packed_packet.begin());
    }
    buffer.packed_rest_start = start;
    // Another section follows: copy only this one, and the stretch of data that no later
    // section of the packet writes. data then ends as a copy of the whole rest for every
    // packed section would leave it (each copy reaching further than the next one's), which
    // a section cut short by a later section start reads; the copies stay linear in the packet.
    // The header is read from the first eight bytes, even of a section shorter than that.
    copy_payload(buffer, 0, bytes,
                 {start, std::min(std::max(size, long_header_size), rest.length)});
    copy_payload(buffer, rest.length - size, bytes, {ts_packet_size - size, size});
    buffer.fill = rest.length;
    section_buffer_read_header(buffer);
    buffer.packed_section_start = start + size;
    buffer.packed_section_packet = checks.packet_number;
    buffer.fill = section_buffer_idle_fill;
    return 1;
}

} // namespace

void section_buffer_init(section_buffer& buffer) {
    buffer.data.fill(0);
    buffer.fill = section_buffer_idle_fill;
    buffer.packed_section_start = section_buffer_no_packed_section;
    buffer.packed_section_packet = 0;
    buffer.packed_packet.fill(0);
    buffer.packed_rest_start = no_packed_rest;
}

int32_t section_buffer_push_packet(int32_t pid, section_buffer& buffer, const ts_packet& packet,
                                   const ts_packet_checks& checks) {
    // A finished record has taken all its packet offers; whatever comes next only resets it.
    if (section_buffer_is_finished(buffer)) {
        buffer.fill = section_buffer_idle_fill;
        return 0;
    }
    if (section_buffer_is_packed(buffer)) {
        return section_buffer_begin_packed(buffer, packet, checks);
    }
    switch (section_buffer_judge(pid, buffer, packet, checks)) {
    case packet_verdict::pass_over:
        return 0;
    case packet_verdict::drop_section:
        return drop_section(buffer);
    case packet_verdict::restart:
        buffer.fill = section_buffer_idle_fill;
        break;
    case packet_verdict::take:
        break;
    }
    payload_range payload = payload_range_of(packet.adaptation_field_length);
    if (payload_range_is_empty(payload)) {
        return drop_section(buffer);
    }
    if (packet.payload_unit_start_indicator == 0) {
        return section_buffer_take(buffer, packet, checks, payload, false);
    }
    // pointer_field: the bytes up to the first section that begins here (ISO/IEC 13818-1, 2.4.4.2).
    const int32_t pointer_field = ts_packet_bytes(packet)[static_cast<size_t>(payload.start)];
    payload = {payload.start + 1, payload.length - 1};
    if (pointer_field >= payload.length) {
        // The new section would begin outside the packet: the packet is damaged.
        return drop_section(buffer);
    }
    if (!section_buffer_is_gathering(buffer)) {
        buffer.fill = 0;
        payload = {payload.start + pointer_field, payload.length - pointer_field};
        return section_buffer_take(buffer, packet, checks, payload, false);
    }
    // The bytes before the new section end the one in progress, whatever its length says; the
    // caller's next push begins the new one.
    return section_buffer_take(buffer, packet, checks, {payload.start, pointer_field}, true);
}

std::span<const uint8_t> section_buffer_section(const section_buffer& buffer) {
    if (buffer.section_length < 0) {
        return {};
    }
    const size_t size =
        std::min<size_t>(static_cast<size_t>(buffer.section_length) + 3, section_buffer_capacity);
    return std::span<const uint8_t>(buffer.data).first(size);
}
