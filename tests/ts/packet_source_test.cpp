#include "ts/packet_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

#include "broadcast_pids.h"
#include "psi/section_buffer.h"
#include "run_satsi.h"
#include "stream_builder.h"
#include "ts/ts_reader.h"

namespace sb = stream_builder;

namespace {

// What a source or a reader said about one delivered packet.
struct delivered {
    sb::packet bytes;
    int32_t duplicate_count;
    int32_t continuity_error;
    bool operator==(const delivered&) const = default;
};

std::ostream& operator<<(std::ostream& out, const delivered& d) {
    return out << "{PID " << (((d.bytes[1] << 8) | d.bytes[2]) & 0x1FFF) << ", cc "
               << (d.bytes[3] & 15) << ", dup " << d.duplicate_count << ", cc error "
               << d.continuity_error << "}";
}

// The checked PIDs of the channel catalogue.
packet_source_options catalogue_options() {
    packet_source_options options;
    options.checked_pids = {network_information_pid, service_description_pid};
    return options;
}

// Every packet the source delivers until it ends, and how it ended.
struct scan {
    std::vector<delivered> packets;
    std::vector<uint64_t> packet_numbers;
    packet_source_end end_reason = packet_source_end::none;
    int32_t packet_size = 0;
    uint64_t bytes_read = 0;
    uint64_t skipped_bytes = 0;
    uint64_t packets_delivered = 0;
};

// Scans source to its end by packet_source_next, or by packet_source_next_checked when
// checked_only.
scan scan_source(packet_source& source, bool checked_only = false) {
    scan out;
    uint64_t number = source.packets_delivered;
    while (checked_only ? packet_source_next_checked(source) : packet_source_next(source)) {
        EXPECT_EQ(source.packet.packet_bytes[0], ts_sync_byte);
        EXPECT_EQ(source.checks.packet_number, source.packets_delivered);
        if (!checked_only) {
            EXPECT_EQ(source.checks.packet_number, ++number);
        }
        delivered d{};
        std::memcpy(d.bytes.data(), source.packet.packet_bytes, d.bytes.size());
        d.duplicate_count = source.checks.duplicate_count;
        d.continuity_error = source.checks.continuity_error;
        out.packets.push_back(d);
        out.packet_numbers.push_back(source.checks.packet_number);
    }
    out.end_reason = source.end_reason;
    out.packet_size = source.packet_size;
    out.bytes_read = source.bytes_read;
    out.skipped_bytes = source.skipped_bytes;
    out.packets_delivered = source.packets_delivered;
    return out;
}

// Scans the file at path through a source opened with options.
scan scan_file(const std::string& path, const packet_source_options& options,
               bool checked_only = false) {
    packet_source source;
    EXPECT_TRUE(packet_source_open(source, path, options)) << source.error.message;
    return scan_source(source, checked_only);
}

// The packets of all that are of a PID in pids, with their numbers.
scan only_pids(const scan& all, const std::vector<int32_t>& pids) {
    scan out = all;
    out.packets.clear();
    out.packet_numbers.clear();
    for (size_t i = 0; i < all.packets.size(); ++i) {
        const sb::packet& bytes = all.packets[i].bytes;
        const int32_t pid = ((bytes[1] << 8) | bytes[2]) & 0x1FFF;
        if (std::find(pids.begin(), pids.end(), pid) != pids.end()) {
            out.packets.push_back(all.packets[i]);
            out.packet_numbers.push_back(all.packet_numbers[i]);
        }
    }
    return out;
}

// Scans bytes from a file, once in reads of the default size and once in the least one, which
// puts a buffer's end at many more places; both must agree.
scan scan_bytes(std::span<const uint8_t> bytes,
                packet_source_options options = catalogue_options()) {
    const std::string path = sb::temp_file(bytes);
    options.read_size = 0;
    const scan large = scan_file(path, options);
    options.read_size = packet_source_least_read_size;
    const scan small = scan_file(path, options);
    EXPECT_EQ(large.packets, small.packets);
    EXPECT_EQ(large.end_reason, small.end_reason);
    EXPECT_EQ(large.packet_size, small.packet_size);
    EXPECT_EQ(large.bytes_read, small.bytes_read);
    // Delivering only the checked PIDs' packets gives those packets with the same checks and
    // numbers, and the same counts.
    const scan expected = only_pids(large, options.checked_pids);
    for (const uint32_t read_size : {0u, static_cast<uint32_t>(packet_source_least_read_size)}) {
        options.read_size = read_size;
        const scan checked = scan_file(path, options, true);
        EXPECT_EQ(checked.packets, expected.packets) << "checked PIDs only, reads of " << read_size;
        EXPECT_EQ(checked.packet_numbers, expected.packet_numbers);
        EXPECT_EQ(checked.end_reason, large.end_reason);
        EXPECT_EQ(checked.bytes_read, large.bytes_read);
        EXPECT_EQ(checked.skipped_bytes, large.skipped_bytes);
        EXPECT_EQ(checked.packets_delivered, large.packets_delivered);
    }
    return large;
}

// What satsi's reader delivers from bytes, its checks kept only for the PIDs in pids.
std::vector<delivered> reader_packets(const sb::bytes& bytes, std::span<const int> pids) {
    const std::string path = sb::temp_file(bytes, "reader.ts");
    FILE* file = std::fopen(path.c_str(), "rb");
    ts_reader reader;
    ts_reader_init(reader);
    std::vector<delivered> out;
    while (ts_reader_next(reader, file) >= ts_packet_size) {
        delivered d{};
        std::memcpy(d.bytes.data(), reader.current_packet.packet_bytes, d.bytes.size());
        if (std::find(pids.begin(), pids.end(), reader.current_packet.PID) != pids.end()) {
            d.duplicate_count = reader.duplicate_count;
            d.continuity_error = reader.continuity_error;
        }
        out.push_back(d);
    }
    std::fclose(file);
    return out;
}

// The packets of a 188-byte stream framed as size-byte units: a 4-byte arrival time stamp
// before each packet for 192, 16 parity bytes behind it for 204. Both are filled with bytes
// that include 0x47, as real time stamps and parity do, unless noise_syncs is false.
sb::bytes frame(const sb::bytes& stream, int size, uint32_t seed = 1, bool noise_syncs = true) {
    std::mt19937 random(seed);
    sb::bytes out;
    for (size_t at = 0; at + 188 <= stream.size(); at += 188) {
        auto noise = [&](int count) {
            for (int i = 0; i < count; ++i) {
                const uint8_t byte = static_cast<uint8_t>(random());
                out.push_back(random() % 4 == 0 && noise_syncs ? ts_sync_byte
                              : byte == ts_sync_byte           ? uint8_t{0}
                                                               : byte);
            }
        };
        if (size == 192) {
            noise(4);
        }
        out.insert(out.end(), stream.begin() + static_cast<std::ptrdiff_t>(at),
                   stream.begin() + static_cast<std::ptrdiff_t>(at + 188));
        if (size == 204) {
            noise(16);
        }
    }
    return out;
}

// A stream of count packets that mixes the checked PIDs with others.
sb::bytes mixed_stream(int count) {
    sb::stream s;
    const int pids[] = {network_information_pid, video_pid, service_description_pid, audio_pid,
                        ts_null_pid};
    for (int i = 0; i < count; ++i) {
        const int pid = pids[i % 5];
        const int cc = s.continuity[static_cast<size_t>(pid)]++ & 15;
        s.add(sb::build_packet({.pid = pid,
                                .continuity_counter = cc,
                                .pcr = {},
                                .payload = {static_cast<uint8_t>(i)}}));
    }
    return s.data;
}

std::vector<delivered> unframed(const sb::bytes& stream) {
    std::vector<delivered> out;
    for (size_t at = 0; at + 188 <= stream.size(); at += 188) {
        delivered d{};
        std::memcpy(d.bytes.data(), stream.data() + at, 188);
        out.push_back(d);
    }
    return out;
}

} // namespace

