// Reassembly of the PSI sections of one PID from transport packet payloads
// (ISO/IEC 13818-1, 2.4.4: pointer_field and section_length).
//
// The record's states, each but idle with its predicate below; fill holds the byte count or a
// marker:
//
//   state      fill  packed_section_start  meaning
//   idle       -1    -1                    waits for a packet of its PID that starts a section
//   gathering  >= 0  -1                    fill bytes of a section counted (may exceed 4096)
//   finished   -2    -1                    a section ended with the packet's payload; the next
//                                          push, whatever its packet, only makes it idle
//   packed     -1    >= 0                  a section ended and another begins behind it in the
//                                          same packet; the next push begins that one if it
//                                          offers the same packet, else only makes it idle
//
// data holds, behind the section reported last, the rest of its packet, as a copy of the whole
// rest would leave it: a section cut short by a later section start reads those bytes.
//
// A push that returns 1 leaves finished, packed, or idle (the section ended where a new one
// begins at the packet's pointer_field, which the next push with the same packet begins).
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <span>

#include "ts/ts_packet.h"
#include "ts/ts_packet_checks.h"

inline constexpr int32_t section_buffer_capacity = 4096;

// One PID's section under assembly; header fields hold -1 when not available.
struct section_buffer {
    std::array<uint8_t, section_buffer_capacity> data; // the section from its table_id byte on
    int32_t fill; // bytes counted into the section, or a state marker (see the table above)
    int32_t table_id;
    int32_t section_syntax_indicator;
    int32_t section_length;
    int32_t table_id_extension;
    int32_t version_number;
    int32_t current_next_indicator;
    int32_t section_number;
    int32_t last_section_number;
    // Where the packed section begins in its packet, and that packet's number.
    int32_t packed_section_start;
    uint64_t packed_section_packet;
    // While packed: a copy of that packet, and where the section last reported begins in it, or
    // -1 when data already holds the packet's rest from there on.
    std::array<uint8_t, ts_packet_size> packed_packet;
    int32_t packed_rest_start;
};

// fill's markers for the idle and finished states.
inline constexpr int32_t section_buffer_idle_fill = -1;
inline constexpr int32_t section_buffer_finished_fill = -2;
inline constexpr int32_t section_buffer_no_packed_section = -1;

// True when a packed section waits in the packet just offered.
constexpr bool section_buffer_is_packed(const section_buffer& buffer) {
    return buffer.packed_section_start >= 0;
}

// True while a section is being gathered.
constexpr bool section_buffer_is_gathering(const section_buffer& buffer) {
    return buffer.fill >= 0;
}

// True when a section ended with the payload of the packet just offered.
constexpr bool section_buffer_is_finished(const section_buffer& buffer) {
    return buffer.fill == section_buffer_finished_fill;
}

// True when the next push changes the record whatever the packet's PID; otherwise a packet of
// another PID leaves it as it is.
constexpr bool section_buffer_wants_any_packet(const section_buffer& buffer) {
    return section_buffer_is_finished(buffer) || section_buffer_is_packed(buffer);
}

// Makes the record idle, with data zero-filled so that a truncated section reads definite bytes.
void section_buffer_init(section_buffer& buffer);

// Offers a packet and its checks to the record of PID pid; returns 1 when a section has been
// completed (call again with the same packet until it returns 0), else 0: the count of sections
// the push completed, which a caller steps through as a "next" while it is 1.
int32_t section_buffer_push_packet(int32_t pid, section_buffer& buffer, const ts_packet& packet,
                                   const ts_packet_checks& checks);

// As section_buffer_push_packet; a packet of another PID is settled here, inline in the callers,
// since nearly every packet of a recording is one.
inline int32_t section_buffer_push(int32_t pid, section_buffer& buffer, const ts_packet& packet,
                                   const ts_packet_checks& checks) {
    if (packet.PID != pid && !section_buffer_wants_any_packet(buffer)) {
        return 0;
    }
    return section_buffer_push_packet(pid, buffer, packet, checks);
}

// Offers the packet to the record and hands each section it completes to take, offering the
// packet again after each, until a push completes none or take returns false; the record then
// stays as that push left it.
inline void section_buffer_take_sections(int32_t pid, section_buffer& buffer,
                                         const ts_packet& packet, const ts_packet_checks& checks,
                                         std::predicate auto take) {
    while (section_buffer_push(pid, buffer, packet, checks) == 1) {
        if (!take()) {
            return;
        }
    }
}

// The completed section as gathered: its first section_length + 3 bytes, at most 4096; empty
// when fewer than 3 bytes arrived.
std::span<const uint8_t> section_buffer_section(const section_buffer& buffer);
