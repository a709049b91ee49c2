// Writes transport streams for tests, tools and fuzz seeds: packets, PSI sections, NIT and SDT
// bodies and their descriptors, the way a multiplexer lays them out, or with the lengths of a
// damaged one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace stream_builder {

using bytes = std::vector<uint8_t>;
using packet = std::array<uint8_t, 188>;

// ---- packets (ISO/IEC 13818-1, 2.4.3.2) ----

struct packet_fields {
    int pid = 0;
    bool payload_unit_start_indicator = false;
    bool transport_error_indicator = false;
    int transport_scrambling_control = 0;
    int adaptation_field_control = 1; // 1 payload only, 2 adaptation field only, 3 both
    int continuity_counter = 0;
    // Used when adaptation_field_control & 2: -1 picks the smallest length that holds the flags
    // (and the PCR), or the whole packet when there is no payload. Stuffing fills the rest.
    int adaptation_field_length = -1;
    bool discontinuity_indicator = false;
    std::optional<uint64_t> pcr; // 33-bit base; sets PCR_flag and writes the six PCR bytes
    bytes payload;               // padded with 0xFF to the end of the packet
};

// One packet; a payload longer than its room is cut at the packet's end.
packet build_packet(const packet_fields& fields);

// ---- sections (ISO/IEC 13818-1, 2.4.4) ----

struct section_fields {
    int table_id = 0;
    int table_id_extension = 0;
    bool section_syntax_indicator = true; // false: short header, no CRC unless with_crc
    int version_number = 0;
    int current_next_indicator = 1;
    int section_number = 0;
    int last_section_number = 0;
    bool with_crc = true; // a correct CRC_32; false writes four zero bytes (long header)
    std::optional<int> section_length; // replaces the computed value
    // With section_length: the body is cut so that the section, its CRC_32 included, ends where
    // section_length says, as a section shortened by a damaged length field would be laid out.
    bool cut_to_section_length = false;
};

// A whole section with section_length filled in from the body.
bytes build_section(const section_fields& fields, std::span<const uint8_t> body);

// The MPEG-2 CRC_32 of bytes (polynomial 0x04C11DB7, initial value all ones).
uint32_t crc32_mpeg2(std::span<const uint8_t> data);

// ---- descriptors and table bodies (ARIB STD-B10) ----

// A descriptor: tag, length, body.
bytes descriptor(int tag, std::span<const uint8_t> body);

// A descriptor whose descriptor_length states descriptor_length, whatever the body's size.
bytes descriptor_stating(int tag, int descriptor_length, std::span<const uint8_t> body);

// value written as digits BCD digits, most significant first.
uint32_t to_bcd(uint32_t value, int digits);

struct satellite_delivery {
    uint32_t frequency = 1172748;     // units of 10 kHz (decimal; written as 8 BCD digits)
    uint32_t orbital_position = 1100; // tenths of a degree (written as 4 BCD digits)
    int west_east_flag = 1;
    int polarisation = 1;
    int modulation = 8;
    uint32_t symbol_rate = 288600; // units of 100 symbol/s (written as 7 BCD digits)
    int fec_inner = 8;
};

// Satellite delivery system descriptor (tag 0x43) with an 11-byte body.
bytes satellite_delivery_descriptor(const satellite_delivery& delivery);

// The same with the body's 32-bit BCD fields given raw, for digits above 9.
bytes satellite_delivery_descriptor_raw(uint32_t frequency_bcd, uint16_t orbital_position_bcd,
                                        int west_east_flag, int polarisation, int modulation,
                                        uint32_t symbol_rate_bcd, int fec_inner);

// A length that is set is written in place of the one computed from the bytes, for damaged loops;
// the = std::nullopt keeps aggregate initialisers that leave it out free of warnings.

struct nit_entry {
    int transport_stream_id = 0;
    int original_network_id = 0;
    bytes descriptors;
    std::optional<int> transport_descriptors_length = std::nullopt;
};

// The two loop lengths of a NIT section's body.
struct nit_loop_lengths {
    std::optional<int> network_descriptors_length = std::nullopt;
    std::optional<int> transport_stream_loop_length = std::nullopt;
};

// The header of a NIT actual section: table_id 0x40, section 0, current.
section_fields nit_actual_fields();

// A NIT section (table_id from fields, 0x40 by default) for network_id.
bytes nit_section(int network_id, std::span<const nit_entry> entries,
                  section_fields fields = nit_actual_fields(),
                  std::span<const uint8_t> network_descriptors = {});

