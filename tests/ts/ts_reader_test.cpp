/*
 * Feeds hand-built transport stream bytes to the reader through an in-memory FILE and compares
 * what it reports for each packet with fixed expectations. Most tests go through read_all, which
 * calls the reader until its result drops below 188 and turns each packet into a plain record that
 * can be compared. The early tests cover buffering and the search for the sync byte, the middle
 * ones duplicates, continuity and header fields. The last ones check that limiting the checks to
 * chosen PIDs changes nothing for those PIDs. A reader has to be initialised before its PIDs are
 * chosen, and both come before the first read.
 */
#include "ts/ts_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "stream_builder.h"

namespace sb = stream_builder;

namespace {

// What the reader said about one delivered packet.
struct delivered {
    int pid;
    // Taken from the packet's bytes, so it holds the real counter even where the reader itself
    // left -1 for an unchecked PID.
    int continuity_counter;
    int duplicate_count;
    int continuity_error;
    uint8_t first_payload_byte; // tells the builder's packets apart
    bool operator==(const delivered&) const = default;
};

// A memory stream over bytes.
struct memory_input {
    explicit memory_input(std::vector<uint8_t> bytes) : data(std::move(bytes)) {}
    std::vector<uint8_t> data;
    // Index of the next byte to hand out; it never passes data.size(), so the subtraction in
    // memory_read cannot wrap.
    size_t position = 0;
};

// Read callback for fopencookie. It hands out at most what is left, and once the data is used up
// the count is 0, which stdio takes as end of file.
ssize_t memory_read(void* cookie, char* buffer, size_t size) {
    auto& stream = *static_cast<memory_input*>(cookie);
    const size_t count = std::min(size, stream.data.size() - stream.position);
    std::copy_n(stream.data.begin() + static_cast<std::ptrdiff_t>(stream.position), count, buffer);
    stream.position += count;
    return static_cast<ssize_t>(count);
}

// Opens the bytes as a read-only stream.
FILE* open_memory(memory_input& stream) {
    // The FILE keeps only a pointer to the stream, so the memory_input has to outlive it. With no
    // close callback, fclose leaves the memory_input alone.
    return fopencookie(&stream, "rb",
                       cookie_io_functions_t{memory_read, nullptr, nullptr, nullptr});
}

// Runs a reader over bytes to the end of input, checking only checked_pids when any are given;
// returns every packet it delivered.
// With checked_only, by ts_reader_next_checked, and *numbers gets each packet's number.
std::vector<delivered> read_all(const std::vector<uint8_t>& bytes, int32_t* last_result = nullptr,
                                std::span<const int32_t> checked_pids = {},
                                bool checked_only = false,
                                std::vector<uint64_t>* numbers = nullptr) {
    // Holds its own copy of the bytes and stays in scope until after the fclose below.
    memory_input stream{bytes};
    FILE* file = open_memory(stream);
    ts_reader reader;
    ts_reader_init(reader);
    // An empty list means that no choice is made and the reader checks all PIDs; the choice has to
    // follow ts_reader_init and precede the first read.
    if (!checked_pids.empty()) {
        EXPECT_TRUE(ts_reader_check_only(reader, checked_pids));
    }
    std::vector<delivered> out;
    int32_t result = 0;
    // A result of 188 or more means a whole packet was delivered. The first smaller one ends the
    // loop and is what last_result receives, so callers can tell a clean end (0) from a cut-off
    // packet.
    while ((result = checked_only ? ts_reader_next_checked(reader, file)
                                  : ts_reader_next(reader, file)) >= 188) {
        // Read straight after the delivering call, so that numbers[i] belongs to out[i].
        if (numbers != nullptr) {
            numbers->push_back(ts_reader_checks(reader).packet_number);
        }
        const ts_packet& p = reader.current_packet;
        EXPECT_EQ(p.packet_bytes[0], 0x47);
        // The header fields from the bytes: a packet of a PID that is not checked carries only
        // its PID parsed.
        const ts_packet parsed = ts_packet_parse(ts_packet_bytes(p));
        EXPECT_EQ(p.PID, parsed.PID);
        // Mirrors the reader's choice: for a PID outside a non-empty list the counter must be -1,
        // which no real 4-bit counter can be.
        const bool checked =
            checked_pids.empty() ||
            std::find(checked_pids.begin(), checked_pids.end(), p.PID) != checked_pids.end();
        EXPECT_EQ(p.continuity_counter, checked ? parsed.continuity_counter : -1);
        // The payload starts at 5 + adaptation_field_length. Without an adaptation field the
        // length is -1, giving byte 4; a length of 7 gives byte 12. A length of 183 would give
        // 188, one past the packet, hence the cap at 187.
        out.push_back({parsed.PID, parsed.continuity_counter, reader.duplicate_count,
                       reader.continuity_error,
                       p.packet_bytes[std::min(187, 5 + parsed.adaptation_field_length)]});
    }
    std::fclose(file);
    if (last_result != nullptr) {
        *last_result = result;
    }
    return out;
}

// Builds a packet without an adaptation field, so the marker lands in byte 4, right behind the
// header.
sb::packet payload_packet(int pid, int cc, uint8_t marker) {
    sb::packet_fields f;
    f.pid = pid;
    f.continuity_counter = cc;
    f.payload = {marker};
    return sb::build_packet(f);
}

std::vector<uint8_t> concat(std::initializer_list<sb::packet> packets) {
    sb::stream s;
    for (const sb::packet& p : packets) {
        s.add(p);
    }
    return s.data;
}

// A run of packets and the integrity results the reader must give each of them.
struct integrity_case {
    const char* name;
    std::vector<uint8_t> bytes;
    // One entry per delivered packet, in stream order, as in continuity_error below.
    std::vector<int> duplicate_count;
    std::vector<int> continuity_error;
};

// Compares whole lists rather than single entries, so a packet lost or delivered twice fails the
// case as well as a wrong flag does.
void expect_integrity(std::span<const integrity_case> cases) {
    for (const integrity_case& c : cases) {
        std::vector<int> duplicate_count;
        std::vector<int> continuity_error;
        for (const delivered& d : read_all(c.bytes)) {
            duplicate_count.push_back(d.duplicate_count);
            continuity_error.push_back(d.continuity_error);
        }
        EXPECT_EQ(duplicate_count, c.duplicate_count) << c.name;
        EXPECT_EQ(continuity_error, c.continuity_error) << c.name;
    }
}

} // namespace

