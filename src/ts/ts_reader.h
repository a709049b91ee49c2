// Buffered reading of 188-byte transport packets with resynchronisation, duplicate test and
// continuity check (ISO/IEC 13818-1, 2.4.3.3).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>

#include "ts/ts_packet.h"
#include "ts/ts_packet_checks.h"

inline constexpr int32_t ts_reader_buffer_size = 2048;
inline constexpr int32_t ts_pid_count = 8192;
// The continuity_table entry of a PID whose packets get no duplicate test or continuity check.
inline constexpr int32_t ts_reader_unchecked_pid = -2;
// previous_position when the packet delivered last is of a PID that the reader does not check.
inline constexpr int32_t ts_reader_previous_unchecked = -2;

struct ts_reader {
    std::array<uint8_t, ts_reader_buffer_size> input_buffer;
    int32_t buffered_bytes;  // valid bytes from packet_position on, the current packet included
    int32_t packet_position; // index of the current packet's sync byte
    ts_packet current_packet;
    std::array<uint8_t, ts_packet_size> previous_packet;
    // Index in input_buffer of the packet delivered last while it still lies there, else -1:
    // previous_packet is then filled only when a refill is about to move it. The packet is
    // forgotten (ts_reader_previous_unchecked) when it is of a PID that is not checked.
    int32_t previous_position;
    int32_t duplicate_count;
    // Per PID: the last continuity_counter, -1 while none has been seen, or
    // ts_reader_unchecked_pid.
    std::array<int32_t, ts_pid_count> continuity_table;
    // Per PID: 1 when its packets get the checks. A quarter of continuity_table's size, so that
    // the loop that passes over the other PIDs' packets keeps its entries in the first-level
    // cache beside the block reads' copies.
    std::array<uint8_t, ts_pid_count> checked_pid;
    int32_t continuity_error;
    // Number of packets delivered so far: tells two packets apart that share a buffer address.
    uint64_t delivered_packets;
};

// Prepares a reader before its first read: nothing buffered, no PID seen, no previous packet,
// every PID checked.
void ts_reader_init(ts_reader& reader);

// Before the first read, restricts the duplicate test and the continuity check to the packets of
// pids; a packet of another PID is delivered with both results 0. On pids the results stay those
// of a reader that checks every PID, packet for packet: a packet can only repeat the one before
// it when both are of the same PID, and a PID's counter follows only its own packets. A packet of
// another PID then has only packet_bytes and PID parsed, its other fields at -1: the callers
// that restrict the checks read only the packets of their PIDs, and nearly every packet is of
// another one. False, with nothing restricted, when a PID lies outside 0 to 0x1FFF.
bool ts_reader_check_only(ts_reader& reader, std::span<const int32_t> pids);

// Delivers the next packet of file into reader.current_packet and returns the buffered byte
// count, the current packet's included: satsi's scan loop is defined on that count. As a
// stepper it reads as the others do: 188 or more delivered a packet (true), below 188 the input
// has ended and none was delivered (false).
int32_t ts_reader_next(ts_reader& reader, FILE* file);

// As ts_reader_next, but delivers only packets of checked PIDs (see ts_reader_check_only): the
// packets of other PIDs before the next one are counted in delivered_packets and passed over by
// their sync byte and PID. The checks and packet numbers are those that ts_reader_next gives.
int32_t ts_reader_next_checked(ts_reader& reader, FILE* file);

// The integrity results of the packet delivered last, as the section assembler takes them.
inline ts_packet_checks ts_reader_checks(const ts_reader& reader) {
    return ts_packet_checks{reader.duplicate_count, reader.continuity_error,
                            reader.delivered_packets};
}
