/*
 * Lays out MPEG transport streams byte by byte, from descriptors up to packets and files. The
 * descriptor makers return byte vectors that the table makers place in their loops; build_section
 * puts the header before a body and the CRC_32 behind it, and the packetisers cut finished
 * sections into 188-byte packets through build_packet. Lengths come from bytes that are already
 * built, so the inner part is made first, and several functions take a stated length instead, to
 * write damaged input. The continuity array of a stream carries the counters from one call to the
 * next, while damaged works afterwards on finished packets.
 */
#include "stream_builder.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

namespace stream_builder {

namespace {

// Big-endian, as the multi-byte fields of sections are; the casts drop bits above the sixteenth.
void put16(bytes& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

void put32(bytes& out, uint32_t value) {
    put16(out, value >> 16);
    put16(out, value & 0xFFFF);
}

// A 12-bit length field behind four reserved bits set to one.
void put_length_field(bytes& out, std::optional<int> stated, size_t size) {
    // Only the length field follows a stated value; the caller still appends the real bytes. The
    // mask keeps the four reserved bits intact: 13 bytes give F0 0D.
    const int length = stated.value_or(static_cast<int>(size));
    put16(out, 0xF000u | (static_cast<uint32_t>(length) & 0x0FFF));
}

void append(bytes& out, std::span<const uint8_t> more) {
    out.insert(out.end(), more.begin(), more.end());
}

} // namespace

// Starts from a packet full of 0xFF, so whatever is not written later, in the adaptation field or
// behind a short payload, is already stuffing.
packet build_packet(const packet_fields& fields) {
    packet p;
    p.fill(0xFF);
    p[0] = 0x47;
    // The 13-bit PID is split 5 and 8: PID 0x01F0 with the start indicator set gives 41 F0. Bits
    // of a larger pid are masked off here so that they cannot reach the flags.
    p[1] = static_cast<uint8_t>((fields.transport_error_indicator ? 0x80 : 0) |
                                (fields.payload_unit_start_indicator ? 0x40 : 0) |
                                ((fields.pid >> 8) & 0x1F));
    p[2] = static_cast<uint8_t>(fields.pid);
    p[3] = static_cast<uint8_t>((fields.transport_scrambling_control & 3) << 6 |
                                (fields.adaptation_field_control & 3) << 4 |
                                (fields.continuity_counter & 0x0F));
    size_t position = 4;
    // Bit 2 announces an adaptation field and bit 1 a payload, so the value 3 runs both branches
    // and the payload begins where the field ends.
    if ((fields.adaptation_field_control & 2) != 0) {
        int length = fields.adaptation_field_length;
        if (length < 0) {
            // Without a payload the field must fill the packet: 188 - 4 header bytes - 1 length
            // byte = 183. With one, 7 holds the flags byte and six PCR bytes, and 1 the flags byte
            // alone.
            length = (fields.adaptation_field_control & 1) == 0 ? 183 : (fields.pcr ? 7 : 1);
        }
        p[4] = static_cast<uint8_t>(length);
        // A field of length 0 has no flags byte; p[5] then already belongs to the payload.
        if (length > 0) {
            p[5] = static_cast<uint8_t>((fields.discontinuity_indicator ? 0x80 : 0) |
                                        (fields.pcr ? 0x10 : 0));
        }
        // The PCR is written only where the field has room for it, so a shorter stated length sets
        // the flag without the six bytes.
        if (fields.pcr && length >= 7) {
            // The 33 bits are spread over four whole bytes and the top bit of p[10]. The 0x7E
            // behind that bit is six reserved ones and the high bit of the 9-bit extension, which
            // stays 0 together with p[11].
            const uint64_t base = *fields.pcr & ((uint64_t{1} << 33) - 1);
            p[6] = static_cast<uint8_t>(base >> 25);
            p[7] = static_cast<uint8_t>(base >> 17);
            p[8] = static_cast<uint8_t>(base >> 9);
            p[9] = static_cast<uint8_t>(base >> 1);
            p[10] = static_cast<uint8_t>((base & 1) << 7 | 0x7E);
            p[11] = 0;
        }
        // A stated length beyond 183 would put the payload's start behind the packet; the clamp to
        // 188 leaves it no room instead.
        position = std::min<size_t>(5 + static_cast<size_t>(length), p.size());
    }
    if ((fields.adaptation_field_control & 1) != 0) {
        const size_t room = p.size() - position;
        const size_t count = std::min(room, fields.payload.size());
        std::copy_n(fields.payload.begin(), count,
                    p.begin() + static_cast<std::ptrdiff_t>(position));
    }
    return p;
}

// Works from the most significant bit down with no final inversion, so running it over a section
// together with its correct CRC_32 gives 0.
uint32_t crc32_mpeg2(std::span<const uint8_t> data) {
    uint32_t crc = 0xFFFFFFFF;
    for (uint8_t byte : data) {
        crc ^= static_cast<uint32_t>(byte) << 24;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x80000000) != 0 ? (crc << 1) ^ 0x04C11DB7 : crc << 1;
        }
    }
    return crc;
}

