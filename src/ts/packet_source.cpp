#include "ts/packet_source.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The alignment of the address each read(2) writes to, a cache line.
constexpr size_t read_alignment = 64;
// Bytes from a sync byte that a full run at the widest stride needs.
constexpr size_t sync_run_span = static_cast<size_t>((packet_source_sync_run - 1) * 204 + 188);
// The arrival time stamp before each packet of a 192-byte BDAV unit.
constexpr size_t bdav_time_stamp_size = 192 - ts_packet_size;

// Records err as the source's failure and ends its input.
void fail(packet_source& source, int err) {
    packet_source_internals& in = source.internals;
    source.error.error_number = err;
    source.error.message = std::strerror(err);
    source.end_reason = packet_source_end::read_error;
    in.input_complete = true;
}

// Ends the input for reason, unless an earlier reason stands.
void complete(packet_source& source, packet_source_end reason) {
    packet_source_internals& in = source.internals;
    in.input_complete = true;
    if (source.end_reason == packet_source_end::none) {
        source.end_reason = reason;
    }
}

// Saves the packet delivered last before the window that holds it moves.
void keep_previous_packet(packet_source& source) {
    packet_source_internals& in = source.internals;
    const uint8_t* previous = in.previous_packet;
    if (previous == nullptr || previous == in.previous_copy.data()) {
        return;
    }
    std::memcpy(in.previous_copy.data(), previous, ts_packet_size);
    in.previous_packet = in.previous_copy.data();
}

// True when the deadline has passed; ends the input then.
bool deadline_passed(packet_source& source) {
    packet_source_internals& in = source.internals;
    if (in.has_deadline && std::chrono::steady_clock::now() >= in.deadline) {
        complete(source, packet_source_end::time_limit);
        return true;
    }
    return false;
}

// Waits until fd has bytes or the deadline passes; false when the input ended meanwhile.
bool wait_for_input(packet_source& source) {
    packet_source_internals& in = source.internals;
    for (;;) {
        if (deadline_passed(source)) {
            return false;
        }
        int timeout = -1;
        if (in.has_deadline) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                in.deadline - std::chrono::steady_clock::now());
            timeout = static_cast<int>(std::clamp<int64_t>(left.count(), 1, 1 << 30));
        }
        pollfd entry{in.fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, timeout);
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            fail(source, errno);
            return false;
        }
    }
}

// Moves the bytes from keep on to the front of the buffer and makes one read behind them, of at
// most the bytes max_bytes leaves.
void refill_buffer(packet_source& source, size_t keep) {
    packet_source_internals& in = source.internals;
    const size_t kept = in.end - keep;
    // The kept bytes are placed to end on a cache line, so that the read behind them writes to
    // an aligned address: the kernel's copy, most of a full scan's time, is a few per cent
    // dearer to a destination that is not.
    const uintptr_t front = reinterpret_cast<uintptr_t>(in.buffer.get()) + kept;
    uint8_t* const window =
        in.buffer.get() + (read_alignment - front % read_alignment) % read_alignment;
    std::memmove(window, in.window + keep, kept);
    in.window = window;
    in.position -= keep;
    in.end = kept;
    // Each read ends read_size bytes past the start of the page that holds the first byte kept:
    // reads stay aligned to pages, and the bytes taken before the consumer stops depend only on
    // where it stops, not on the sizes of earlier reads.
    const uint64_t taken = in.input_offset + source.bytes_read;
    const uint64_t read_end = (taken - kept) / in.page_size * in.page_size + in.read_size;
    size_t wanted = static_cast<size_t>(read_end - taken);
    if (in.max_bytes != 0) {
        const uint64_t left = in.max_bytes - source.bytes_read;
        if (left == 0) {
            complete(source, packet_source_end::byte_limit);
            return;
        }
        wanted = static_cast<size_t>(std::min<uint64_t>(wanted, left));
    }
    if (in.has_deadline && !wait_for_input(source)) {
        return;
    }
    for (;;) {
        const ssize_t got = ::read(in.fd, window + kept, wanted);
        if (got > 0) {
            in.end += static_cast<size_t>(got);
            source.bytes_read += static_cast<uint64_t>(got);
            return;
        }
        if (got == 0) {
            complete(source, packet_source_end::end_of_input);
            return;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN && wait_for_input(source)) {
            continue;
        }
        if (source.end_reason == packet_source_end::none) {
            fail(source, errno);
        }
        return;
    }
}