TEST(ts_reader, short_inputs_deliver_nothing_and_return_their_length) {
    for (size_t length : {size_t{0}, size_t{1}, size_t{187}}) {
        // Starts at -1, a value none of the expected lengths has, so a result that was never
        // written cannot pass.
        int32_t result = -1;
        // Filled with the sync byte, so the search succeeds at once and only the length keeps a
        // packet from being delivered.
        std::vector<uint8_t> bytes(length, 0x47);
        EXPECT_TRUE(read_all(bytes, &result).empty());
        EXPECT_EQ(result, static_cast<int32_t>(length));
    }
}

TEST(ts_reader, one_packet_then_end) {
    int32_t result = -1;
    const auto out = read_all(concat({payload_packet(0x100, 3, 9)}), &result);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], (delivered{0x100, 3, 0, 0, 9}));
    EXPECT_EQ(result, 0);
}

TEST(ts_reader, whole_packets_refill_behind_the_tenth) {
    sb::stream s;
    for (int i = 0; i < 22; ++i) {
        // The counter has 4 bits, so packet 16 starts again at 0; the continuity_error check below
        // thus covers the wrap too.
        s.add(payload_packet(0x100, i & 15, static_cast<uint8_t>(i)));
    }
    memory_input stream{s.data};
    FILE* file = open_memory(stream);
    ts_reader reader;
    ts_reader_init(reader);
    for (int i = 0; i < 22; ++i) {
        // The result counts the buffered bytes from the current packet on, that packet included:
        // 2048 for the first, 356 for the tenth. Behind the tenth 168 bytes are left over, too few
        // for a packet.
        const int32_t result = ts_reader_next(reader, file);
        ASSERT_GE(result, 188) << i;
        EXPECT_EQ(reader.current_packet.packet_bytes[4], i);
        EXPECT_EQ(reader.continuity_error, 0);
        // 2048 = 10 x 188 + 168: the first read fills the buffer, the tenth packet is its last
        // whole one, and the eleventh starts the buffer anew after a read of 2048 - 168 bytes.
        if (i < 10) {
            EXPECT_EQ(reader.packet_position, 188 * i);
            EXPECT_EQ(result, 2048 - 188 * i);
        } else if (i == 10) {
            EXPECT_EQ(reader.packet_position, 0);
            EXPECT_EQ(result, 2048);
        }
    }
    // 22 packets are 4136 bytes. The first two fills take 2048 + 1880 = 3928 of them; the last 208
    // join a second remainder of 168 to make exactly the two final packets, so nothing is left
    // here.
    EXPECT_EQ(ts_reader_next(reader, file), 0);
    std::fclose(file);
}