// section_length counts what follows the length field: 5 bytes of long header, the body and 4 of
// CRC_32. An SDT body of 3 bytes gives 12, written B0 0C, and a section of 15 bytes in all. The
// field has 12 bits, so the body must be small enough for the sum to stay within 4095.
bytes build_section(const section_fields& fields, std::span<const uint8_t> body) {
    // A long header keeps the four CRC_32 bytes even when with_crc is false; a short one has them
    // only when it is true.
    const bool crc = fields.section_syntax_indicator || fields.with_crc;
    int length = static_cast<int>(body.size()) + (crc ? 4 : 0);
    if (fields.section_syntax_indicator) {
        length += 5;
    }
    if (fields.section_length) {
        length = *fields.section_length;
        if (fields.cut_to_section_length) {
            // Works back from the stated length to the body: 12 with a long header leaves 12 - 5 -
            // 4 = 3 bytes. A length too small for header and CRC_32 gives an empty body, and a
            // body shorter than the room is not padded.
            const int room = length - (fields.section_syntax_indicator ? 5 : 0) - (crc ? 4 : 0);
            body = body.first(std::min(body.size(), static_cast<size_t>(std::max(room, 0))));
        }
    }
    bytes out;
    out.push_back(static_cast<uint8_t>(fields.table_id));
    put16(out, (fields.section_syntax_indicator ? 0x8000u : 0u) | 0x3000u |
                   (static_cast<uint32_t>(length) & 0x0FFF));
    if (fields.section_syntax_indicator) {
        put16(out, static_cast<uint32_t>(fields.table_id_extension) & 0xFFFF);
        // The two top bits are reserved ones: version 3, current, gives 0xC0 | 3 << 1 | 1 = 0xC7.
        out.push_back(static_cast<uint8_t>(0xC0 | (fields.version_number & 0x1F) << 1 |
                                           (fields.current_next_indicator & 1)));
        out.push_back(static_cast<uint8_t>(fields.section_number));
        out.push_back(static_cast<uint8_t>(fields.last_section_number));
    }
    append(out, body);
    if (crc) {
        // Must come last, since it covers every byte before it, a stated section_length included.
        // A section with a wrong length can therefore still carry a CRC_32 that matches its bytes.
        put32(out, fields.with_crc ? crc32_mpeg2(out) : 0);
    }
    return out;
}

// The length field is one byte, so the body must stay within 255 bytes for the two to agree.
bytes descriptor(int tag, std::span<const uint8_t> body) {
    return descriptor_stating(tag, static_cast<int>(body.size()), body);
}

bytes descriptor_stating(int tag, int descriptor_length, std::span<const uint8_t> body) {
    bytes out{static_cast<uint8_t>(tag), static_cast<uint8_t>(descriptor_length)};
    append(out, body);
    return out;
}

// Takes digits from the lowest up, one per nibble: 1172748 with 8 digits gives 0x01172748. Digits
// beyond the count are dropped, and digits may be 8 at most, the nibbles of the result.
uint32_t to_bcd(uint32_t value, int digits) {
    uint32_t out = 0;
    for (int digit = 0; digit < digits; ++digit) {
        out |= (value % 10) << (4 * digit);
        value /= 10;
    }
    return out;
}

bytes satellite_delivery_descriptor_raw(uint32_t frequency_bcd, uint16_t orbital_position_bcd,
                                        int west_east_flag, int polarisation, int modulation,
                                        uint32_t symbol_rate_bcd, int fec_inner) {
    bytes body;
    put32(body, frequency_bcd);
    put16(body, orbital_position_bcd);
    body.push_back(static_cast<uint8_t>((west_east_flag & 1) << 7 | (polarisation & 3) << 5 |
                                        (modulation & 0x1F)));
    // Seven BCD digits share the word with fec_inner in the lowest nibble: 0x0288600 and 8 give
    // 0x02886008.
    put32(body, (symbol_rate_bcd & 0x0FFFFFFF) << 4 | (static_cast<uint32_t>(fec_inner) & 0x0F));
    return descriptor(0x43, body);
}