TEST(packet_source, detects_each_packet_size_behind_garbage_and_before_a_truncated_tail) {
    const sb::bytes stream = mixed_stream(40);
    for (const int size : {188, 192, 204}) {
        for (const bool damaged : {false, true}) {
            sb::bytes bytes;
            if (damaged) {
                // Garbage with sync bytes in it, then a truncated last unit.
                bytes = {0x47, 0x00, 0x12, 0x47, 0x47, 0x99};
                bytes.resize(150, 0x47);
            }
            const sb::bytes framed = frame(stream, size);
            bytes.insert(bytes.end(), framed.begin(), framed.end());
            if (damaged) {
                bytes.insert(bytes.end(), framed.begin(), framed.begin() + 100);
            }
            const scan out = scan_bytes(bytes);
            EXPECT_EQ(out.packet_size, size) << size;
            EXPECT_EQ(out.packets, unframed(stream)) << size << " damaged " << damaged;
            EXPECT_EQ(out.end_reason, packet_source_end::end_of_input);
            EXPECT_EQ(out.bytes_read, bytes.size());
        }
    }
}

namespace {

// A stream of count packets on the checked PIDs and others, with the damage the checks look
// for drawn at random: repeats (with and without another PCR, directly behind the copy and
// behind another packet), counter jumps, packets without payload, discontinuity flags, null
// packets.
sb::bytes damaged_stream(uint32_t seed, int count) {
    std::mt19937 random(seed);
    const int pids[] = {network_information_pid, service_description_pid, network_information_pid,
                        video_pid, ts_null_pid};
    std::array<int, 8192> cc{};
    sb::stream s;
    std::vector<sb::packet> sent;
    for (int i = 0; i < count; ++i) {
        const uint32_t event = random() % 12;
        if (event < 2 && !sent.empty()) {
            s.add(sent.back()); // a repeat directly behind its copy
            continue;
        }
        if (event == 2 && sent.size() >= 2) {
            s.add(sent[sent.size() - 2]); // a repeat behind another packet
            continue;
        }
        sb::packet_fields f;
        f.pid = pids[random() % 5];
        int& counter = cc[static_cast<size_t>(f.pid)];
        f.payload = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)};
        if (event == 3) {
            counter += 1 + static_cast<int>(random() % 3); // packets lost
        }
        if (event == 4) {
            f.adaptation_field_control = 2; // no payload, counter kept or (wrongly) advanced
            f.payload.clear();
            counter += static_cast<int>(random() % 2);
        } else if (event == 5) {
            f.adaptation_field_control = 3;
            f.discontinuity_indicator = true;
            counter = static_cast<int>(random() % 16);
        } else if (event == 6) {
            f.adaptation_field_control = 3;
            f.pcr = random();
        }
        f.continuity_counter = counter & 15;
        if (f.adaptation_field_control != 2) {
            ++counter;
        }
        sent.push_back(sb::build_packet(f));
        s.add(sent.back());
        if (event == 6 && random() % 2 == 0) {
            f.pcr = *f.pcr + 100; // the same packet with another PCR
            s.add(sb::build_packet(f));
        }
    }
    return s.data;
}

} // namespace

