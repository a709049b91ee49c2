// Transport packets from a file, a pipe or standard input in large reads or a read-only mapping:
// 188-byte packets, 192-byte BDAV units (a 4-byte arrival time stamp before each packet) and
// 204-byte units (16 parity bytes behind each packet), with the duplicate test and the
// continuity check (ISO/IEC 13818-1, 2.4.3.3) on the PIDs the caller chose.
//
// Framing. The source looks for a run of packet_source_sync_run sync bytes (0x47) at one stride,
// trying the strides 188, 192 and 204 in that order at each 0x47 it meets (after a loss of sync,
// the size found before first); the first run found fixes packet_size and the position of the
// next packet. Near the end of the input a run needs only as many sync bytes as whole packets
// fit from the first on (one, when only one fits), where no garbage came before it: at the
// input's start (behind a time stamp) or once the framing was found. Once in sync a packet is
// taken when its first byte is 0x47; when it is not, the source has lost sync and looks for a
// new run, which is how garbage, a damaged stretch and a change of packet size mid-file are passed
// over. The search starts at the end of the last packet, so that the first packet of another size
// is not lost. A packet is delivered when its 188 bytes are all there; a shorter tail is not. The
// bytes passed over while looking for sync, and such a tail, are counted in skipped_bytes.
//
// Input. Regular files are read through read-only mappings of packet_source_map_size bytes at a
// time, from the descriptor's offset to the file's size at the open; a file cut short by another
// process while it is mapped ends the process with SIGBUS, which callers that must outlive that
// avoid with allow_mapping false. Pipes, FIFOs and terminals are read by read(2) of up to
// packet_source_read_size bytes. The byte limit and the time limit are checked before each read
// or mapping; with a time limit, a FIFO is opened without waiting for its writer and a read
// waits in poll(2) no longer than the time left.
//
// Checks. On the chosen PIDs a packet's duplicate_count is 1 when it repeats the packet
// delivered just before it byte for byte (the six PCR bytes aside when it carries a PCR in an
// adaptation field longer than 6), carries a payload, is not a null packet and that packet was
// not counted a duplicate itself; its continuity_error is 1 when its continuity_counter is not
// the PID's last one plus 1 (a payload-carrying packet that is not a duplicate) or the last one
// (others), unless it is the PID's first packet or has discontinuity_indicator 1. Every other
// packet is delivered with both at 0, at the cost of its header's parse.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ts/packet_source_error.h"
#include "ts/packet_source_options.h"
#include "ts/ts_packet.h"
#include "ts/ts_packet_checks.h"

// Sync bytes at one stride that establish a packet size.
inline constexpr int32_t packet_source_sync_run = 6;
// The bytes of one read(2), and the read buffer's size.
inline constexpr int32_t packet_source_read_size = 1 << 20;
// The bytes of one window of a mapping.
inline constexpr int64_t packet_source_map_size = int64_t{1} << 20;

// Why the input ended, or none while it goes on.
enum class packet_source_end : int32_t {
    none,
    end_of_input, // the end of the file, or the writer closed the pipe
    byte_limit,   // max_bytes were taken
    time_limit,   // the time limit passed
    read_error,   // error tells why
};

struct packet_source {
    // The input.
    int fd = -1;
    bool owns_fd = false;
    bool mapped = false;             // window is a mapping of the file, else buffer
    std::vector<uint8_t> buffer;     // read(2) mode: the bytes read, from window[0] on
    const uint8_t* window = nullptr; // the bytes in reach, position and end index them
    size_t position = 0;             // the next packet's sync byte, or the next byte to search
    size_t end = 0;                  // valid bytes in window
    uint64_t window_offset = 0;      // mapping: file offset of window[0]
    size_t window_length = 0;        // mapping: its length
    uint64_t input_limit = 0;        // mapping: file offset at which the input ends
    bool input_complete = false;     // no byte comes behind window[end - 1]
    packet_source_end end_reason = packet_source_end::none;
    packet_source_error error;

    // Bounds.
    uint64_t max_bytes = 0;
    bool has_deadline = false;
    std::chrono::steady_clock::time_point deadline;

    // Framing.
    int32_t packet_size = 0; // 188, 192 or 204 once detected, else 0
    bool in_sync = false;

    // Checks.
    std::array<uint8_t, 8192> checked_pid{};             // 1 for a chosen PID
    std::array<int8_t, 8192> continuity_table{};         // last continuity_counter, or -1
    const uint8_t* previous_packet = nullptr;            // the packet delivered last
    std::array<uint8_t, ts_packet_size> previous_copy{}; // holds it once the window moves on
    int32_t previous_duplicate_count = 0;

    // The packet delivered last: valid until the next call of packet_source_next.
    ts_packet packet;
    ts_packet_checks checks{0, 0, 0};

    // Counts.
    uint64_t bytes_read = 0;        // bytes taken from the input
    uint64_t packets_delivered = 0; // packets delivered, the current one included
    uint64_t skipped_bytes = 0;     // bytes passed over while looking for sync

    packet_source() = default;
    packet_source(const packet_source&) = delete;
    packet_source& operator=(const packet_source&) = delete;
    ~packet_source();
};

// Opens path ("-" for standard input) with options; false, with source.error naming path and
// the system's reason, when it cannot be opened or is a directory.
bool packet_source_open(packet_source& source, const std::string& path,
                        const packet_source_options& options);

// The same over fd, which stays the caller's to close; name stands for it in errors.
bool packet_source_attach(packet_source& source, int fd, const std::string& name,
                          const packet_source_options& options);

// Releases the mapping, the buffer and an owned descriptor; the source is then closed.
void packet_source_close(packet_source& source);

// The out-of-line part of packet_source_next: reads, finds sync and delivers.
int32_t packet_source_next_slow(packet_source& source);

// Runs the duplicate test and the continuity check on the packet just parsed at bytes.
void packet_source_check(packet_source& source, const uint8_t* bytes);

// Makes the packet whose sync byte is at source.position the current one and steps past it.
inline void packet_source_deliver(packet_source& source) {
    const uint8_t* bytes = source.window + source.position;
    source.packet =
        ts_packet_parse(std::span<const uint8_t, ts_packet_size>(bytes, ts_packet_size));
    ++source.packets_delivered;
    source.checks = ts_packet_checks{0, 0, source.packets_delivered};
    if (source.checked_pid[static_cast<size_t>(source.packet.PID)] != 0) {
        packet_source_check(source, bytes);
    }
    source.previous_packet = bytes;
    source.position += static_cast<size_t>(source.packet_size);
}

// Delivers the next packet into source.packet and source.checks and returns 1; returns 0 when
// the input has ended (end_reason says why) and -1 after a read error (error says why).
inline int32_t packet_source_next(packet_source& source) {
    // In sync with the whole stride in reach: the common case, settled here.
    if (source.in_sync && source.position + static_cast<size_t>(source.packet_size) <= source.end &&
        source.window[source.position] == ts_sync_byte) {
        packet_source_deliver(source);
        return 1;
    }
    return packet_source_next_slow(source);
}
