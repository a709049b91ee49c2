// What a packet source found out about one delivered packet beside its header: the
// integrity results that the section assembler needs (ISO/IEC 13818-1, 2.4.3.3), and the one
// duplicate test and continuity check that both readers run.
#pragma once

#include <cstdint>
#include <cstring>

#include "ts/ts_packet.h"

struct ts_packet_checks {
    int32_t duplicate_count;  // 1 when the packet repeats the one before it, else 0
    int32_t continuity_error; // 1 when its continuity_counter breaks its PID's sequence, else 0
    // Packets delivered so far, this one included: tells apart two packets that a source
    // delivers at the same buffer address.
    uint64_t packet_number;
};

// The checks of packet, given the packet delivered directly before it when that one was of a
// checked PID (else null) and that packet's duplicate_count, and the last continuity_counter of
// the packet's PID (-1 while none has been seen); the caller then keeps
// packet.continuity_counter as the PID's last one.
inline ts_packet_checks ts_packet_checks_run(const ts_packet& packet, const uint8_t* previous,
                                             int32_t previous_duplicate_count, int32_t last_counter,
                                             uint64_t packet_number) {
    // Bytes 6 to 11 hold the program_clock_reference when PCR_flag is set: a repeat may carry
    // another one, so they are left out of the comparison then.
    constexpr size_t pcr_offset = 6;
    constexpr size_t pcr_end = 12;
    const uint8_t* bytes = packet.packet_bytes;
    bool same = false;
    // Packets in a row nearly always differ in their first four bytes (PID, continuity_counter),
    // which settles the test without a call into the library.
    if (previous != nullptr && std::memcmp(bytes, previous, 4) == 0) {
        same = packet.PCR_flag == 1 && packet.adaptation_field_length > 6
                   ? std::memcmp(bytes + 4, previous + 4, pcr_offset - 4) == 0 &&
                         std::memcmp(bytes + pcr_end, previous + pcr_end,
                                     ts_packet_size - pcr_end) == 0
                   : std::memcmp(bytes + 4, previous + 4, ts_packet_size - 4) == 0;
    }
    // ISO/IEC 13818-1 allows one repeat of a payload-carrying packet: a run of repeats counts
    // 0, 1, 0, 1.
    int32_t duplicate_count = same ? previous_duplicate_count + 1 : 0;
    if (duplicate_count > 1 || !ts_packet_has_payload(packet) || packet.PID == ts_null_pid) {
        duplicate_count = 0;
    }
    int32_t continuity_error = 0;
    if (packet.PID != ts_null_pid && last_counter != -1 && packet.discontinuity_indicator != 1) {
        // A packet without payload, and the permitted repeat, keep the counter where it was.
        const bool advances = ts_packet_has_payload(packet) && duplicate_count == 0;
        const int32_t expected = advances ? (last_counter + 1) & 0x0F : last_counter;
        continuity_error = packet.continuity_counter != expected ? 1 : 0;
    }
    return ts_packet_checks{duplicate_count, continuity_error, packet_number};
}