TEST(packet_source, checks_agree_with_satsis_reader_on_the_checked_pids) {
    const int checked[] = {network_information_pid, service_description_pid};
    const int all[] = {network_information_pid, service_description_pid, video_pid, ts_null_pid};
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        const sb::bytes bytes = damaged_stream(seed, 400);
        const std::vector<delivered> expected = reader_packets(bytes, checked);
        for (const int size : {188, 192, 204}) {
            EXPECT_EQ(scan_bytes(frame(bytes, size, seed)).packets, expected)
                << "seed " << seed << ", " << size << "-byte packets";
        }
        // Every PID checked, the null PID included.
        packet_source_options options;
        options.checked_pids = {network_information_pid, service_description_pid, video_pid,
                                ts_null_pid};
        EXPECT_EQ(scan_bytes(bytes, options).packets, reader_packets(bytes, all))
            << "seed " << seed;
        // The damage is there: the reader counts duplicates and errors on the checked PIDs.
        int duplicates = 0;
        int errors = 0;
        for (const delivered& d : expected) {
            duplicates += d.duplicate_count;
            errors += d.continuity_error;
        }
        EXPECT_GT(duplicates, 0);
        EXPECT_GT(errors, 0);
    }
}

TEST(packet_source, a_change_of_packet_size_mid_file_loses_no_packet) {
    // 188 to 192 to 204 and back to 188, each part long enough for a run of sync bytes.
    const sb::bytes stream = mixed_stream(60);
    const sb::bytes part(stream.begin(), stream.begin() + 15 * 188);
    sb::bytes bytes;
    std::vector<delivered> expected;
    for (const int size : {188, 192, 204, 188}) {
        const sb::bytes framed = frame(part, size, static_cast<uint32_t>(size));
        bytes.insert(bytes.end(), framed.begin(), framed.end());
        const std::vector<delivered> packets = unframed(part);
        expected.insert(expected.end(), packets.begin(), packets.end());
    }
    // The part's counters start again at each change; no PID is checked here.
    const scan out = scan_bytes(bytes, packet_source_options{});
    EXPECT_EQ(out.packets, expected);
    EXPECT_EQ(out.packet_size, 188);
    EXPECT_EQ(out.skipped_bytes, 4u); // the time stamp of the first 192-byte unit
}