TEST(ts_reader, resynchronises_on_the_sync_byte) {
    const sb::packet a = payload_packet(0x100, 0, 1);
    const sb::packet b = payload_packet(0x100, 1, 2);
    struct case_t {
        const char* name;
        std::vector<uint8_t> bytes;
        std::vector<uint8_t> markers;
        int32_t end_result; // what the call after the last packet returns
    };
    // 37 bytes are no multiple of 188, so the reader has to find the packet start by search and
    // not by stepping in packet lengths.
    std::vector<uint8_t> garbage_first(37, 0x00);
    garbage_first.insert(garbage_first.end(), a.begin(), a.end());
    garbage_first.insert(garbage_first.end(), b.begin(), b.end());

    std::vector<uint8_t> between(a.begin(), a.end());
    between.insert(between.end(), 5, 0xAB);
    between.insert(between.end(), b.begin(), b.end());

    // A stray 0x47 100 bytes before a real packet swallows it: the search goes on 188 bytes on.
    const sb::packet c = payload_packet(0x100, 2, 3);
    // Reads as a valid header: PID 0x11, payload only, counter 0, with 0x55 as first payload byte.
    // The false packet takes 100 stray bytes and the first 88 of b, so b is lost and c, at offset
    // 288, is the next one found.
    std::vector<uint8_t> stray{0x47, 0x00, 0x11, 0x10, 0x55};
    stray.resize(100, 0x00);
    stray.insert(stray.end(), b.begin(), b.end());
    stray.insert(stray.end(), c.begin(), c.end());

    // One whole packet and the first 100 bytes of another: the leftover length is what the final
    // call must return.
    std::vector<uint8_t> tail(a.begin(), a.end());
    tail.insert(tail.end(), b.begin(), b.begin() + 100);

    const case_t cases[] = {
        {"garbage before the first packet", garbage_first, {1, 2}, 0},
        {"garbage between packets", between, {1, 2}, 0},
        {"stray sync byte", stray, {0x55, 3}, 0},
        // The bytes from the last sync byte to the end of the file are never delivered.
        {"truncated tail", tail, {1}, 100},
        {"no sync byte at all", std::vector<uint8_t>(5000, 0x12), {}, 0},
    };
    for (const case_t& c : cases) {
        std::vector<uint8_t> markers;
        int32_t result = -1;
        for (const delivered& d : read_all(c.bytes, &result)) {
            markers.push_back(d.first_payload_byte);
        }
        EXPECT_EQ(markers, c.markers) << c.name;
        EXPECT_EQ(result, c.end_result) << c.name;
    }
}

// 6161 bytes need more than three reads of 2048. The list must stay empty, but of the final result
// only the bound is checked, not an exact value.
TEST(ts_reader, garbage_longer_than_a_block_is_dropped_in_one_call) {
    int32_t result = -1;
    EXPECT_TRUE(read_all(std::vector<uint8_t>(3 * 2048 + 17, 0x00), &result).empty());
    EXPECT_LT(result, 188);
}

