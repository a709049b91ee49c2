// Transport packets from a file, a pipe or standard input in large reads: 188-byte packets,
// 192-byte BDAV units (a time stamp before each packet) and 204-byte units (parity bytes behind
// each), with the duplicate test and the continuity check (ISO/IEC 13818-1, 2.4.3.3) on the PIDs
// the caller chose.
//
// Framing: a run of packet_source_sync_run sync bytes at one stride (188, 192, 204; after a loss
// of sync the size found before first) fixes the packet size; near the end of the input a
// shorter run counts where no garbage came first, so that a lone 0x47 at the end of a file that
// is no transport stream is not taken for a packet. A packet whose first byte is not 0x47 loses
// sync, and the search starts again at the end of the packet before, which passes over garbage
// and a change of packet size. Bytes passed over, and a tail shorter than a packet, count in
// skipped_bytes.
//
// Input: every kind, regular files too, is read by read(2), not mapped: on the machine measured
// (bench/README.md) reads were as fast, and a mapped file that another process cuts short kills
// the reader with SIGBUS where a read just meets an early end. No read goes past the byte limit.
// The time limit is looked at before each read and every packet_source_clock_interval packets,
// so that a slow consumer still ends near it.
//
// Checks: the chosen PIDs' packets get ts_packet_checks_run against the packet delivered just
// before them; every other packet is delivered with both results 0.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "ts/packet_source_error.h"
#include "ts/packet_source_options.h"
#include "ts/ts_packet.h"
#include "ts/ts_packet_checks.h"

// Sync bytes at one stride that establish a packet size.
inline constexpr int32_t packet_source_sync_run = 6;
// The bytes of one read(2), and the read buffer's size, unless the options choose another.
inline constexpr int32_t packet_source_read_size = 1 << 20;
// The least read size: a read must make room for more than a whole sync run at the widest
// stride and the page it begins in.
inline constexpr int32_t packet_source_least_read_size = 8192;
// Packets delivered from the buffer between two looks at the clock under a time limit.
inline constexpr int32_t packet_source_clock_interval = 256;

// Why the input ended, or none while it goes on.
enum class packet_source_end : int32_t {
    none,
    end_of_input, // the end of the file, or the writer closed the pipe
    byte_limit,   // max_bytes were taken
    time_limit,   // the time limit passed
    read_error,   // error tells why
};

// The source's own state: read and written only by packet_source.cpp and the inline steppers
// below; callers ask through the functions of this header.
struct packet_source_internals {
    // The input.
    int fd = -1;
    bool owns_fd = false;
    // The bytes read, from window[0] on, left uninitialised: only those up to end are read.
    std::unique_ptr<uint8_t[]> buffer;
    size_t buffer_size = 0;
    const uint8_t* window = nullptr; // inside buffer, placed so that each read is aligned
    size_t position = 0;             // the next packet's sync byte, or the next byte to search
    size_t end = 0;                  // valid bytes in window
    // The inline path delivers the packets that end at or before it: end, or under a time
    // limit the end of the next packet_source_clock_interval packets, where the clock is read.
    size_t clock_end = 0;
    bool input_complete = false; // no byte comes behind window[end - 1]
    uint32_t read_size = 0;      // bytes of one read
    uint64_t page_size = 4096;   // the system's, which reads are aligned to
    uint64_t input_offset = 0;   // a regular file's offset at the open, else 0

    // Bounds.
    uint64_t max_bytes = 0;
    bool has_deadline = false;
    std::chrono::steady_clock::time_point deadline;

    bool in_sync = false;

    // Checks.
    std::array<uint8_t, 8192> checked_pid{};             // 1 for a chosen PID
    std::array<int8_t, 8192> continuity_table{};         // last continuity_counter, or -1
    const uint8_t* previous_packet = nullptr;            // the checked packet delivered last
    uint64_t previous_number = 0;                        // its packet_number, 0 for none
    std::array<uint8_t, ts_packet_size> previous_copy{}; // holds it once the buffer moves on
    int32_t previous_duplicate_count = 0;
};

