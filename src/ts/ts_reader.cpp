#include "ts/ts_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// True when a whole packet is buffered and a sync byte begins it.
bool packet_in_sync(const ts_reader& reader) {
    return reader.buffered_bytes >= ts_packet_size &&
           reader.input_buffer[static_cast<size_t>(reader.packet_position)] == ts_sync_byte;
}

// Drops the packet delivered last, so that the search starts directly behind it.
void release_current_packet(ts_reader& reader) {
    if (reader.buffered_bytes < ts_packet_size) {
        return;
    }
    reader.packet_position += ts_packet_size;
    reader.buffered_bytes -= ts_packet_size;
}

// Drops buffered bytes up to the next sync byte, or all of them when none is buffered.
void skip_to_sync_byte(ts_reader& reader) {
    const uint8_t* first = reader.input_buffer.data() + reader.packet_position;
    // In sync, the tail of a block begins with the next packet's sync byte.
    if (reader.buffered_bytes > 0 && first[0] == ts_sync_byte) {
        return;
    }
    const void* sync = std::memchr(first, ts_sync_byte, static_cast<size_t>(reader.buffered_bytes));
    const int32_t skipped = sync == nullptr
                                ? reader.buffered_bytes
                                : static_cast<int32_t>(static_cast<const uint8_t*>(sync) - first);
    reader.packet_position += skipped;
    reader.buffered_bytes -= skipped;
}

// Moves the buffered tail to the front of the buffer and appends one block read behind it.
void refill(ts_reader& reader, FILE* file) {
    if (reader.previous_position >= 0) {
        std::memcpy(reader.previous_packet.data(),
                    reader.input_buffer.data() + reader.previous_position, ts_packet_size);
        reader.previous_position = -1;
    }
    std::memmove(reader.input_buffer.data(), reader.input_buffer.data() + reader.packet_position,
                 static_cast<size_t>(reader.buffered_bytes));
    reader.packet_position = 0;
    size_t wanted = static_cast<size_t>(ts_reader_buffer_size - reader.buffered_bytes);
    for (;;) {
        errno = 0; // an error flag left from before must not pass for a fresh interruption
        const size_t got =
            std::fread(reader.input_buffer.data() + reader.buffered_bytes, 1, wanted, file);
        reader.buffered_bytes += static_cast<int32_t>(got);
        wanted -= got;
        // A read interrupted by a signal loses nothing in stdio (its buffer was empty), so the
        // stream is cleared and read on; any other error stays for the caller to report.
        if (wanted == 0 || std::ferror(file) == 0 || errno != EINTR) {
            return;
        }
        std::clearerr(file);
    }
}

// Finds the next sync byte with a whole packet behind it; false when the input has ended. Kept
// out of line: packets in sync skip it, and their path then needs no saved registers.
[[gnu::noinline]] bool find_packet(ts_reader& reader, FILE* file) {
    for (;;) {
        if (packet_in_sync(reader)) {
            return true;
        }
        skip_to_sync_byte(reader);
        if (reader.buffered_bytes >= ts_packet_size) {
            continue;
        }
        refill(reader, file);
        if (reader.buffered_bytes < ts_packet_size) {
            return false;
        }
    }
}

// Runs the duplicate test and the continuity check on the current packet, of a checked PID.
void run_checks(ts_reader& reader) {
    const ts_packet& packet = reader.current_packet;
    // The packet before is forgotten when it is of another PID, so this one repeats nothing.
    const uint8_t* previous = reader.previous_position == ts_reader_previous_unchecked ? nullptr
                              : reader.previous_position >= 0
                                  ? reader.input_buffer.data() + reader.previous_position
                                  : reader.previous_packet.data();
    int32_t& last = reader.continuity_table[static_cast<size_t>(packet.PID)];
    const ts_packet_checks checks = ts_packet_checks_run(packet, previous, reader.duplicate_count,
                                                         last, reader.delivered_packets + 1);
    reader.duplicate_count = checks.duplicate_count;
    reader.continuity_error = checks.continuity_error;
    last = packet.continuity_counter;
    reader.previous_position = reader.packet_position;
}