TEST(ts_reader, duplicate_test) {
    // Builds two packets that can differ in nothing but their PCR, and controls whether the reader
    // may regard those bytes as a PCR. That takes both the flag and a length of at least 7: one
    // byte of flags and six of PCR.
    auto with_pcr = [](int cc, uint64_t pcr, bool flag, int af_length) {
        sb::packet_fields f;
        f.pid = 0x200;
        f.adaptation_field_control = 3;
        f.continuity_counter = cc;
        f.pcr = pcr;
        f.payload = {0x77};
        // The builder is given room for the PCR even when the case wants a shorter length; the
        // length byte is overwritten afterwards.
        f.adaptation_field_length = std::max(af_length, 7);
        sb::packet p = sb::build_packet(f);
        p[4] = static_cast<uint8_t>(af_length); // PCR bytes in place, whatever the length says
        if (!flag) {
            p[5] &= static_cast<uint8_t>(~0x10); // PCR bytes present, PCR_flag cleared
        }
        return p;
    };
    const sb::packet a = payload_packet(0x100, 5, 1);
    const sb::packet a_next = payload_packet(0x100, 6, 2);
    // A packet may be repeated once. In the run of three, the first 5 after a 6 is a break and the
    // second a duplicate; the third is judged as a new packet whose counter did not advance, so it
    // is a break again. A fourth then counts as the duplicate of the third. Where a differing PCR
    // is not recognised as one, the packets differ, and the unchanged counter is an error.
    const integrity_case cases[] = {
        {"exact repeat", concat({a, a, a_next}), {0, 1, 0}, {0, 0, 0}},
        {"three in a row", concat({a_next, a, a, a}), {0, 0, 1, 0}, {0, 1, 0, 1}},
        {"four in a row", concat({a_next, a, a, a, a}), {0, 0, 1, 0, 1}, {0, 1, 0, 1, 0}},
        {"PCR differs, PCR_flag set",
         concat({with_pcr(4, 1000, true, 7), with_pcr(4, 2000, true, 7)}),
         {0, 1},
         {0, 0}},
        {"PCR differs, PCR_flag clear",
         concat({with_pcr(4, 1000, false, 7), with_pcr(4, 2000, false, 7)}),
         {0, 0},
         {0, 1}},
        {"PCR differs, adaptation field too short",
         concat({with_pcr(4, 1000, true, 6), with_pcr(4, 2000, true, 6)}),
         {0, 0},
         {0, 1}},
    };
    expect_integrity(cases);
}

TEST(ts_reader, continuity_check) {
    // With adaptation_field_control 2 the packet has no payload, so its counter must stay at the
    // previous value instead of advancing.
    auto no_payload = [](int pid, int cc) {
        sb::packet_fields f;
        f.pid = pid;
        f.adaptation_field_control = 2;
        f.continuity_counter = cc;
        return sb::build_packet(f);
    };
    auto discontinuity = [](int pid, int cc) {
        sb::packet_fields f;
        f.pid = pid;
        f.adaptation_field_control = 3;
        f.discontinuity_indicator = true;
        f.continuity_counter = cc;
        return sb::build_packet(f);
    };
    // All of these share PID 0x1FFF, for which neither repeats nor jumps are reported.
    auto null_packet = [](int cc) { return payload_packet(0x1FFF, cc, 0); };
    // Expected: duplicate_count, then continuity_error.
    const integrity_case cases[] = {
        {"jump",
         concat({payload_packet(0x100, 1, 0), payload_packet(0x100, 3, 0),
                 payload_packet(0x100, 4, 0)}),
         {0, 0, 0},
         {0, 1, 0}},
        {"15 wraps to 0",
         concat({payload_packet(0x100, 15, 0), payload_packet(0x100, 0, 0)}),
         {0, 0},
         {0, 0}},
        {"first sight of each PID",
         concat({payload_packet(0x100, 9, 0), payload_packet(0x101, 2, 0)}),
         {0, 0},
         {0, 0}},
        {"discontinuity_indicator",
         concat(
             {payload_packet(0x100, 1, 0), discontinuity(0x100, 9), payload_packet(0x100, 10, 0)}),
         {0, 0, 0},
         {0, 0, 0}},
        {"no payload keeps the counter",
         concat({payload_packet(0x100, 1, 0), no_payload(0x100, 1), no_payload(0x100, 2)}),
         {0, 0, 0},
         {0, 0, 1}},
        {"identical no-payload packets",
         concat({no_payload(0x100, 1), no_payload(0x100, 1)}),
         {0, 0},
         {0, 0}},
        {"null packets",
         concat({null_packet(0), null_packet(0), null_packet(7)}),
         {0, 0, 0},
         {0, 0, 0}},
    };
    expect_integrity(cases);
}