namespace {

// Writes bytes into fd in pieces of 1 to 700 bytes with short pauses, then closes it.
void write_in_pieces(int fd, sb::bytes bytes) {
    std::mt19937 random(7);
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t piece = std::min<size_t>(1 + random() % 700, bytes.size() - at);
        const ssize_t written = ::write(fd, bytes.data() + at, piece);
        if (written <= 0) {
            break;
        }
        at += static_cast<size_t>(written);
        if (random() % 8 == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    ::close(fd);
}

// How a test hands a pipe to the source.
enum class pipe_kind { descriptor, non_blocking, standard_input, fifo };

// Scans what a writer thread feeds into a pipe in small pieces: a pipe's read end attached (also
// in non-blocking mode, as a shell may leave standard input), the same as standard input, or a
// FIFO opened by its name.
scan scan_pipe(const sb::bytes& bytes, pipe_kind kind, packet_source_options options) {
    scan out;
    if (kind == pipe_kind::fifo) {
        const std::string path = sb::temp_directory() + "/fifo";
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        // Opening either end waits for the other.
        std::thread writer([&] { write_in_pieces(::open(path.c_str(), O_WRONLY), bytes); });
        {
            packet_source source;
            EXPECT_TRUE(packet_source_open(source, path, options));
            out = scan_source(source);
            writer.join();
        }
        return out;
    }
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    std::thread writer(write_in_pieces, ends[1], bytes);
    {
        packet_source source;
        if (kind == pipe_kind::standard_input) {
            const int saved = ::dup(STDIN_FILENO);
            ::dup2(ends[0], STDIN_FILENO);
            EXPECT_TRUE(packet_source_open(source, "-", options));
            out = scan_source(source);
            ::dup2(saved, STDIN_FILENO);
            ::close(saved);
        } else {
            if (kind == pipe_kind::non_blocking) {
                ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
            }
            EXPECT_TRUE(packet_source_attach(source, ends[0], "pipe", options));
            out = scan_source(source);
        }
    }
    // The writer ends before the read end closes: a source stopped early leaves bytes unread,
    // which a pipe of 64 KiB holds.
    writer.join();
    ::close(ends[0]);
    return out;
}

} // namespace

TEST(packet_source, pipes_fifos_and_standard_input_fed_in_small_pieces_give_the_files_packets) {
    for (const int size : {188, 192, 204}) {
        const sb::bytes bytes = frame(damaged_stream(3, 3000), size);
        const scan file = scan_bytes(bytes);
        for (const pipe_kind kind : {pipe_kind::descriptor, pipe_kind::non_blocking,
                                     pipe_kind::standard_input, pipe_kind::fifo}) {
            const scan piped = scan_pipe(bytes, kind, catalogue_options());
            EXPECT_EQ(piped.packets, file.packets) << size;
            EXPECT_EQ(piped.packet_size, size);
            EXPECT_EQ(piped.bytes_read, bytes.size());
            EXPECT_EQ(piped.end_reason, packet_source_end::end_of_input);
        }
        // With a time limit, a FIFO is opened without waiting for its writer.
        packet_source_options bounded = catalogue_options();
        bounded.time_limit = std::chrono::minutes(1);
        const scan fifo = scan_pipe(bytes, pipe_kind::fifo, bounded);
        EXPECT_EQ(fifo.packets, file.packets) << size;
        EXPECT_EQ(fifo.end_reason, packet_source_end::end_of_input);
    }
}

TEST(packet_source, a_byte_limit_ends_the_input_early) {
    const sb::bytes bytes = frame(mixed_stream(100), 192);
    packet_source_options options = catalogue_options();
    // The limit cuts the 31st unit after its time stamp and 100 bytes of its packet.
    options.max_bytes = 30 * 192 + 104;
    const scan file = scan_bytes(bytes, options);
    EXPECT_EQ(file.end_reason, packet_source_end::byte_limit);
    EXPECT_EQ(file.bytes_read, options.max_bytes);
    ASSERT_EQ(file.packets.size(), 30u);
    const scan piped = scan_pipe(bytes, pipe_kind::descriptor, options);
    EXPECT_EQ(piped.packets, file.packets);
    EXPECT_EQ(piped.end_reason, packet_source_end::byte_limit);
    EXPECT_EQ(piped.bytes_read, options.max_bytes);
}

TEST(packet_source, a_time_limit_ends_a_pipe_that_stays_silent) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const sb::bytes bytes = mixed_stream(20);
    ASSERT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    packet_source_options options = catalogue_options();
    options.time_limit = std::chrono::milliseconds(20);
    packet_source source;
    ASSERT_TRUE(packet_source_attach(source, ends[0], "tuner", options));
    const scan out = scan_source(source);
    EXPECT_EQ(out.packets, unframed(bytes));
    EXPECT_EQ(out.end_reason, packet_source_end::time_limit);
    ::close(ends[0]);
    ::close(ends[1]);
}