// The same with the loop lengths that stated gives in place of the computed ones.
bytes nit_section(int network_id, std::span<const nit_entry> entries, section_fields fields,
                  std::span<const uint8_t> network_descriptors, const nit_loop_lengths& stated);

// Service descriptor (tag 0x48): service_type, provider name, service name.
bytes service_descriptor(int service_type, std::span<const uint8_t> provider_name,
                         std::span<const uint8_t> service_name);

// Network name descriptor (tag 0x40): the name's bytes.
bytes network_name_descriptor(std::span<const uint8_t> name);

struct service_list_entry {
    int service_id = 0;
    int service_type = 0;
};

// Service list descriptor (tag 0x41): service_id and service_type of each service.
bytes service_list_descriptor(std::span<const service_list_entry> services);

struct terrestrial_delivery {
    int area_code = 0;          // 12 bits
    int guard_interval = 0;     // 0 1/32, 1 1/16, 2 1/8, 3 1/4
    int transmission_mode = 0;  // 0 mode 1, 1 mode 2, 2 mode 3
    std::vector<int> frequency; // units of 1/7 MHz
};

// Terrestrial delivery system descriptor (tag 0xFA).
bytes terrestrial_delivery_system_descriptor(const terrestrial_delivery& delivery);

// The frequency field of the terrestrial delivery system descriptor for the centre of UHF
// channel channel (13 to 62): 473 + 6 (channel - 13) + 1/7 MHz in units of 1/7 MHz.
int uhf_channel_frequency(int channel);

struct transmission_type {
    int transmission_type_info = 0;
    std::vector<int> service_id;
};

// TS information descriptor (tag 0xCD): remote_control_key_id, ts_name, then per transmission
// type its info byte and its services.
bytes ts_information_descriptor(int remote_control_key_id, std::span<const uint8_t> ts_name,
                                std::span<const transmission_type> transmission_types);

// Partial reception descriptor (tag 0xFB): the services of the one-segment layer.
bytes partial_reception_descriptor(std::span<const int> service_id);

struct sdt_service {
    int service_id = 0;
    int EIT_user_defined_flags = 0;
    int EIT_schedule_flag = 0;
    int EIT_present_following_flag = 0;
    int running_status = 4;
    int free_CA_mode = 0;
    bytes descriptors;
    std::optional<int> descriptors_loop_length = std::nullopt; // stated as nit_entry's length
};

// An SDT section: table_id 0x42 (actual) or 0x46 (other) is fields.table_id.
bytes sdt_section(section_fields fields, int original_network_id,
                  std::span<const sdt_service> services);

// ---- packetising and whole streams ----

enum class section_packing {
    packed,         // a section begins right behind the one before, as multiplexers pack them
    one_per_packet, // every section begins a new packet; the rest of the last is 0xFF stuffing
};

// Cuts sections into packets of pid, counting continuity_counter on from its value.
std::vector<packet> packetise(int pid, int& continuity_counter, std::span<const bytes> sections,
                              section_packing packing = section_packing::one_per_packet);

// Cuts a run of payload bytes into packets of pid, counting continuity_counter on from its value:
// the first packet sets payload_unit_start_indicator and carries pointer_field (any value, for
// damaged streams) before the bytes, the rest carry 184 bytes each, the last padded with 0xFF.
std::vector<packet> packetise_pointed(int pid, int& continuity_counter, int pointer_field,
                                      std::span<const uint8_t> payload_bytes);

// A transport stream under construction, with a continuity counter per PID.
struct stream {
    bytes data;
    std::array<int, 8192> continuity{};

    void add(const packet& p);
    void add(std::span<const packet> packets);
    // Packetises sections on pid with this stream's counter for pid.
    void add_sections(int pid, std::span<const bytes> sections,
                      section_packing packing = section_packing::one_per_packet);
    void add_section(int pid, const bytes& section);
    // A null packet (PID 0x1FFF).
    void add_null();
};

// A copy of whole 188-byte packets damaged as recordings are, by a generator seeded with seed:
// of every rate packets about one each is dropped, repeated, given a flipped bit in bytes 1 to 5
// (header and adaptation field flags), given a changed payload byte, or preceded by junk bytes.
bytes damaged(std::span<const uint8_t> packets, uint32_t seed, int rate = 20);

// Writes bytes to path; false on failure.
bool write_file(const std::string& path, std::span<const uint8_t> data);

// The whole content of the file at path, byte for byte; empty when it cannot be read.
std::string read_file(const std::string& path);

} // namespace stream_builder