TEST(ts_reader, parses_header_and_adaptation_field_flags) {
    sb::packet_fields f;
    f.pid = 0x1ABC;
    f.payload_unit_start_indicator = true;
    // A packet marked as damaged is still delivered, with the flag passed on to the caller.
    f.transport_error_indicator = true;
    f.transport_scrambling_control = 2;
    f.adaptation_field_control = 3;
    f.adaptation_field_length = 10;
    f.discontinuity_indicator = true;
    f.pcr = 12345;
    f.continuity_counter = 11;
    memory_input stream{concat({sb::build_packet(f)})};
    FILE* file = open_memory(stream);
    ts_reader reader;
    ts_reader_init(reader);
    // Exactly 188, as the input is this one packet and the result counts what is buffered from it
    // on.
    ASSERT_EQ(ts_reader_next(reader, file), 188);
    const ts_packet& p = reader.current_packet;
    EXPECT_EQ(p.transport_error_indicator, 1);
    EXPECT_EQ(p.payload_unit_start_indicator, 1);
    EXPECT_EQ(p.PID, 0x1ABC);
    EXPECT_EQ(p.transport_scrambling_control, 2);
    EXPECT_EQ(p.adaptation_field_control, 3);
    EXPECT_EQ(p.continuity_counter, 11);
    EXPECT_EQ(p.adaptation_field_length, 10);
    EXPECT_EQ(p.discontinuity_indicator, 1);
    EXPECT_EQ(p.PCR_flag, 1);
    EXPECT_EQ(reader.delivered_packets, 1u);
    std::fclose(file);

    // Without an adaptation field, and with one of length 0, the flags are absent.
    for (int length : {-1, 0}) {
        sb::packet_fields g;
        g.adaptation_field_control = length < 0 ? 1 : 3;
        g.adaptation_field_length = length;
        memory_input s{concat({sb::build_packet(g)})};
        FILE* in = open_memory(s);
        // The same reader is used again, so it is reset to drop the position and counters of the
        // stream before.
        ts_reader_init(reader);
        ASSERT_EQ(ts_reader_next(reader, in), 188);
        EXPECT_EQ(reader.current_packet.adaptation_field_length, length);
        // -1 says that the flag is not in the packet, which differs from 0, a flag that is there
        // but clear.
        EXPECT_EQ(reader.current_packet.discontinuity_indicator, -1);
        EXPECT_EQ(reader.current_packet.PCR_flag, -1);
        std::fclose(in);
    }
}

namespace {

// Packets of the table PIDs among video with a PCR, null packets and packets without payload,
// with the repeats the duplicate test must tell apart: a pair, a run of three, a pair with a
// packet of another PID between, and a video repeat whose PCR differs.
std::vector<uint8_t> mixed_pids_with_repeats() {
    sb::stream s;
    // Gives the packet its PID's current counter and then advances it. Repeats are made by adding
    // the returned packet again, which leaves the counter alone.
    const auto next = [&s](int pid, uint8_t marker) {
        sb::packet p = payload_packet(pid, s.continuity[static_cast<size_t>(pid)], marker);
        s.continuity[static_cast<size_t>(pid)] = (s.continuity[static_cast<size_t>(pid)] + 1) & 15;
        return p;
    };
    // Each cycle adds 11 packets, 440 in all or 82720 bytes, so the pattern shifts against the
    // 2048-byte buffer and the counters wrap past 15 twice.
    for (int cycle = 0; cycle < 40; ++cycle) {
        const auto marker = static_cast<uint8_t>(cycle);
        const sb::packet nit = next(0x10, marker);
        s.add(nit);
        s.add(nit);
        sb::packet_fields video;
        video.pid = 0x100;
        video.continuity_counter = s.continuity[0x100];
        s.continuity[0x100] = (s.continuity[0x100] + 1) & 15;
        video.adaptation_field_control = 3;
        video.pcr = uint64_t{1000} * static_cast<uint64_t>(cycle);
        s.add(sb::build_packet(video));
        video.pcr = uint64_t{1000} * static_cast<uint64_t>(cycle) + 7;
        s.add(sb::build_packet(video)); // the same packet but for its PCR: a repeat
        const sb::packet sdt = next(0x11, marker);
        s.add(sdt);
        s.add(sdt);
        s.add(sdt);
        // When only table PIDs are checked, this packet is an unchecked one. It must still
        // separate the copies around it, or the next one would wrongly count as a duplicate.
        s.add_null();
        s.add(sdt); // behind a null packet: no repeat
        sb::packet_fields no_payload;
        no_payload.pid = 0x11;
        no_payload.adaptation_field_control = 2;
        // Adding 15 modulo 16 steps back by one, to the counter of the packets just added, as a
        // packet without payload must not advance it: 1 becomes 0, and 0 becomes 15.
        no_payload.continuity_counter = (s.continuity[0x11] + 15) & 15;
        no_payload.discontinuity_indicator = cycle % 5 == 0;
        s.add(sb::build_packet(no_payload));
        s.add(next(0x12, marker));
    }
    return s.data;
}

} // namespace