TEST(packet_source, a_time_limit_that_passes_while_the_consumer_is_slow_ends_within_an_interval) {
    // Far more packets than one look at the clock lets through, all in the first read.
    const sb::bytes bytes = mixed_stream(4 * packet_source_clock_interval);
    const std::string path = sb::temp_file(bytes);
    for (const bool checked_only : {false, true}) {
        packet_source_options options = catalogue_options();
        // Long enough for the open and the first read on a loaded machine.
        options.time_limit = std::chrono::milliseconds(100);
        packet_source source;
        ASSERT_TRUE(packet_source_open(source, path, options));
        ASSERT_TRUE(packet_source_next(source));
        std::this_thread::sleep_for(std::chrono::milliseconds(110));
        const scan rest = scan_source(source, checked_only);
        EXPECT_EQ(rest.end_reason, packet_source_end::time_limit);
        EXPECT_LE(rest.packets_delivered, 1u + packet_source_clock_interval) << checked_only;
        EXPECT_EQ(rest.bytes_read, bytes.size());
    }
}

TEST(packet_source, a_file_cut_short_between_two_reads_ends_at_its_new_end) {
    // Three reads' worth of packets; the file is cut inside the second read's bytes while the
    // source still delivers the first read's. The part not read yet is never reached, which
    // through a mapping of the file would kill the process with SIGBUS.
    const size_t read_size = static_cast<size_t>(packet_source_read_size);
    const sb::bytes bytes = mixed_stream(static_cast<int>(3 * read_size / 188));
    const size_t cut = read_size + read_size / 2 + 100;
    for (const bool checked_only : {false, true}) {
        const std::string path = sb::temp_file(bytes);
        packet_source source;
        ASSERT_TRUE(packet_source_open(source, path, catalogue_options()));
        ASSERT_TRUE(packet_source_next(source));
        ASSERT_EQ(source.bytes_read, read_size);
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(cut)), 0);
        const scan rest = scan_source(source, checked_only);
        EXPECT_EQ(rest.end_reason, packet_source_end::end_of_input);
        EXPECT_EQ(rest.bytes_read, cut);
        EXPECT_EQ(rest.packets_delivered, cut / 188);
        EXPECT_EQ(rest.skipped_bytes, cut % 188);
        if (!checked_only) {
            EXPECT_EQ(rest.packets.size(), cut / 188 - 1);
            EXPECT_TRUE(
                rest.packets.back().bytes ==
                unframed(sb::bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)))
                    .back()
                    .bytes);
        }
    }
}