// Sets the source up to read(2) into a buffer of size bytes.
void use_buffer(packet_source& source, uint32_t size) {
    packet_source_internals& in = source.internals;
    const uint32_t chosen = size == 0 ? static_cast<uint32_t>(packet_source_read_size) : size;
    in.page_size = static_cast<uint64_t>(std::max(::sysconf(_SC_PAGESIZE), 1L));
    // A read must reach past the page that holds the kept bytes, whatever the page size.
    in.read_size = std::max({chosen, static_cast<uint32_t>(packet_source_least_read_size),
                             static_cast<uint32_t>(2 * in.page_size)});
    // Room for a read of read_size behind the kept bytes, which lie in one page, and for the
    // shift that aligns the read.
    in.buffer_size = static_cast<size_t>(in.read_size + in.page_size) + read_alignment;
    in.buffer = std::make_unique_for_overwrite<uint8_t[]>(in.buffer_size);
    in.window = in.buffer.get();
    in.position = 0;
    in.end = 0;
    in.clock_end = 0;
}

// Lets the packets from the source's position on be delivered up to the next look at the clock;
// false when the time limit has passed, and the bytes buffered are then dropped.
bool pass_clock(packet_source& source) {
    packet_source_internals& in = source.internals;
    if (!in.has_deadline) {
        in.clock_end = in.end;
        return true;
    }
    if (deadline_passed(source)) {
        in.end = in.position;
        in.clock_end = in.end;
        return false;
    }
    const size_t stride = static_cast<size_t>(source.packet_size);
    in.clock_end = std::min(in.end, in.position + stride * packet_source_clock_interval);
    return true;
}

// The bytes between the end of a packet and the next packet's sync byte: the arrival time stamp
// of a 192-byte unit, the parity bytes of a 204-byte one.
size_t stride_gap(const packet_source& source) {
    return source.packet_size > ts_packet_size
               ? static_cast<size_t>(source.packet_size - ts_packet_size)
               : 0;
}

// Brings more bytes behind the source's position into the buffer, or completes the input. In sync
// it keeps the bytes from the end of the last packet on, where the search starts when the next sync
// byte is not in place.
void refill(packet_source& source) {
    packet_source_internals& in = source.internals;
    keep_previous_packet(source);
    const size_t gap = in.in_sync ? std::min(in.position, stride_gap(source)) : 0;
    refill_buffer(source, in.position - gap);
    // The next packet goes by the slow path, which sets the inline path's bound anew.
    in.clock_end = 0;
}

// True when a run of sync bytes at stride starts at bytes[0], of packet_source_sync_run sync
// bytes or, when short runs count, of as many as whole packets fit into count bytes.
bool sync_run_at(const uint8_t* bytes, size_t count, size_t stride, bool short_run) {
    for (int32_t k = 0; k < packet_source_sync_run; ++k) {
        const size_t at = static_cast<size_t>(k) * stride;
        if (at + ts_packet_size > count) {
            return short_run && k > 0;
        }
        if (bytes[at] != ts_sync_byte) {
            return false;
        }
    }
    return true;
}

// Looks for a sync run from the source's position on; true when one is found, and the source is in
// sync at its first packet; false when the window needs more bytes first, or the input ended.
bool find_sync(packet_source& source) {
    packet_source_internals& in = source.internals;
    for (;;) {
        const uint8_t* first = in.window + in.position;
        const size_t left = in.end - in.position;
        const void* sync = std::memchr(first, ts_sync_byte, left);
        const size_t skip =
            sync == nullptr ? left : static_cast<size_t>(static_cast<const uint8_t*>(sync) - first);
        in.position += skip;
        source.skipped_bytes += skip;
        const size_t count = in.end - in.position;
        // A run may need bytes still to come; the buffer holds whole runs of the widest
        // stride.
        if (count < ts_packet_size || (count < sync_run_span && !in.input_complete)) {
            return false;
        }
        // The size found before is tried first: near the end of the input a short run can fit
        // more than one stride, and the stream more likely goes on as it was.
        const std::array<int32_t, 4> sizes = {source.packet_size, 188, 192, 204};
        // A short run near the end is a stream's own only where no garbage came first: at the
        // input's start (behind a time stamp at most) or once a full run has fixed the framing.
        // Anywhere else a lone 0x47 in the last bytes of a file that is no transport stream
        // (an MP4) would be taken for a packet.
        const bool short_run =
            source.packet_size != 0 || source.skipped_bytes <= bdav_time_stamp_size;
        for (const int32_t size : sizes) {
            if (size != 0 &&
                sync_run_at(in.window + in.position, count, static_cast<size_t>(size), short_run)) {
                source.packet_size = size;
                in.in_sync = true;
                return true;
            }
        }
        in.position += 1;
        source.skipped_bytes += 1;
    }
}