bytes satellite_delivery_descriptor(const satellite_delivery& d) {
    return satellite_delivery_descriptor_raw(
        to_bcd(d.frequency, 8), static_cast<uint16_t>(to_bcd(d.orbital_position, 4)),
        d.west_east_flag, d.polarisation, d.modulation, to_bcd(d.symbol_rate, 7), d.fec_inner);
}

section_fields nit_actual_fields() {
    section_fields fields;
    fields.table_id = 0x40;
    return fields;
}

// Passes loop lengths with nothing set, so both are computed.
bytes nit_section(int network_id, std::span<const nit_entry> entries, section_fields fields,
                  std::span<const uint8_t> network_descriptors) {
    return nit_section(network_id, entries, fields, network_descriptors, nit_loop_lengths{});
}

// Each loop is built before the length that precedes it. An entry takes 6 bytes plus its
// descriptors, so one bare entry makes a body of 2 + 2 + 6 = 10 bytes. fields is a copy, and its
// table_id_extension is always replaced by network_id.
bytes nit_section(int network_id, std::span<const nit_entry> entries, section_fields fields,
                  std::span<const uint8_t> network_descriptors, const nit_loop_lengths& stated) {
    bytes loop;
    for (const nit_entry& entry : entries) {
        put16(loop, static_cast<uint32_t>(entry.transport_stream_id));
        put16(loop, static_cast<uint32_t>(entry.original_network_id));
        put_length_field(loop, entry.transport_descriptors_length, entry.descriptors.size());
        append(loop, entry.descriptors);
    }
    bytes body;
    put_length_field(body, stated.network_descriptors_length, network_descriptors.size());
    append(body, network_descriptors);
    put_length_field(body, stated.transport_stream_loop_length, loop.size());
    append(body, loop);
    fields.table_id_extension = network_id;
    return build_section(fields, body);
}

// Each name follows a length byte of its own, and type, lengths and names together must fit in 255
// bytes: a provider of 1 byte and a name of 251 fill it exactly, 1 + 1 + 1 + 1 + 251.
bytes service_descriptor(int service_type, std::span<const uint8_t> provider_name,
                         std::span<const uint8_t> service_name) {
    bytes body{static_cast<uint8_t>(service_type), static_cast<uint8_t>(provider_name.size())};
    append(body, provider_name);
    body.push_back(static_cast<uint8_t>(service_name.size()));
    append(body, service_name);
    return descriptor(0x48, body);
}

bytes network_name_descriptor(std::span<const uint8_t> name) {
    return descriptor(0x40, name);
}

bytes service_list_descriptor(std::span<const service_list_entry> services) {
    bytes body;
    for (const service_list_entry& s : services) {
        put16(body, static_cast<uint32_t>(s.service_id));
        body.push_back(static_cast<uint8_t>(s.service_type));
    }
    return descriptor(0x41, body);
}

bytes terrestrial_delivery_system_descriptor(const terrestrial_delivery& d) {
    bytes body;
    // Twelve bits of area, two of guard interval, two of mode: area 0, guard 3 and mode 2 give
    // 0x000E.
    put16(body, (static_cast<uint32_t>(d.area_code) & 0x0FFF) << 4 |
                    (static_cast<uint32_t>(d.guard_interval) & 3) << 2 |
                    (static_cast<uint32_t>(d.transmission_mode) & 3));
    for (int frequency : d.frequency) {
        put16(body, static_cast<uint32_t>(frequency));
    }
    return descriptor(0xFA, body);
}

// Multiplying by 7 first keeps the odd 1/7 MHz exact in integers: channel 13 gives 473 * 7 + 1 =
// 3312, channel 62 gives 767 * 7 + 1 = 5370.
int uhf_channel_frequency(int channel) {
    return (473 + 6 * (channel - 13)) * 7 + 1;
}

// One byte holds the name's length in six bits and the number of types in two, so the limits are
// 63 bytes and 3 types: 5 bytes and 2 types give 0x16.
bytes ts_information_descriptor(int remote_control_key_id, std::span<const uint8_t> ts_name,
                                std::span<const transmission_type> transmission_types) {
    bytes body{
        static_cast<uint8_t>(remote_control_key_id),
        static_cast<uint8_t>((ts_name.size() & 0x3F) << 2 | (transmission_types.size() & 3))};
    append(body, ts_name);
    for (const transmission_type& t : transmission_types) {
        body.push_back(static_cast<uint8_t>(t.transmission_type_info));
        body.push_back(static_cast<uint8_t>(t.service_id.size()));
        for (int id : t.service_id) {
            put16(body, static_cast<uint32_t>(id));
        }
    }
    return descriptor(0xCD, body);
}

