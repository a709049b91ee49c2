// Hostile inputs through the real binary: garbage, truncation, oversized length fields, a FIFO
// and a full output device. Each must end with status 0 (1 when the output cannot be written),
// write nothing to standard error, and print only what the well-formed part of it justifies.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "run_satsi.h"
#include "stream_builder.h"
#include "ts/broadcast_constants.h"

namespace sb = stream_builder;

namespace {

constexpr int network_id = 4;
constexpr int transport_count = 10; // the NIT section then spans two packets

int transport_stream_id(int index) {
    return 0x4010 + 0x10 * index;
}

// The network's NIT section: one satellite delivery system descriptor per transport stream.
sb::bytes network_nit() {
    std::vector<sb::nit_entry> entries;
    for (int index = 0; index < transport_count; ++index) {
        sb::satellite_delivery delivery;
        delivery.frequency = static_cast<uint32_t>(1172748 + 3836 * index);
        entries.push_back(
            {transport_stream_id(index), network_id, sb::satellite_delivery_descriptor(delivery)});
    }
    sb::section_fields fields;
    fields.table_id = 0x40;
    return sb::nit_section(network_id, entries, fields);
}

// SDT section 0 of one transport stream with its services; a dozen services span two packets.
sb::bytes network_sdt(int index, int service_count) {
    std::vector<sb::sdt_service> services;
    for (int service = 0; service < service_count; ++service) {
        const sb::bytes provider{0x0E, 'B', 'S'};
        const sb::bytes name{0x0E, 'C', 'H', static_cast<uint8_t>('A' + service)};
        services.push_back({.service_id = 100 * (index + 1) + service,
                            .descriptors = sb::service_descriptor(1, provider, name)});
    }
    sb::section_fields fields;
    fields.table_id = index == 0 ? 0x42 : 0x46;
    fields.table_id_extension = transport_stream_id(index);
    return sb::sdt_section(fields, network_id, services);
}

// A video packet, the traffic between the tables.
sb::packet video_packet(sb::stream& stream) {
    constexpr int video_pid = 0x100;
    sb::packet_fields fields;
    fields.pid = video_pid;
    fields.continuity_counter = stream.continuity[video_pid];
    fields.payload = sb::bytes(184, 0x5A);
    stream.continuity[video_pid] = (stream.continuity[video_pid] + 1) & 0x0F;
    return sb::build_packet(fields);
}

// The network as one transport stream carries it, and where its tables begin.
struct network_recording {
    sb::bytes data;
    size_t nit_offset = 0;      // the first packet of the first NIT section given
    size_t last_sdt_offset = 0; // the first packet of the last SDT section, two packets long
};

// The recording: leading video packets, nit_sections on PID 0x10 (the network's own NIT by
// default), then the SDT sections of every transport stream.
network_recording recording(const std::vector<sb::bytes>& nit_sections = {network_nit()},
                            int leading_packets = 1, int last_sdt_copies = 1) {
    network_recording out;
    sb::stream stream;
    for (int count = 0; count < leading_packets; ++count) {
        stream.add(video_packet(stream));
    }
    out.nit_offset = stream.data.size();
    stream.add_sections(network_information_pid, nit_sections);
    stream.add_null();
    for (int index = 0; index < transport_count; ++index) {
        stream.add(video_packet(stream));
        const bool last = index == transport_count - 1;
        if (last) {
            out.last_sdt_offset = stream.data.size();
        }
        for (int copy = 0; copy < (last ? last_sdt_copies : 1); ++copy) {
            stream.add_section(service_description_pid, network_sdt(index, last ? 12 : 2));
        }
    }
    stream.add(video_packet(stream));
    out.data = std::move(stream.data);
    return out;
}

sb::bytes prefix(const sb::bytes& data, size_t length) {
    return sb::bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(length));
}

// Bytes from a generator with a fixed seed, so that every run sees the same garbage.
sb::bytes random_bytes(size_t count, uint32_t seed) {
    std::mt19937 generator(seed);
    sb::bytes out(count);
    for (uint8_t& byte : out) {
        byte = static_cast<uint8_t>(generator());
    }
    return out;
}

// The NIT with every length field at its largest value: section_length, the network descriptor
// and transport stream loop lengths, the first entry's descriptor loop and its descriptor.
sb::bytes nit_with_lengths_at_maximum() {
    sb::bytes section = network_nit();
    section[1] |= 0x0F;
    section[2] = 0xFF;
    for (size_t offset : {size_t{8}, size_t{10}, size_t{16}}) {
        section[offset] |= 0x0F;
        section[offset + 1] = 0xFF;
    }
    section[19] = 0xFF;
    return section;
}

// The network's NIT claiming 4095 bytes of section_length, stuffed with 0xFF up to that length.
sb::bytes nit_claiming_4095_bytes() {
    sb::bytes section = network_nit();
    section[1] |= 0x0F;
    section[2] = 0xFF;
    section.resize(4095 + 3, 0xFF);
    return section;
}

// The recording with bytes that hold no sync byte between every two packets.
sb::bytes with_junk_between_packets(const sb::bytes& data) {
    sb::bytes out;
    const sb::bytes junk{0x00, 0xFF, 0x46, 0x48, 0xB8};
    for (size_t offset = 0; offset < data.size(); offset += 188) {
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(offset),
                   data.begin() + static_cast<std::ptrdiff_t>(offset + 188));
        out.insert(out.end(), junk.begin(), junk.end());
    }
    return out;
}

sb::run_output run_on(const sb::bytes& data, int run_mode) {
    return sb::run_program(SATSI_BINARY, {sb::temp_file(data), std::to_string(run_mode)});
}