TEST(packet_source, a_time_limit_ends_a_fifo_that_no_writer_opens) {
    const std::string path = sb::temp_directory() + "/silent.fifo";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    packet_source_options options = catalogue_options();
    options.time_limit = std::chrono::milliseconds(20);
    auto scanned = std::async(std::launch::async, [&] {
        packet_source source;
        EXPECT_TRUE(packet_source_open(source, path, options)) << source.error.message;
        return scan_source(source);
    });
    // Should the source wait for a writer past its limit, one comes, so that the test fails
    // rather than hangs.
    if (scanned.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ::close(::open(path.c_str(), O_WRONLY | O_NONBLOCK));
        ADD_FAILURE() << "the open waited for a writer past the time limit";
    }
    const scan out = scanned.get();
    EXPECT_EQ(out.packets.size(), 0u);
    EXPECT_EQ(out.end_reason, packet_source_end::time_limit);
}

TEST(packet_source, errors_name_the_input_and_the_reason) {
    const std::string directory = sb::temp_directory();
    const std::string missing = directory + "/missing.ts";
    const std::string unreadable = sb::temp_file(mixed_stream(2), "unreadable.ts");
    ::chmod(unreadable.c_str(), 0);
    struct open_case {
        std::string path;
        int error_number;
    };
    std::vector<open_case> cases = {{missing, ENOENT}, {directory, EISDIR}};
    // The superuser reads a file whatever its mode.
    if (::geteuid() != 0) {
        cases.push_back({unreadable, EACCES});
    }
    for (const open_case& c : cases) {
        packet_source source;
        EXPECT_FALSE(packet_source_open(source, c.path, catalogue_options()));
        EXPECT_EQ(source.error.path, c.path);
        EXPECT_EQ(source.error.error_number, c.error_number) << c.path;
        EXPECT_EQ(source.error.message, std::strerror(c.error_number));
    }
    // A descriptor open for writing only fails at the first read.
    const int fd = ::open(unreadable.c_str(), O_WRONLY);
    if (fd >= 0) {
        packet_source source;
        ASSERT_TRUE(packet_source_attach(source, fd, "write-only", catalogue_options()));
        EXPECT_FALSE(packet_source_next(source));
        EXPECT_EQ(source.end_reason, packet_source_end::read_error);
        EXPECT_EQ(source.error.path, "write-only");
        EXPECT_EQ(source.error.error_number, EBADF);
        EXPECT_FALSE(packet_source_next(source));
        ::close(fd);
    }
}

TEST(packet_source, inputs_shorter_than_a_sync_run_deliver_their_whole_packets) {
    for (const int size : {188, 192, 204}) {
        for (const int count : {1, 2, 5}) {
            // Without a sync run, a stray 0x47 in a time stamp would be taken for a packet.
            const sb::bytes stream = mixed_stream(count);
            const scan out = scan_bytes(frame(stream, size, 1, false));
            EXPECT_EQ(out.packets, unframed(stream)) << size << " x " << count;
            // One packet tells no stride.
            EXPECT_EQ(out.packet_size, count == 1 ? 188 : size) << size << " x " << count;
        }
    }
    EXPECT_EQ(scan_bytes(sb::bytes(187, ts_sync_byte)).packets.size(), 0u);
    // A file that is no transport stream, with a 0x47 among its last bytes: a short run counts
    // only at the start or once the framing is known, never behind garbage.
    for (const size_t tail : {188, 250, 391}) {
        sb::bytes movie(4096 + tail, 0x20);
        movie[4096] = ts_sync_byte;
        EXPECT_EQ(scan_bytes(movie).packets.size(), 0u) << tail;
    }
    // Behind packets of a known size, the short run of the input's end is still taken.
    const sb::bytes two = mixed_stream(2);
    sb::bytes resumed = frame(mixed_stream(8), 188, 1, false);
    resumed.insert(resumed.end(), 50, 0x20);
    const sb::bytes tail = frame(two, 188, 1, false);
    resumed.insert(resumed.end(), tail.begin(), tail.end());
    EXPECT_EQ(scan_bytes(resumed).packets.size(), 10u);
    const scan empty = scan_bytes(sb::bytes{});
    EXPECT_EQ(empty.packets.size(), 0u);
    EXPECT_EQ(empty.packet_size, 0);
    EXPECT_EQ(empty.end_reason, packet_source_end::end_of_input);
}