bytes partial_reception_descriptor(std::span<const int> service_id) {
    bytes body;
    for (int id : service_id) {
        put16(body, static_cast<uint32_t>(id));
    }
    return descriptor(0xFB, body);
}

// Unlike nit_section it leaves fields as given, so the caller sets both table_id and the
// transport_stream_id in table_id_extension. Each service takes 5 bytes plus its descriptors.
bytes sdt_section(section_fields fields, int original_network_id,
                  std::span<const sdt_service> services) {
    bytes body;
    put16(body, static_cast<uint32_t>(original_network_id));
    body.push_back(0xFF); // reserved_future_use
    for (const sdt_service& s : services) {
        const int loop_length =
            s.descriptors_loop_length.value_or(static_cast<int>(s.descriptors.size()));
        put16(body, static_cast<uint32_t>(s.service_id));
        body.push_back(static_cast<uint8_t>(0xE0 | (s.EIT_user_defined_flags & 7) << 2 |
                                            (s.EIT_schedule_flag & 1) << 1 |
                                            (s.EIT_present_following_flag & 1)));
        // Status, CA bit and length share 16 bits: running_status 4, no CA and 20 bytes of
        // descriptors give 0x8014.
        put16(body,
              static_cast<uint32_t>((s.running_status & 7) << 13 | (s.free_CA_mode & 1) << 12) |
                  (static_cast<uint32_t>(loop_length) & 0x0FFF));
        append(body, s.descriptors);
    }
    return build_section(fields, body);
}

std::vector<packet> packetise(int pid, int& continuity_counter, std::span<const bytes> sections,
                              section_packing packing) {
    std::vector<packet> out;
    // Every packet of either packing goes through here, so the caller's counter advances once per
    // packet and wraps from 15 to 0.
    auto emit = [&](bool start, const bytes& payload) {
        packet_fields f;
        f.pid = pid;
        f.payload_unit_start_indicator = start;
        f.continuity_counter = continuity_counter;
        f.payload = payload;
        continuity_counter = (continuity_counter + 1) & 0x0F;
        out.push_back(build_packet(f));
    };
    if (packing == section_packing::one_per_packet) {
        for (const bytes& section : sections) {
            size_t position = 0;
            bool first = true;
            // Runs once even for an empty section, which still gets a packet with its
            // pointer_field. A section of 200 bytes takes two packets, 183 bytes behind the
            // pointer_field and then 17.
            do {
                bytes payload;
                if (first) {
                    payload.push_back(0); // pointer_field
                }
                const size_t room = 184 - payload.size();
                const size_t count = std::min(room, section.size() - position);
                payload.insert(payload.end(),
                               section.begin() + static_cast<std::ptrdiff_t>(position),
                               section.begin() + static_cast<std::ptrdiff_t>(position + count));
                position += count;
                emit(first, payload);
                first = false;
            } while (position < section.size());
        }
        return out;
    }
    // Packed: the sections back to back; a packet in which a section begins carries a
    // pointer_field to the first such beginning (ISO/IEC 13818-1, 2.4.4.2).
    bytes all;
    std::vector<size_t> starts;
    for (const bytes& section : sections) {
        starts.push_back(all.size());
        append(all, section);
    }
    size_t position = 0;
    size_t next_start = 0; // index into starts of the first start at or after position
    while (position < all.size()) {
        // Strictly less, so that a section beginning exactly at position is kept and gets
        // pointer_field 0.
        while (next_start < starts.size() && starts[next_start] < position) {
            ++next_start;
        }
        // The pointer_field costs a byte, so only 183 section bytes fit, at position to position +
        // 182; a start beyond those is not in this packet.
        const bool start_here = next_start < starts.size() && starts[next_start] < position + 183;
        bytes payload;
        size_t room = 184;
        if (start_here) {
            // Counts the bytes of the earlier section still to come. With sections of 190 and 20
            // bytes the first packet takes 183, and the second points 7 bytes ahead, 190 - 183.
            payload.push_back(static_cast<uint8_t>(starts[next_start] - position));
            room = 183;
        } else if (next_start < starts.size() && starts[next_start] == position + 183) {
            // Taking 184 bytes would put the section's first byte at the end of a packet without a
            // pointer_field. Stopping one short leaves a single 0xFF there, and the next packet
            // starts the section with pointer_field 0.
            room = 183; // the next section may only begin in a packet that points at it
        }
        const size_t count = std::min(room, all.size() - position);
        payload.insert(payload.end(), all.begin() + static_cast<std::ptrdiff_t>(position),
                       all.begin() + static_cast<std::ptrdiff_t>(position + count));
        position += count;
        emit(start_here, payload);
    }
    return out;
}

