/*
 * Generates the benchmark recording one block at a time: each call builds the table sections
 * first, then fills up to the fixed packet count with audio, null and video packets. The block
 * serial, random state and continuity counters live in the recording passed in, so successive
 * calls on one object continue the same stream, and a fresh object draws the same payload bytes
 * again. The caller must use each block before asking for the next, which replaces it.
 */
#include "worst_case_stream.h"

#include <array>
#include <span>
#include <vector>

#include "broadcast_pids.h"

namespace sb = stream_builder;

namespace {

constexpr int network_id = 4;

// The transport streams of the network (id, frequency in 10 kHz); the last has no SDT section.
constexpr std::array<std::array<int, 2>, 12> transports{{
    {0x4010, 1172748},
    {0x4011, 1172748},
    {0x4031, 1176584},
    {0x4030, 1176584},
    {0x4450, 1180420},
    {0x4451, 1180420},
    {0x4470, 1184256},
    {0x4671, 1184256},
    {0x4672, 1184256},
    {0x4090, 1188092},
    {0x46B0, 1191928},
    {0x40D1, 1203176},
}};
// Divisor for choosing SDT sections: with 12 entries it is 11, so index 11 is never picked. An
// entry appended to the table takes over the undescribed role.
constexpr size_t described_transports = transports.size() - 1;

// One xorshift step. The state must not be zero, since zero maps to itself and every payload byte
// would then be 0.
uint64_t next_random(worst_case_stream& recording) {
    uint64_t& x = recording.random_state;
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
}

sb::bytes random_payload(worst_case_stream& recording, size_t size) {
    sb::bytes out(size);
    // One draw gives eight bytes, lowest first. The unused rest of the last draw is dropped: 60
    // bytes take 8 draws and use 4 bytes of the eighth.
    for (size_t index = 0; index < size; index += 8) {
        const uint64_t value = next_random(recording);
        for (size_t byte = 0; byte < 8 && index + byte < size; ++byte) {
            out[index + byte] = static_cast<uint8_t>(value >> (8 * byte));
        }
    }
    return out;
}

// One packet of pid with the stream's next continuity_counter.
void add_packet(worst_case_stream& recording, sb::packet_fields fields) {
    // A reference, so the step below carries over to the PID's next packet, even in a later block.
    int& counter = recording.stream.continuity[static_cast<size_t>(fields.pid)];
    fields.continuity_counter = counter;
    counter = (counter + 1) & 0x0F;
    recording.stream.add(sb::build_packet(fields));
}

sb::bytes network_nit() {
    std::vector<sb::nit_entry> entries;
    for (const auto& [id, frequency] : transports) {
        sb::satellite_delivery delivery;
        delivery.frequency = static_cast<uint32_t>(frequency);
        entries.push_back({id, network_id, sb::satellite_delivery_descriptor(delivery)});
    }
    sb::section_fields fields;
    fields.table_id = 0x40;
    return sb::nit_section(network_id, entries, fields);
}

// The SDT section of one described transport stream, with three television services.
sb::bytes transport_sdt(size_t index) {
    const sb::bytes provider{0x0E, 'B', 'S'};
    std::vector<sb::sdt_service> services;
    for (int service = 0; service < 3; ++service) {
        // Kanji and alphanumerics, as real service names mix them.
        const sb::bytes name{0x46, 0x7C, 0x4B, 0x5C,
                             0x0E, 'B',  'S',  static_cast<uint8_t>('1' + service)};
        // Steps of 10 keep the ids of different streams apart: index 0 gives 100 to 102, index 10
        // gives 200 to 202.
        services.push_back({.service_id = 100 + 10 * static_cast<int>(index) + service,
                            .EIT_schedule_flag = 1,
                            .EIT_present_following_flag = 1,
                            .descriptors = sb::service_descriptor(1, provider, name)});
    }
    sb::section_fields fields;
    fields.table_id = index == 0 ? 0x42 : 0x46;
    fields.table_id_extension = transports[index][0];
    return sb::sdt_section(fields, network_id, services);
}

// A section of table_id with a body of random bytes, for the tables that satsi passes over.
sb::bytes other_section(worst_case_stream& recording, int table_id, size_t body_size) {
    sb::section_fields fields;
    fields.table_id = table_id;
    fields.table_id_extension = 0x0400;
    return sb::build_section(fields, random_payload(recording, body_size));
}

} // namespace

void worst_case_stream_next_block(worst_case_stream& recording) {
    sb::stream& stream = recording.stream;
    stream.data.clear();
    const uint64_t serial = recording.block_serial++;
    // Per block of 4000 packets, close to a BS recording: NIT 2, SDT 2, PAT 1, PMT 1, EIT 60,
    // audio 160, null 120, the rest video with a PCR in every 40th packet.
    stream.add_sections(network_information_pid, std::vector<sb::bytes>{network_nit()});
    // Two streams a block in rotation: block 0 carries indexes 0 and 1, block 5 carries 10 and 0,
    // so six blocks describe all eleven.
    stream.add_sections(
        service_description_pid,
        std::vector<sb::bytes>{transport_sdt(2 * serial % described_transports),
                               transport_sdt((2 * serial + 1) % described_transports)},
        sb::section_packing::packed);
    stream.add_sections(program_association_pid,
                        std::vector<sb::bytes>{other_section(recording, 0x00, 8)});
    stream.add_sections(pmt_pid, std::vector<sb::bytes>{other_section(recording, 0x02, 60)});
    std::vector<sb::bytes> eit;
    for (int section = 0; section < 20; ++section) {
        eit.push_back(other_section(recording, 0x4E, 500));
    }
    stream.add_sections(event_information_pid, eit, sb::section_packing::packed);
    const int table_packets = static_cast<int>(stream.data.size() / 188);
    // Starting at the table packets already added makes index the packet's place in the block.
    for (int index = table_packets; index < worst_case_block_packets; ++index) {
        sb::packet_fields fields;
        // Tested first, so index 825, a multiple of both 25 and 33, is audio.
        if (index % 25 == 0) {
            fields.pid = audio_pid;
            fields.payload_unit_start_indicator = index % 50 == 0;
            fields.payload = random_payload(recording, 184);
        } else if (index % 33 == 0) {
            fields.pid = ts_null_pid;
            fields.payload = sb::bytes(184, 0xFF);
        } else {
            fields.pid = video_pid;
            if (index % 40 == 0) {
                fields.adaptation_field_control = 3;
                // Derived from the packet's place in the whole recording, so it keeps rising
                // across blocks: block 1, index 120 gives (4000 + 120) * 30 = 123600.
                fields.pcr =
                    (serial * worst_case_block_packets + static_cast<uint64_t>(index)) * 30;
            }
            fields.payload = random_payload(recording, 184);
        }
        // Null packets carry no meaningful continuity_counter, so they bypass the counting.
        if (fields.pid == ts_null_pid) {
            recording.stream.add(sb::build_packet(fields));
        } else {
            add_packet(recording, fields);
        }
    }
}