// True when the packets of pid get the duplicate test and the continuity check.
bool checks_pid(const ts_reader& reader, int32_t pid) {
    return reader.checked_pid[static_cast<size_t>(pid)] != 0;
}

// Gives a packet of a PID that is not checked the results of no repeat and no break, and
// forgets it as the previous packet: no packet of a checked PID can repeat it.
void skip_checks(ts_reader& reader) {
    reader.duplicate_count = 0;
    reader.continuity_error = 0;
    reader.previous_position = ts_reader_previous_unchecked;
}

} // namespace

void ts_reader_init(ts_reader& reader) {
    reader.buffered_bytes = 0;
    reader.packet_position = 0;
    reader.current_packet = ts_packet{};
    reader.duplicate_count = 0;
    reader.previous_packet.fill(0);
    reader.previous_position = -1;
    reader.continuity_table.fill(-1);
    reader.checked_pid.fill(1);
    reader.delivered_packets = 0;
}

bool ts_reader_check_only(ts_reader& reader, std::span<const int32_t> pids) {
    const auto outside = [](int32_t pid) { return pid < 0 || pid >= ts_pid_count; };
    if (std::any_of(pids.begin(), pids.end(), outside)) {
        return false;
    }
    reader.continuity_table.fill(ts_reader_unchecked_pid);
    reader.checked_pid.fill(0);
    for (int32_t pid : pids) {
        reader.continuity_table[static_cast<size_t>(pid)] = -1;
        reader.checked_pid[static_cast<size_t>(pid)] = 1;
    }
    return true;
}

namespace {

// Delivers the packet at or after packet_position, the one before released already.
int32_t take_packet(ts_reader& reader, FILE* file) {
    if (!packet_in_sync(reader) && !find_packet(reader, file)) {
        return reader.buffered_bytes;
    }
    // Only the checked PIDs' packets are parsed whole (see ts_reader_check_only).
    const auto bytes = std::span(reader.input_buffer)
                           .subspan(static_cast<size_t>(reader.packet_position))
                           .first<ts_packet_size>();
    const int32_t pid = ((bytes[1] << 8) | bytes[2]) & 0x1FFF;
    if (checks_pid(reader, pid)) {
        reader.current_packet = ts_packet_parse(bytes);
        run_checks(reader);
    } else {
        // The fields other than the PID are -1 already unless the packet before was parsed
        // whole, which its continuity_counter tells.
        if (reader.current_packet.continuity_counter != -1) {
            reader.current_packet = ts_packet{};
        }
        reader.current_packet.packet_bytes = bytes.data();
        reader.current_packet.PID = pid;
        skip_checks(reader);
    }
    ++reader.delivered_packets;
    return reader.buffered_bytes;
}

} // namespace

int32_t ts_reader_next(ts_reader& reader, FILE* file) {
    release_current_packet(reader);
    return take_packet(reader, file);
}

int32_t ts_reader_next_checked(ts_reader& reader, FILE* file) {
    release_current_packet(reader);
    for (;;) {
        // The packets in sync of PIDs that are not checked, whole in the buffer, by their PID.
        uint64_t passed = 0;
        while (packet_in_sync(reader)) {
            const uint8_t* bytes =
                reader.input_buffer.data() + static_cast<size_t>(reader.packet_position);
            if (checks_pid(reader, ((bytes[1] << 8) | bytes[2]) & 0x1FFF)) {
                break;
            }
            reader.packet_position += ts_packet_size;
            reader.buffered_bytes -= ts_packet_size;
            ++passed;
        }
        if (passed != 0) {
            reader.delivered_packets += passed;
            skip_checks(reader);
        }
        const int32_t got = take_packet(reader, file);
        if (got < ts_packet_size || checks_pid(reader, reader.current_packet.PID)) {
            return got;
        }
        release_current_packet(reader);
    }
}