std::vector<packet> packetise_pointed(int pid, int& continuity_counter, int pointer_field,
                                      std::span<const uint8_t> payload_bytes) {
    std::vector<packet> out;
    // The pointer_field is put in front of the bytes and cut along with them, so the first packet
    // holds 183 of them, and an empty payload still makes one packet.
    bytes rest{static_cast<uint8_t>(pointer_field)};
    append(rest, payload_bytes);
    size_t position = 0;
    do {
        packet_fields f;
        f.pid = pid;
        f.payload_unit_start_indicator = position == 0;
        f.continuity_counter = continuity_counter;
        const size_t count = std::min<size_t>(184, rest.size() - position);
        f.payload.assign(rest.begin() + static_cast<std::ptrdiff_t>(position),
                         rest.begin() + static_cast<std::ptrdiff_t>(position + count));
        position += count;
        continuity_counter = (continuity_counter + 1) & 0x0F;
        out.push_back(build_packet(f));
    } while (position < rest.size());
    return out;
}

void stream::add(const packet& p) {
    data.insert(data.end(), p.begin(), p.end());
}

void stream::add(std::span<const packet> packets) {
    for (const packet& p : packets) {
        add(p);
    }
}

void stream::add_sections(int pid, std::span<const bytes> sections, section_packing packing) {
    // The counter is passed by reference, so a later call for the same PID carries on where this
    // one stopped. pid indexes the array and must lie in 0 to 8191.
    add(packetise(pid, continuity[static_cast<size_t>(pid)], sections, packing));
}

void stream::add_section(int pid, const bytes& section) {
    add_sections(pid, std::span<const bytes>(&section, 1));
}

// Leaves the continuity array alone: null packets are written with counter 0, whatever went
// before.
void stream::add_null() {
    packet_fields f;
    f.pid = 0x1FFF;
    add(build_packet(f));
}

// One draw per packet from 0 to rate - 1 picks the damage, and 5 upwards means none: at rate 20
// about 5 packets in 20 are hit. rate must be positive, and at least 5 for all kinds to occur.
// Bytes behind the last whole packet are not copied.
bytes damaged(std::span<const uint8_t> packets, uint32_t seed, int rate) {
    std::mt19937 generator(seed);
    const auto below = [&generator](size_t bound) { return generator() % bound; };
    bytes out;
    for (size_t offset = 0; offset + 188 <= packets.size(); offset += 188) {
        bytes p(packets.begin() + static_cast<std::ptrdiff_t>(offset),
                packets.begin() + static_cast<std::ptrdiff_t>(offset + 188));
        switch (below(static_cast<size_t>(rate))) {
        case 0: // dropped
            continue;
        case 1: // repeated
            // The copy below the switch adds the second one, with the same continuity counter.
            out.insert(out.end(), p.begin(), p.end());
            break;
        case 2:
            // Starts at byte 1, so the sync byte survives and the damage stays in the fields
            // behind it.
            p[1 + below(5)] ^= static_cast<uint8_t>(1u << below(8));
            break;
        case 3:
            p[4 + below(184)] = static_cast<uint8_t>(generator());
            break;
        case 4:
            // One to seven bytes of 0x40 to 0x45, never the sync value 0x47, push all later
            // packets off their multiple of 188.
            out.insert(out.end(), 1 + below(7), static_cast<uint8_t>(0x40 + below(6)));
            break;
        default:
            break;
        }
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

bool write_file(const std::string& path, std::span<const uint8_t> data) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written =
        data.empty() || std::fwrite(data.data(), 1, data.size(), file) == data.size();
    // fclose stands first so that the file is closed even after a short write; its result counts
    // because buffered bytes may fail only then.
    return std::fclose(file) == 0 && written;
}

// An empty file and one that cannot be opened give the same empty string, so a caller cannot tell
// them apart.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace stream_builder
