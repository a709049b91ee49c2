// The parsed view of one 188-byte transport packet (ISO/IEC 13818-1, 2.4.3.2).
#pragma once

#include <cstdint>
#include <span>

#include "ts/broadcast_constants.h"

inline constexpr int32_t ts_packet_size = 188;
inline constexpr uint8_t ts_sync_byte = 0x47;

// Header fields carry the standard's names; values a packet lacks hold -1.
struct ts_packet {
    const uint8_t* packet_bytes = nullptr; // the sync byte, inside the reader's input buffer
    int32_t transport_error_indicator = -1;
    int32_t payload_unit_start_indicator = -1;
    int32_t PID = -1;
    int32_t transport_scrambling_control = -1;
    int32_t adaptation_field_control = -1;
    int32_t continuity_counter = -1;
    int32_t adaptation_field_length = -1;
    int32_t discontinuity_indicator = -1;
    int32_t PCR_flag = -1;
};

// The packet's 188 bytes, sync byte first.
inline std::span<const uint8_t, ts_packet_size> ts_packet_bytes(const ts_packet& packet) {
    return std::span<const uint8_t, ts_packet_size>(packet.packet_bytes, ts_packet_size);
}

// The view of the 188 bytes at bytes, sync byte first: the header and the first two bytes of
// the adaptation field (ISO/IEC 13818-1, 2.4.3.2 and 2.4.3.4). adaptation_field_length is taken
// as read; the users bound it against the packet.
inline ts_packet ts_packet_parse(std::span<const uint8_t, ts_packet_size> bytes) {
    ts_packet packet;
    packet.packet_bytes = bytes.data();
    packet.transport_error_indicator = bytes[1] >> 7;
    packet.payload_unit_start_indicator = (bytes[1] >> 6) & 1;
    packet.PID = ((bytes[1] << 8) | bytes[2]) & 0x1FFF;
    packet.transport_scrambling_control = bytes[3] >> 6;
    packet.adaptation_field_control = (bytes[3] >> 4) & 3;
    packet.continuity_counter = bytes[3] & 0x0F;
    if ((packet.adaptation_field_control & 2) != 0) {
        packet.adaptation_field_length = bytes[4];
    }
    if (packet.adaptation_field_length > 0) {
        packet.discontinuity_indicator = bytes[5] >> 7;
        packet.PCR_flag = (bytes[5] >> 4) & 1;
    }
    return packet;
}

// True when adaptation_field_control announces a payload.
constexpr bool ts_packet_has_payload(const ts_packet& packet) {
    return (packet.adaptation_field_control & 1) != 0;
}