struct packet_source {
    // The packet delivered last: valid until the next call of packet_source_next.
    ts_packet packet;
    ts_packet_checks checks{0, 0, 0};

    // Counts.
    uint64_t bytes_read = 0;        // bytes taken from the input
    uint64_t packets_delivered = 0; // packets delivered, the current one included
    uint64_t skipped_bytes = 0;     // bytes passed over while looking for sync

    int32_t packet_size = 0; // 188, 192 or 204 once detected, else 0
    packet_source_end end_reason = packet_source_end::none;
    packet_source_error error;

    packet_source_internals internals;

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

// Releases the buffer and an owned descriptor; the source is then closed.
void packet_source_close(packet_source& source);

// The size of the regular file the source reads, or 0 for any other input.
uint64_t packet_source_file_size(const packet_source& source);

// When the source's time limit passes, or nothing without one.
std::optional<std::chrono::steady_clock::time_point>
packet_source_deadline(const packet_source& source);

// True when a packet of pid, one of the checked PIDs, has been delivered.
bool packet_source_pid_seen(const packet_source& source, int32_t pid);

// The out-of-line part of packet_source_next: reads, finds sync and delivers.
bool packet_source_next_slow(packet_source& source);

// Runs the duplicate test and the continuity check on the packet just parsed at bytes.
void packet_source_check(packet_source& source, const uint8_t* bytes);

// Makes the packet whose sync byte is at the source's position the current one and steps past
// it.
inline void packet_source_deliver(packet_source& source) {
    packet_source_internals& in = source.internals;
    const uint8_t* bytes = in.window + in.position;
    source.packet =
        ts_packet_parse(std::span<const uint8_t, ts_packet_size>(bytes, ts_packet_size));
    ++source.packets_delivered;
    source.checks = ts_packet_checks{0, 0, source.packets_delivered};
    if (in.checked_pid[static_cast<size_t>(source.packet.PID)] != 0) {
        packet_source_check(source, bytes);
    }
    in.position += static_cast<size_t>(source.packet_size);
}

// Delivers the next packet into source.packet and source.checks and returns true; false when
// the input has ended, end_reason saying why (read_error: error tells the system's reason).
inline bool packet_source_next(packet_source& source) {
    // In sync with the whole stride in reach: the common case, settled here.
    const packet_source_internals& in = source.internals;
    if (in.in_sync && in.position + static_cast<size_t>(source.packet_size) <= in.clock_end &&
        in.window[in.position] == ts_sync_byte) {
        packet_source_deliver(source);
        return true;
    }
    return packet_source_next_slow(source);
}

// As packet_source_next, but delivers only packets of the checked PIDs: those of other PIDs
// before it are counted in packets_delivered and passed over by their sync byte and PID alone.
// The checks and packet_number are those that packet_source_next would give.
inline bool packet_source_next_checked(packet_source& source) {
    packet_source_internals& in = source.internals;
    for (;;) {
        if (in.in_sync) {
            const uint8_t* const window = in.window;
            const size_t stride = static_cast<size_t>(source.packet_size);
            const size_t clock_end = in.clock_end;
            size_t position = in.position;
            uint64_t passed = 0;
            while (position + stride <= clock_end && window[position] == ts_sync_byte) {
                const size_t pid =
                    (static_cast<size_t>(window[position + 1] & 0x1F) << 8) | window[position + 2];
                if (in.checked_pid[pid] != 0) {
                    break;
                }
                position += stride;
                ++passed;
            }
            in.position = position;
            source.packets_delivered += passed;
        }
        if (!packet_source_next(source)) {
            return false;
        }
        if (in.checked_pid[static_cast<size_t>(source.packet.PID)] != 0) {
            return true;
        }
    }
}
