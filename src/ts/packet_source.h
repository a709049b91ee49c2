// Transport packets from a file, a pipe or standard input in large reads:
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
// Input. Every kind of input, regular files too, is read by read(2) into one buffer of
// options.read_size bytes (packet_source_read_size by default), regular files with
// posix_fadvise(SEQUENTIAL) read-ahead advice. Regular files are not mapped: on the machine
// measured (bench/README.md) 1 MiB reads were faster than 1 MiB mapping windows, and a read
// meets a file that another process cuts short, or an I/O error under it, as an early end of
// the file or an error (read_error, error saying why), where an access to a mapped page past
// the new end kills the process with SIGBUS; a mapping that outlived that would need a
// process-wide signal handler, so there is no choice between the two at run time. A file that
// shrinks while it is read is read to its new end, and one that grows is read on while it
// grows. Each read ends read_size bytes past the start of the page that holds the bytes kept
// from the read before (see refill_buffer). With a time limit, a FIFO is opened without waiting
// for its writer and a read waits in poll(2) no longer than the time left.
//
// Bounds. The byte limit bounds every read, so that no byte past it is taken. The time limit is
// looked at before each read and at least every packet_source_clock_interval packets delivered
// from the buffer, so that a slow consumer of the packets still ends near the limit; once it
// has passed, the bytes still buffered are not delivered.
//
// Checks. On the chosen PIDs a packet's duplicate_count is 1 when it repeats the packet
// delivered just before it byte for byte (the six PCR bytes aside when it carries a PCR in an
// adaptation field longer than 6), carries a payload, is not a null packet and that packet was
// not counted a duplicate itself; its continuity_error is 1 when its continuity_counter is not
// the PID's last one plus 1 (a payload-carrying packet that is not a duplicate) or the last one
// (others), unless it is the PID's first packet or has discontinuity_indicator 1. Every other
// packet is delivered by packet_source_next with both at 0, at the cost of its header's parse,
// and passed over by packet_source_next_checked for the cost of its sync byte and PID.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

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

struct packet_source {
    // The input.
    int fd = -1;
    bool owns_fd = false;
    // The bytes read, from window[0] on; left uninitialised, since only the bytes up to end,
    // all of them read, are looked at.
    std::unique_ptr<uint8_t[]> buffer;
    size_t buffer_size = 0;
    const uint8_t* window = nullptr; // buffer.get(): position and end index it
    size_t position = 0;             // the next packet's sync byte, or the next byte to search
    size_t end = 0;                  // valid bytes in window
    // The inline path delivers the packets that end at or before it: end, or under a time
    // limit the end of the next packet_source_clock_interval packets, where the clock is read.
    size_t clock_end = 0;
    bool input_complete = false; // no byte comes behind window[end - 1]
    uint32_t read_size = 0;      // bytes of one read
    uint64_t page_size = 4096;   // the system's, which reads are aligned to
    uint64_t input_offset = 0;   // a regular file's offset at the open, else 0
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
    const uint8_t* previous_packet = nullptr;            // the checked packet delivered last
    uint64_t previous_number = 0;                        // its packet_number, 0 for none
    std::array<uint8_t, ts_packet_size> previous_copy{}; // holds it once the buffer moves on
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

// Releases the buffer and an owned descriptor; the source is then closed.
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
    source.position += static_cast<size_t>(source.packet_size);
}

// Delivers the next packet into source.packet and source.checks and returns 1; returns 0 when
// the input has ended (end_reason says why) and -1 after a read error (error says why).
inline int32_t packet_source_next(packet_source& source) {
    // In sync with the whole stride in reach: the common case, settled here.
    if (source.in_sync &&
        source.position + static_cast<size_t>(source.packet_size) <= source.clock_end &&
        source.window[source.position] == ts_sync_byte) {
        packet_source_deliver(source);
        return 1;
    }
    return packet_source_next_slow(source);
}

// As packet_source_next, but delivers only packets of the checked PIDs: the packets of other
// PIDs before the next one are counted in packets_delivered, and passed over by their sync
// byte and PID alone, without a parse. The checks and packet_number are those that
// packet_source_next would give.
inline int32_t packet_source_next_checked(packet_source& source) {
    for (;;) {
        if (source.in_sync) {
            const uint8_t* const window = source.window;
            const size_t stride = static_cast<size_t>(source.packet_size);
            const size_t clock_end = source.clock_end;
            size_t position = source.position;
            uint64_t passed = 0;
            while (position + stride <= clock_end && window[position] == ts_sync_byte) {
                const size_t pid =
                    (static_cast<size_t>(window[position + 1] & 0x1F) << 8) | window[position + 2];
                if (source.checked_pid[pid] != 0) {
                    break;
                }
                position += stride;
                ++passed;
            }
            source.position = position;
            source.packets_delivered += passed;
        }
        const int32_t got = packet_source_next(source);
        if (got != 1 || source.checked_pid[static_cast<size_t>(source.packet.PID)] != 0) {
            return got;
        }
    }
}