namespace {

// A recording's tables between other packets: a NIT of two sections over several packets,
// packed, and SDT sections for each transport stream, repeated.
sb::bytes table_stream() {
    std::vector<sb::nit_entry> entries;
    for (int i = 0; i < 12; ++i) {
        entries.push_back({0x4010 + i, 4,
                           sb::satellite_delivery_descriptor({.frequency = 1172748u + 3836u * i})});
    }
    sb::section_fields second = sb::nit_actual_fields();
    second.section_number = 1;
    second.last_section_number = 1;
    const std::vector<sb::bytes> nit = {sb::nit_section(4, entries),
                                        sb::nit_section(4, {}, second)};
    const sb::bytes name = {'Q', 'Z', 'X'};
    std::vector<sb::bytes> sdts;
    for (int ts = 0; ts < 4; ++ts) {
        sb::section_fields fields;
        fields.table_id = ts == 0 ? 0x42 : 0x46;
        fields.table_id_extension = 0x4010 + ts;
        std::vector<sb::sdt_service> services;
        for (int s = 0; s < 3; ++s) {
            services.push_back(
                {.service_id = 100 * ts + s, .descriptors = sb::service_descriptor(1, name, name)});
        }
        sdts.push_back(sb::sdt_section(fields, 4, services));
    }
    sb::stream s;
    for (int round = 0; round < 3; ++round) {
        s.add_sections(network_information_pid, nit, sb::section_packing::packed);
        for (int i = 0; i < 10; ++i) {
            const int cc = s.continuity[video_pid]++ & 15;
            s.add(sb::build_packet(
                {.pid = video_pid, .continuity_counter = cc, .pcr = {}, .payload = {0x47}}));
        }
        s.add_sections(service_description_pid, sdts, sb::section_packing::packed);
        s.add_null();
    }
    return s.data;
}

using section_list = std::vector<std::pair<int, sb::bytes>>;

// Every section that section buffers for the NIT and SDT PIDs complete from the source's
// packets, in order, with its PID.
section_list source_sections(const std::string& path) {
    packet_source source;
    EXPECT_TRUE(packet_source_open(source, path, catalogue_options()));
    section_buffer buffers[2];
    section_buffer_init(buffers[0]);
    section_buffer_init(buffers[1]);
    section_list out;
    while (packet_source_next(source)) {
        for (int i = 0; i < 2; ++i) {
            const int pid = i == 0 ? network_information_pid : service_description_pid;
            while (section_buffer_push(pid, buffers[i], source.packet, source.checks) == 1) {
                const auto section = section_buffer_section(buffers[i]);
                out.emplace_back(pid, sb::bytes(section.begin(), section.end()));
            }
        }
    }
    return out;
}

// The same through satsi's reader.
section_list reader_sections(const sb::bytes& bytes) {
    const std::string path = sb::temp_file(bytes, "reader.ts");
    FILE* file = std::fopen(path.c_str(), "rb");
    ts_reader reader;
    ts_reader_init(reader);
    section_buffer buffers[2];
    section_buffer_init(buffers[0]);
    section_buffer_init(buffers[1]);
    section_list out;
    while (ts_reader_next(reader, file) >= ts_packet_size) {
        for (int i = 0; i < 2; ++i) {
            const int pid = i == 0 ? network_information_pid : service_description_pid;
            while (section_buffer_push(pid, buffers[i], reader.current_packet,
                                       ts_reader_checks(reader)) == 1) {
                const auto section = section_buffer_section(buffers[i]);
                out.emplace_back(pid, sb::bytes(section.begin(), section.end()));
            }
        }
    }
    std::fclose(file);
    return out;
}

} // namespace