TEST(ts_reader, checking_only_chosen_pids_keeps_their_results_packet_for_packet) {
    const std::vector<uint8_t> whole = mixed_pids_with_repeats();
    const int32_t table_pids[] = {0x10, 0x11};
    for (uint32_t seed = 0; seed <= 16; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Seed 0 keeps the stream intact; the other 16 give repeatable damaged variants, so a
        // failure can be run again from the traced seed.
        const std::vector<uint8_t> bytes = seed == 0 ? whole : sb::damaged(whole, seed, 8);
        // Three ways of reading the same bytes are compared: checking all PIDs, checking two but
        // delivering everything, and delivering only those two.
        const std::vector<delivered> every = read_all(bytes);
        std::vector<uint64_t> numbers;
        const std::vector<delivered> chosen = read_all(bytes, nullptr, table_pids, false, &numbers);
        // Stops the test on a mismatch, because the loops below use one index for both lists.
        ASSERT_EQ(chosen.size(), every.size());
        // Delivering only the checked PIDs' packets gives those packets, their results and their
        // numbers, and the same result at the end.
        std::vector<delivered> expected;
        std::vector<uint64_t> expected_numbers;
        for (size_t index = 0; index < chosen.size(); ++index) {
            if (chosen[index].pid == 0x10 || chosen[index].pid == 0x11) {
                expected.push_back(chosen[index]);
                expected_numbers.push_back(numbers[index]);
            }
        }
        int32_t last = 0;
        int32_t checked_last = 0;
        read_all(bytes, &last, table_pids);
        std::vector<uint64_t> checked_numbers;
        EXPECT_EQ(read_all(bytes, &checked_last, table_pids, true, &checked_numbers), expected);
        // The numbers come from the run that delivered everything, so the checked-only run has to
        // count the packets it skips as well.
        EXPECT_EQ(checked_numbers, expected_numbers);
        // Skipping packets must not change how the input ends, even when damage leaves a partial
        // packet behind.
        EXPECT_EQ(checked_last, last);
        int repeats = 0;
        int breaks = 0;
        for (size_t index = 0; index < every.size(); ++index) {
            const delivered& d = every[index];
            if (d.pid == 0x10 || d.pid == 0x11) {
                EXPECT_EQ(chosen[index], d) << "packet " << index;
                repeats += d.duplicate_count;
                breaks += d.continuity_error;
                continue;
            }
            // Packets of unchecked PIDs are still delivered in place, but with both results at 0,
            // even where the full check found a repeat or a break.
            EXPECT_EQ(chosen[index],
                      (delivered{d.pid, d.continuity_counter, 0, 0, d.first_payload_byte}))
                << "packet " << index;
        }
        // Guards against an empty comparison: if the stream held no repeats or breaks on the
        // checked PIDs, equal results would prove little. The undamaged stream has both in each
        // cycle, from the runs on 0x11.
        EXPECT_GT(repeats, 0);
        EXPECT_GT(breaks, 0);
    }
}

TEST(ts_reader, refuses_to_check_only_a_pid_that_no_packet_has) {
    ts_reader reader;
    ts_reader_init(reader);
    // The values just outside the 13-bit range, which ends at 0x1FFF.
    for (int32_t pid : {-1, 0x2000}) {
        // A valid PID comes first, so the call must refuse the whole list for one bad entry.
        const int32_t pids[] = {0x10, pid};
        EXPECT_FALSE(ts_reader_check_only(reader, pids)) << pid;
    }
    // After both refusals each of the ts_pid_count entries must be -1, so a refused list leaves no
    // mark in the table, not even for the valid 0x10.
    EXPECT_EQ(std::count(reader.continuity_table.begin(), reader.continuity_table.end(), -1),
              ts_pid_count);
}