// Sets up a source over fd that has been checked to be open.
bool start(packet_source& source, int fd, bool owns_fd, const std::string& name,
           const packet_source_options& options) {
    packet_source_internals& in = source.internals;
    in.fd = fd;
    in.owns_fd = owns_fd;
    source.error = packet_source_error{name, 0, ""};
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        fail(source, errno);
        return false;
    }
    if (S_ISDIR(status.st_mode)) {
        fail(source, EISDIR);
        return false;
    }
    in.max_bytes = options.max_bytes;
    in.has_deadline = options.time_limit.count() > 0;
    in.deadline = std::chrono::steady_clock::now() + options.time_limit;
    in.continuity_table.fill(-1);
    for (const int32_t pid : options.checked_pids) {
        if (pid >= 0 && pid < static_cast<int32_t>(in.checked_pid.size())) {
            in.checked_pid[static_cast<size_t>(pid)] = 1;
        }
    }
    in.previous_packet = in.previous_copy.data();
    if (S_ISREG(status.st_mode)) {
        in.input_offset = static_cast<uint64_t>(std::max<off_t>(::lseek(fd, 0, SEEK_CUR), 0));
        // Advice only: a file system that cannot take it reads the file all the same.
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    use_buffer(source, options.read_size);
    return true;
}

} // namespace

packet_source::~packet_source() {
    packet_source_close(*this);
}

bool packet_source_open(packet_source& source, const std::string& path,
                        const packet_source_options& options) {
    if (path == "-") {
        return start(source, STDIN_FILENO, false, path, options);
    }
    // Opening a FIFO waits for its writer; with a time limit it must not, and a read then
    // waits in poll(2) instead, bounded by the limit.
    const int flags = options.time_limit.count() > 0 ? O_NONBLOCK : 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0) {
        source.error = packet_source_error{path, 0, ""};
        fail(source, errno);
        return false;
    }
    return start(source, fd, true, path, options);
}

bool packet_source_attach(packet_source& source, int fd, const std::string& name,
                          const packet_source_options& options) {
    return start(source, fd, false, name, options);
}

void packet_source_close(packet_source& source) {
    packet_source_internals& in = source.internals;
    if (in.owns_fd && in.fd >= 0) {
        ::close(in.fd);
    }
    in.fd = -1;
    in.owns_fd = false;
    in.window = nullptr;
    in.position = 0;
    in.end = 0;
    in.clock_end = 0;
    in.buffer.reset();
    in.buffer_size = 0;
    in.input_complete = true;
}

bool packet_source_next_slow(packet_source& source) {
    packet_source_internals& in = source.internals;
    for (;;) {
        if (in.in_sync && in.position + ts_packet_size <= in.end) {
            if (in.window[in.position] != ts_sync_byte) {
                // Lost: a packet of another size, or garbage, may begin right behind the last.
                in.position -= std::min(in.position, stride_gap(source));
                in.in_sync = false;
                continue;
            }
            // The rest of the stride is only needed to go on; at the end of the input the
            // packet's own bytes are enough.
            if (in.position + static_cast<size_t>(source.packet_size) <= in.end ||
                in.input_complete) {
                if (in.position + static_cast<size_t>(source.packet_size) > in.clock_end &&
                    !pass_clock(source)) {
                    continue;
                }
                packet_source_deliver(source);
                return true;
            }
        } else if (!in.in_sync && in.window != nullptr && find_sync(source)) {
            continue;
        }
        if (in.input_complete) {
            if (in.position < in.end) {
                source.skipped_bytes += in.end - in.position;
                in.position = in.end;
            }
            return false;
        }
        refill(source);
    }
}

void packet_source_check(packet_source& source, const uint8_t* bytes) {
    packet_source_internals& in = source.internals;
    const ts_packet& packet = source.packet;
    // Only a packet of the same PID can be equal, so the packet before matters only when it was
    // checked as well, and only checked packets are kept.
    const bool follows = in.previous_number + 1 == source.packets_delivered;
    int8_t& last = in.continuity_table[static_cast<size_t>(packet.PID)];
    source.checks =
        ts_packet_checks_run(packet, follows ? in.previous_packet : nullptr,
                             in.previous_duplicate_count, last, source.packets_delivered);
    last = static_cast<int8_t>(packet.continuity_counter);
    in.previous_duplicate_count = source.checks.duplicate_count;
    in.previous_packet = bytes;
    in.previous_number = source.packets_delivered;
}

uint64_t packet_source_file_size(const packet_source& source) {
    struct stat status {};
    if (::fstat(source.internals.fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size < 0) {
        return 0;
    }
    return static_cast<uint64_t>(status.st_size);
}

std::optional<std::chrono::steady_clock::time_point>
packet_source_deadline(const packet_source& source) {
    if (!source.internals.has_deadline) {
        return std::nullopt;
    }
    return source.internals.deadline;
}

bool packet_source_pid_seen(const packet_source& source, int32_t pid) {
    // The continuity check keeps -1 for a checked PID until its first packet, so the answer
    // costs nothing per packet.
    const auto at = static_cast<size_t>(pid);
    return pid >= 0 && at < source.internals.checked_pid.size() &&
           source.internals.checked_pid[at] != 0 && source.internals.continuity_table[at] >= 0;
}