TEST(packet_source, the_same_tables_give_the_same_sections_in_every_packet_size) {
    const sb::bytes stream = table_stream();
    const section_list expected = reader_sections(stream);
    ASSERT_EQ(expected.size(), 3u * (2 + 4));
    const sb::bytes garbage = {0x47, 0x10, 0x00, 0x47, 0x99, 0x47};
    sb::bytes changing; // the stream in thirds of 188, 204 and 192 bytes
    const size_t packets = stream.size() / 188;
    for (const auto& [first, last, size] : {std::tuple{size_t{0}, packets / 3, 188},
                                            {packets / 3, 2 * packets / 3, 204},
                                            {2 * packets / 3, packets, 192}}) {
        const sb::bytes part(stream.begin() + static_cast<std::ptrdiff_t>(first * 188),
                             stream.begin() + static_cast<std::ptrdiff_t>(last * 188));
        const sb::bytes framed = frame(part, size);
        changing.insert(changing.end(), framed.begin(), framed.end());
    }
    struct input {
        std::string name;
        sb::bytes bytes;
    };
    std::vector<input> inputs = {{"size change", changing}};
    for (const int size : {188, 192, 204}) {
        sb::bytes bytes = garbage;
        const sb::bytes framed = frame(stream, size);
        bytes.insert(bytes.end(), framed.begin(), framed.end());
        bytes.insert(bytes.end(), framed.begin(), framed.begin() + 150); // a truncated tail
        inputs.push_back({std::to_string(size), bytes});
    }
    for (const input& in : inputs) {
        EXPECT_EQ(source_sections(sb::temp_file(in.bytes)), expected) << in.name;
    }
}

TEST(packet_source, standard_input_that_is_a_file_is_read_from_its_offset) {
    const sb::bytes stream = mixed_stream(30);
    sb::bytes bytes(100, ts_sync_byte); // taken by someone before
    bytes.insert(bytes.end(), stream.begin(), stream.end());
    const std::string path = sb::temp_file(bytes);
    for (const uint32_t read_size : {0u, 8192u}) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::lseek(fd, 100, SEEK_SET), 100);
        const int saved = ::dup(STDIN_FILENO);
        ::dup2(fd, STDIN_FILENO);
        packet_source_options options = catalogue_options();
        options.read_size = read_size;
        packet_source source;
        EXPECT_TRUE(packet_source_open(source, "-", options));
        const scan out = scan_source(source);
        ::dup2(saved, STDIN_FILENO);
        ::close(saved);
        ::close(fd);
        EXPECT_EQ(out.packets, unframed(stream));
        EXPECT_EQ(out.bytes_read, stream.size());
        EXPECT_EQ(out.skipped_bytes, 0u);
    }
}

TEST(packet_source, damage_and_size_changes_at_the_end_of_a_window_lose_no_packet) {
    // A change of packet size, behind garbage or none, at points around the first window's end,
    // where the read buffer is refilled.
    const size_t window = static_cast<size_t>(packet_source_read_size);
    const sb::bytes stream = mixed_stream(7000);
    for (const int size : {188, 192, 204}) {
        const int tail_size = size == 188 ? 204 : 188;
        for (const int shift : {-1300, -300, -190, -4, 0, 3, 150, 187, 200, 1000}) {
            for (const size_t garbage : {size_t{0}, size_t{1}, size_t{500}}) {
                const size_t target = static_cast<size_t>(static_cast<long>(window) + shift);
                const size_t units = (target - garbage) / static_cast<size_t>(size);
                const auto middle = stream.begin() + static_cast<std::ptrdiff_t>(units * 188);
                const sb::bytes head(stream.begin(), middle);
                const sb::bytes tail(middle, stream.end());
                sb::bytes bytes = frame(head, size, 5, false);
                bytes.insert(bytes.end(), garbage, uint8_t{0x5A});
                const sb::bytes framed_tail = frame(tail, tail_size, 6, false);
                bytes.insert(bytes.end(), framed_tail.begin(), framed_tail.end());
                const scan out = scan_bytes(bytes, packet_source_options{});
                EXPECT_TRUE(out.packets == unframed(stream))
                    << size << " shift " << shift << " garbage " << garbage << ": "
                    << out.packets.size() << " packets";
                EXPECT_EQ(out.packet_size, tail_size);
            }
        }
    }
}
