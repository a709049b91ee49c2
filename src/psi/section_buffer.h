// Reassembly of the PSI sections of one PID from transport packet payloads
// (ISO/IEC 13818-1, 2.4.4: pointer_field and section_length).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "ts/ts_reader.h"

inline constexpr int32_t section_buffer_capacity = 4096;

// fill states besides a byte count of 0 or more.
inline constexpr int32_t section_buffer_idle = -1;
inline constexpr int32_t section_buffer_finished = -2;

// One PID's section under assembly; header fields hold -1 when not available.
struct section_buffer {
    std::array<uint8_t, section_buffer_capacity> data; // the section from its table_id byte on
    int32_t fill; // bytes counted into the section (may exceed 4096), or idle / finished
    int32_t table_id;
    int32_t section_syntax_indicator;
    int32_t section_length;
    int32_t table_id_extension;
    int32_t version_number;
    int32_t current_next_indicator;
    int32_t section_number;
    int32_t last_section_number;
    // Where a section packed behind the one just reported begins in its packet, or -1: the
    // caller's next push begins it when it offers that packet (delivered_packets) again.
    int32_t packed_section_start;
    uint64_t packed_section_packet;
};

// Makes the record idle, with data zero-filled so that a truncated section reads definite bytes;
// returns 0.
int32_t section_buffer_init(section_buffer& buffer);

// Offers the reader's current packet to the record of PID pid; returns 1 when a section has been
// completed (call again with the same packet until it returns 0), else 0.
int32_t section_buffer_push_packet(int32_t pid, section_buffer& buffer, const ts_reader& reader);

// Nearly every packet of a recording is of another PID; that case is settled here, inline in
// the stages, unless the record is finished or holds a packed section to begin, which any
// packet changes.
inline int32_t section_buffer_push(int32_t pid, section_buffer& buffer, const ts_reader& reader) {
    if (reader.current_packet.PID != pid && buffer.fill != section_buffer_finished &&
        buffer.packed_section_start < 0) {
        return 0;
    }
    return section_buffer_push_packet(pid, buffer, reader);
}

// The completed section as gathered: its first section_length + 3 bytes, at most 4096; empty
// when fewer than 3 bytes arrived.
std::span<const uint8_t> section_buffer_section(const section_buffer& buffer);