// data with the packet at offset damaged as a lost payload: its adaptation_field_control
// rewritten to afc (2, no payload, or the reserved 0) while its continuity_counter advanced.
// With an adaptation field announced, byte 5 of the lost payload reads as its flags: its
// discontinuity_indicator is kept clear, since a set one would excuse the counter.
sb::bytes with_lost_payload(sb::bytes data, size_t offset, int afc) {
    data[offset + 3] = static_cast<uint8_t>((data[offset + 3] & 0xCF) | afc << 4);
    data[offset + 5] &= 0x7F;
    return data;
}

struct hostile_case {
    std::string name;
    sb::bytes input;
    sb::bytes well_formed; // the part of input that is to show in the output; empty: nothing
};

std::vector<hostile_case> hostile_cases() {
    const network_recording network = recording();
    const sb::bytes no_sync = [] {
        sb::bytes data = random_bytes(65536, 1);
        for (uint8_t& byte : data) {
            byte = byte == 0x47 ? 0x46 : byte;
        }
        return data;
    }();
    std::vector<hostile_case> cases = {
        {"empty", {}, {}},
        {"one_byte", {0x47}, {}},
        {"187_bytes", prefix(network.data, 187), {}},
        {"no_sync_byte", no_sync, {}},
        {"all_sync_bytes", sb::bytes(65536, 0x47), {}},
        {"random_bytes", random_bytes(size_t{1} << 20, 20240601), {}},
        {"nit_lengths_at_maximum", recording({nit_with_lengths_at_maximum(), network_nit()}).data,
         network.data},
        {"nit_claims_4095_bytes", recording({nit_claiming_4095_bytes()}).data, network.data},
        {"ends_inside_the_nit", prefix(network.data, network.nit_offset + 188 + 90),
         prefix(network.data, network.nit_offset)},
        {"ends_inside_the_last_sdt", prefix(network.data, network.last_sdt_offset + 188 + 20),
         prefix(network.data, network.last_sdt_offset)},
        {"ends_inside_a_packet", prefix(network.data, network.data.size() - 100),
         prefix(network.data, network.data.size() - 188)},
        {"junk_between_packets", with_junk_between_packets(network.data), network.data},
    };
    // A table sent twice whose first copy loses the payload of its second packet: the section
    // is read from the repetition, never spliced around the gap.
    const network_recording nit_twice = recording({network_nit(), network_nit()});
    const network_recording sdt_twice = recording({network_nit()}, 1, 2);
    for (const int afc : {2, 0}) {
        const std::string form = afc == 2 ? "no_payload" : "reserved_afc";
        cases.push_back({"nit_" + form,
                         with_lost_payload(nit_twice.data, nit_twice.nit_offset + 188, afc),
                         network.data});
        cases.push_back({"sdt_" + form,
                         with_lost_payload(sdt_twice.data, sdt_twice.last_sdt_offset + 188, afc),
                         network.data});
    }
    return cases;
}

} // namespace

TEST(hostile_input, the_well_formed_recording_prints_in_every_mode) {
    const sb::bytes data = recording().data;
    for (int run_mode = 1; run_mode <= 5; ++run_mode) {
        const sb::run_output run = run_on(data, run_mode);
        EXPECT_EQ(run.status, 0) << "mode " << run_mode;
        EXPECT_NE(run.out, "") << "mode " << run_mode;
    }
}

TEST(hostile_input, prints_only_what_the_well_formed_part_justifies) {
    for (const hostile_case& c : hostile_cases()) {
        for (int run_mode = 1; run_mode <= 5; ++run_mode) {
            const sb::run_output expected = run_on(c.well_formed, run_mode);
            const sb::run_output run = run_on(c.input, run_mode);
            SCOPED_TRACE(c.name + ", mode " + std::to_string(run_mode));
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(run.out, expected.out);
        }
    }
}

TEST(hostile_input, reads_a_fifo_written_in_small_pieces) {
    // The scan may end and close the FIFO before the writer is through; the writer then gets
    // EPIPE instead of a signal that would end this test program.
    std::signal(SIGPIPE, SIG_IGN);
    // Far more than a pipe holds, so that the writer blocks and the reads come short.
    const sb::bytes data = recording({network_nit()}, 4000).data;
    const sb::run_output from_file = run_on(data, 4);
    const std::string path = sb::temp_directory() + "/stream.fifo";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);

    std::thread writer([&path, &data] {
        // Waits for the reader without blocking, so that a satsi that never opens the FIFO
        // fails the test instead of hanging it.
        int fd = -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (fd < 0 && std::chrono::steady_clock::now() < deadline) {
            fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        if (fd < 0) {
            return;
        }
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        // Pieces that never line up with a packet or with the reader's block size.
        constexpr size_t piece = 1000;
        for (size_t offset = 0; offset < data.size(); offset += piece) {
            const size_t count = std::min(piece, data.size() - offset);
            if (write(fd, data.data() + offset, count) != static_cast<ssize_t>(count)) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        close(fd);
    });
    const sb::run_output run = sb::run_program(SATSI_BINARY, {path, "4"});
    writer.join();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, from_file.out);
}

TEST(hostile_input, output_to_a_full_device_fails_with_status_1) {
    const std::string file = sb::temp_file(recording().data);
    for (int run_mode = 1; run_mode <= 5; ++run_mode) {
        const sb::run_output run =
            sb::run_program(SATSI_BINARY, {file, std::to_string(run_mode)}, "/dev/full");
        EXPECT_EQ(run.status, 1) << "mode " << run_mode;
        EXPECT_EQ(run.err, "") << "mode " << run_mode;
    }
}
