// Writes the fuzz seed corpus and the regression inputs that the build makes.
// Seeds, the start of every run's evolving corpus, small and realistic: whole streams for the
// scan fuzzer (a few networks, split across packets, then damaged one way each), broadcast
// names for the text fuzzer, the same streams with a terrestrial channel for the channels
// fuzzer, once per output format, and their sections as table dumps for the catalogue fuzzer.
// Regression inputs, run once through their targets before they fuzz: the hostile
// constructions of support/hostile_tables.h, as streams for the channels fuzzer (printed in
// every format), the scan and packet source fuzzers, and as table dumps for the catalogue
// fuzzer, each large enough that a cost growing faster than its size passes the targets' time
// limit per input.
// Usage: satsi_fuzz_seeds SEED_DIR REGRESSION_DIR (each with scan, text, channels and catalog)
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "broadcast_pids.h"
#include "hostile_tables.h"
#include "stream_builder.h"

namespace sb = stream_builder;

namespace {

// Names in the ARIB STD-B24 8-unit code, each leaning on a different part of it.
const std::vector<sb::bytes> arib_names = {
    {0x0E, 'Q', 'Z', 'X', ' ', 'S', 'A', 'T'},              // LS1: alphanumerics into GL
    {0x46, 0x7C, 0x4B, 0x5C, 0x0E, 'B', 'S'},               // kanji (the initial G0), then LS1
    {0xA4, 0xCB, 0xA4, 0xDB, 0xA4, 0xF3},                   // hiragana in GR, the initial G2
    {0x1B, 0x7C, 0xB9, 0xAB, 0xA5},                         // LS3R: katakana into GR
    {0x89, 0x0E, 'Q', 'U', 'U', 'X', 'Y', 0x8A, 0x20},      // MSZ, NSZ and the space
    {0x1B, 0x24, 0x42, 0x30, 0x21, 0x1B, 0x28, 0x4A, '2'},  // designations of G0
    {0x1B, 0x29, 0x31, 0x0E, 0x21, 0x19, 0x21, 0x1D, 0x22}, // G1 katakana, SS2, SS3
    {0x1B, 0x24, 0x29, 0x42, 0x0E, 0x30, 0x21, 0x0F, 0x1B}, // two-byte G1, LS0, a cut escape
    {0x7A, 0x56, 0x75, 0x21, 0x1B, 0x24, 0x3B, 0x7E, 0x41}, // additional symbols and kanji
    {0x1B, 0x28, 0x20, 0x41, 0x21, 0x1B, 0x24, 0x39, 0x24, 0x77}, // DRCS-1, JIS X 0213 plane 1
    {0x1B, 0x29, 0x49, 0x0E, 0x31, 0x90, 0x20, 0x41, 0x95, 0x40, 0x21, 0x95, 0x4F}, // controls
};

struct transport {
    int transport_stream_id;
    uint32_t frequency; // units of 10 kHz
    int service_count;
};

struct network {
    int network_id;
    std::vector<transport> transports;
};

// A BS-like network: two transport streams per transponder, three services each.
const network bs_network = {4,
                            {{0x4010, 1172748, 3},
                             {0x4011, 1172748, 2},
                             {0x4030, 1176584, 3},
                             {0x4031, 1176584, 1},
                             {0x40D0, 1203176, 2}}};

// A CS-like network: many transport streams, so that its NIT section spans several packets.
network cs_network() {
    network out{7, {}};
    for (int index = 0; index < 12; ++index) {
        out.transports.push_back(
            {0x6000 + 0x20 * index, static_cast<uint32_t>(1261300 + 4000 * index), 1 + index % 3});
    }
    return out;
}

// The NIT section of the network, one satellite delivery system descriptor per stream.
sb::bytes nit_of(const network& net) {
    std::vector<sb::nit_entry> entries;
    for (const transport& ts : net.transports) {
        sb::satellite_delivery delivery;
        delivery.frequency = ts.frequency;
        delivery.polarisation = ts.transport_stream_id & 1;
        entries.push_back(
            {ts.transport_stream_id, net.network_id, sb::satellite_delivery_descriptor(delivery)});
    }
    return sb::nit_section(net.network_id, entries);
}

// The SDT section 0 of one transport stream: table_id 0x42 for the carrying stream, else 0x46.
sb::bytes sdt_of(const network& net, const transport& ts, bool actual) {
    std::vector<sb::sdt_service> services;
    for (int index = 0; index < ts.service_count; ++index) {
        const int service_id = (ts.transport_stream_id & 0x1F0) / 2 + index;
        const sb::bytes& provider = arib_names[static_cast<size_t>(index) % arib_names.size()];
        const sb::bytes& name = arib_names[static_cast<size_t>(service_id + 3) % arib_names.size()];
        services.push_back(
            {.service_id = service_id,
             .EIT_schedule_flag = 1,
             .EIT_present_following_flag = 1,
             .descriptors = sb::service_descriptor(index == 2 ? 0xC0 : 1, provider, name)});
    }
    return sb::sdt_section(
        {.table_id = actual ? 0x42 : 0x46, .table_id_extension = ts.transport_stream_id},
        net.network_id, services);
}

// A video packet with a PCR, and an audio packet: the traffic between the tables.
void add_elementary_packets(sb::stream& out, int serial) {
    sb::packet_fields video;
    video.pid = video_pid;
    video.adaptation_field_control = 3;
    video.pcr = static_cast<uint64_t>(serial) * 2700;
    video.continuity_counter = out.continuity[video_pid];
    video.payload = sb::bytes(176, static_cast<uint8_t>(serial));
    out.continuity[video_pid] = (out.continuity[video_pid] + 1) & 0x0F;
    out.add(sb::build_packet(video));
    sb::packet_fields audio;
    audio.pid = audio_pid;
    audio.payload_unit_start_indicator = true;
    audio.continuity_counter = out.continuity[audio_pid];
    audio.payload = sb::bytes(184, static_cast<uint8_t>(0x80 | serial));
    out.continuity[audio_pid] = (out.continuity[audio_pid] + 1) & 0x0F;
    out.add(sb::build_packet(audio));
}

// The SDT sections of the network as its first transport stream carries them: the actual one
// first, then the others, the last one twice.
std::vector<sb::bytes> sdts_of(const network& net) {
    std::vector<sb::bytes> sdts;
    for (size_t index = 0; index < net.transports.size(); ++index) {
        sdts.push_back(sdt_of(net, net.transports[index], index == 0));
    }
    sdts.push_back(sdts.back());
    return sdts;
}

// A stream of the network as the first transport stream carries it: the NIT, then every SDT,
// with elementary and null packets between.
sb::bytes broadcast(const network& net, sb::section_packing packing) {
    sb::stream out;
    add_elementary_packets(out, 0);
    out.add_sections(network_information_pid, std::vector<sb::bytes>{nit_of(net)}, packing);
    out.add_null();
    out.add_sections(service_description_pid, sdts_of(net), packing);
    add_elementary_packets(out, 1);
    return out.data;
}

// The sections one after another, as a table dump holds them.
sb::bytes dump_of(const std::vector<sb::bytes>& sections) {
    sb::bytes out;
    for (const sb::bytes& section : sections) {
        out.insert(out.end(), section.begin(), section.end());
    }
    return out;
}

// The table dump of the network: its NIT, then its SDTs.
sb::bytes network_dump(const network& net) {
    std::vector<sb::bytes> sections{nit_of(net)};
    const std::vector<sb::bytes> sdts = sdts_of(net);
    sections.insert(sections.end(), sdts.begin(), sdts.end());
    return dump_of(sections);
}

// Byte offsets of the packets of pid in a stream of whole packets.
std::vector<size_t> packets_of(const sb::bytes& data, int pid) {
    std::vector<size_t> out;
    for (size_t offset = 0; offset + 188 <= data.size(); offset += 188) {
        if (((data[offset + 1] << 8 | data[offset + 2]) & 0x1FFF) == pid) {
            out.push_back(offset);
        }
    }
    return out;
}

// The stream with one packet of pid changed by damage (the index-th of that PID).
sb::bytes damaged(sb::bytes data, int pid, size_t index,
                  const std::function<void(sb::bytes&, size_t)>& damage) {
    const std::vector<size_t> offsets = packets_of(data, pid);
    if (index < offsets.size()) {
        damage(data, offsets[index]);
    }
    return data;
}

// A NIT whose every length field holds its largest value, over a well-formed body.
sb::bytes nit_with_lengths_at_maximum(const network& net) {
    sb::bytes section = nit_of(net);
    section[1] |= 0x0F; // section_length
    section[2] = 0xFF;
    for (size_t offset : {size_t{8}, size_t{10}, size_t{16}}) { // N, L, the first T
        section[offset] |= 0x0F;
        section[offset + 1] = 0xFF;
    }
    section[19] = 0xFF; // the first descriptor_length
    return section;
}

// Network of 50 transport streams: two more than the table holds.
network crowded_network() {
    network out{1, {}};
    for (int index = 0; index < 50; ++index) {
        out.transports.push_back({index + 1, static_cast<uint32_t>(1100000 + index), 1});
    }
    return out;
}

struct seed {
    std::string name;
    int run_mode;
    sb::bytes stream;
};

std::vector<seed> scan_seeds() {
    const sb::bytes bs = broadcast(bs_network, sb::section_packing::one_per_packet);
    const sb::bytes bs_packed = broadcast(bs_network, sb::section_packing::packed);
    const sb::bytes cs = broadcast(cs_network(), sb::section_packing::packed);
    std::vector<seed> out = {
        {"bs_text", 4, bs},
        {"bs_numeric", 5, bs_packed},
        {"bs_nit_text", 1, bs},
        {"bs_nit_numeric", 2, bs_packed},
        {"cs_split_sections", 3, cs},
        {"crowded_network", 4, broadcast(crowded_network(), sb::section_packing::packed)},
    };
    const auto set_bits = [](size_t byte, uint8_t bits) {
        return [byte, bits](sb::bytes& data, size_t offset) { data[offset + byte] |= bits; };
    };
    out.push_back(
        {"nit_transport_error", 4, damaged(bs, network_information_pid, 0, set_bits(1, 0x80))});
    out.push_back({"sdt_scrambled", 3, damaged(bs, service_description_pid, 1, set_bits(3, 0x80))});
    out.push_back(
        {"cs_nit_lost_start", 1, damaged(cs, network_information_pid, 0, set_bits(1, 0x40))});
    out.push_back({"cs_nit_section_restart", 1,
                   damaged(cs, network_information_pid, 1, [](sb::bytes& data, size_t offset) {
                       data[offset + 1] |= 0x40; // a section start in mid-section
                       data[offset + 4] = 90;    // pointer_field
                   })});
    out.push_back({"bs_cut_in_nit", 4, sb::bytes(bs.begin(), bs.begin() + 188 + 100)});
    out.push_back({"cs_cut_in_sdt", 4, sb::bytes(cs.begin(), cs.end() - 188 * 3 - 50)});
    {
        sb::bytes resync = bs;
        const sb::bytes junk = {0x00, 0x47, 0x10, 0x47, 0xFF};
        resync.insert(resync.begin() + 188 * 3, junk.begin(), junk.end());
        out.push_back({"bs_resync", 4, resync});
    }
    {
        sb::bytes repeated = cs;
        const size_t offset = packets_of(cs, service_description_pid)[1];
        repeated.insert(repeated.begin() + static_cast<std::ptrdiff_t>(offset),
                        cs.begin() + static_cast<std::ptrdiff_t>(offset),
                        cs.begin() + static_cast<std::ptrdiff_t>(offset + 188));
        out.push_back({"cs_sdt_repeated_packet", 3, repeated});
        sb::bytes dropped = cs;
        dropped.erase(dropped.begin() + static_cast<std::ptrdiff_t>(offset),
                      dropped.begin() + static_cast<std::ptrdiff_t>(offset + 188));
        out.push_back({"cs_sdt_dropped_packet", 5, dropped});
    }
    {
        sb::stream s;
        s.add_section(network_information_pid, nit_with_lengths_at_maximum(bs_network));
        s.add_section(network_information_pid, nit_of(bs_network));
        out.push_back({"nit_lengths_at_maximum", 4, s.data});
    }
    {
        sb::stream s;
        sb::bytes claimed = sb::nit_section(4, {}, {.table_id = 0x40, .section_length = 4095});
        claimed.resize(4098, 0xFF);
        s.add_section(network_information_pid, claimed);
        out.push_back({"nit_claims_4095_bytes", 1, s.data});
    }
    {
        sb::stream s;
        s.add(sb::packetise_pointed(network_information_pid, s.continuity[network_information_pid],
                                    200, nit_of(bs_network)));
        sb::packet_fields adaptation;
        adaptation.pid = service_description_pid;
        adaptation.payload_unit_start_indicator = true;
        adaptation.adaptation_field_control = 3;
        adaptation.adaptation_field_length = 183;
        s.add(sb::build_packet(adaptation));
        out.push_back({"pointer_past_payload", 4, s.data});
    }
    {
        sb::stream s;
        s.add_section(network_information_pid,
                      sb::build_section({.table_id = 0x40, .section_syntax_indicator = false},
                                        sb::bytes(20, 0)));
        s.add_section(network_information_pid, nit_of(bs_network));
        s.add_section(service_description_pid, sdt_of(bs_network, bs_network.transports[0], true));
        out.push_back({"short_header_then_network", 3, s.data});
    }
    return out;
}

// A terrestrial channel as the catalogue reads it: a NIT actual with network name, service
// list, terrestrial delivery system and TS information descriptors, a NIT other of a
// neighbouring network, and an SDT actual in two sections.
std::vector<sb::bytes> terrestrial_sections() {
    const sb::bytes name = arib_names[1];
    sb::bytes network_name = sb::descriptor(0x40, name);
    const uint8_t service_list[] = {0x04, 0x00, 0x01, 0x04, 0x01, 0xC0};
    const uint8_t delivery[] = {0x12, 0x3A, 0x0F, 0x3C, 0x0F, 0x43};
    sb::bytes information{0x05, static_cast<uint8_t>(name.size() << 2 | 1)};
    information.insert(information.end(), name.begin(), name.end());
    information.insert(information.end(), {0x0F, 0x02, 0x04, 0x00, 0x04, 0x01});
    sb::bytes descriptors = sb::descriptor(0x41, service_list);
    const sb::bytes delivery_descriptor = sb::descriptor(0xFA, delivery);
    const sb::bytes information_descriptor = sb::descriptor(0xCD, information);
    descriptors.insert(descriptors.end(), delivery_descriptor.begin(), delivery_descriptor.end());
    descriptors.insert(descriptors.end(), information_descriptor.begin(),
                       information_descriptor.end());
    const std::vector<sb::nit_entry> entries{{0x7FE0, 0x7FE0, descriptors}};
    std::vector<sb::bytes> out;
    out.push_back(sb::nit_section(0x7FE0, entries, sb::nit_actual_fields(), network_name));
    const std::vector<sb::nit_entry> other{{0x7FE8, 0x7FE8, sb::descriptor(0xFA, delivery)}};
    out.push_back(sb::nit_section(0x7FE8, other, {.table_id = 0x41}));
    for (int section = 0; section < 2; ++section) {
        sb::sdt_service service;
        service.service_id = 0x0400 + section;
        service.descriptors = sb::service_descriptor(section == 0 ? 0x01 : 0xC0, arib_names[2],
                                                     arib_names[static_cast<size_t>(3 + section)]);
        out.push_back(sb::sdt_section({.table_id = 0x42,
                                       .table_id_extension = 0x7FE0,
                                       .section_number = section,
                                       .last_section_number = 1},
                                      0x7FE0, std::vector<sb::sdt_service>{service}));
    }
    return out;
}

// The terrestrial channel's sections in another order: the NIT other and the SDT's second
// section before the NIT actual and the first.
std::vector<sb::bytes> terrestrial_reordered() {
    const std::vector<sb::bytes> sections = terrestrial_sections();
    return {sections[1], sections[3], sections[0], sections[2]};
}

// The sections as a stream, each on the PID of its table_id.
sb::bytes terrestrial_channel(const std::vector<sb::bytes>& sections) {
    sb::stream out;
    for (const sb::bytes& section : sections) {
        const bool nit = section[0] == 0x40 || section[0] == 0x41;
        out.add_section(nit ? network_information_pid : service_description_pid, section);
    }
    return out.data;
}

// Streams for the channels fuzzer, whose first byte picks its options: those of the scan
// seeds, with a terrestrial channel beside them.
std::vector<std::pair<std::string, sb::bytes>> channels_seeds() {
    std::vector<std::pair<std::string, sb::bytes>> out;
    uint8_t options = 0;
    for (const seed& s : scan_seeds()) {
        out.emplace_back(s.name, s.stream);
        out.back().second.insert(out.back().second.begin(), options++ & 0x0F);
    }
    for (const uint8_t choice : {0x00, 0x07, 0x09}) {
        sb::bytes input{choice};
        const sb::bytes channel = terrestrial_channel(terrestrial_sections());
        input.insert(input.end(), channel.begin(), channel.end());
        out.emplace_back("terrestrial_" + std::to_string(choice), input);
    }
    sb::bytes reordered{0x01};
    const sb::bytes channel = terrestrial_channel(terrestrial_reordered());
    reordered.insert(reordered.end(), channel.begin(), channel.end());
    out.emplace_back("terrestrial_reordered", reordered);
    return out;
}

// The channels fuzzer's second byte picks the format by its place in the table of formats;
// eight places seed its seven formats and one that may be added.
constexpr int seeded_formats = 8;
// The second byte that prints every format.
constexpr uint8_t every_format = 0xFF;

// Writes bytes to dir/name; false on failure, after a message.
bool write_seed(const std::string& dir, const std::string& name, const sb::bytes& data) {
    if (sb::write_file(dir + "/" + name, data)) {
        return true;
    }
    std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), name.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SEED_DIR REGRESSION_DIR\n", argc > 0 ? argv[0] : "seeds");
        return 2;
    }
    const std::string seeds = argv[1];
    const std::string regressions = argv[2];
    std::error_code error;
    for (const char* kind : {"scan", "text", "channels", "catalog"}) {
        std::filesystem::create_directories(seeds + "/" + kind, error);
        std::filesystem::create_directories(regressions + "/" + kind, error);
    }
    bool written = true;
    for (const seed& s : scan_seeds()) {
        // The scan fuzzer takes its run mode from the first byte as 1 + byte % 5.
        sb::bytes input{static_cast<uint8_t>(s.run_mode - 1)};
        input.insert(input.end(), s.stream.begin(), s.stream.end());
        written = write_seed(seeds + "/scan", s.name, input) && written;
    }
    for (size_t index = 0; index < arib_names.size(); ++index) {
        written = write_seed(seeds + "/text", "name_" + std::to_string(index), arib_names[index]) &&
                  written;
    }
    for (const auto& [name, input] : channels_seeds()) {
        for (int format = 0; format < seeded_formats; ++format) {
            sb::bytes with_format = input;
            with_format.insert(with_format.begin() + 1, static_cast<uint8_t>(format));
            written =
                write_seed(seeds + "/channels", name + "." + std::to_string(format), with_format) &&
                written;
        }
    }
    written = write_seed(seeds + "/catalog", "bs", network_dump(bs_network)) && written;
    written = write_seed(seeds + "/catalog", "cs", network_dump(cs_network())) && written;
    written = write_seed(seeds + "/catalog", "crowded", network_dump(crowded_network())) && written;
    written =
        write_seed(seeds + "/catalog", "terrestrial", dump_of(terrestrial_sections())) && written;
    written =
        write_seed(seeds + "/catalog", "terrestrial_reordered", dump_of(terrestrial_reordered())) &&
        written;
    // Under the sanitizers each takes well under a second, a small share of its target's time
    // limit per input: a stream of 24 KiB printed in every format by the channels target, the
    // same stream scanned by satsi and read by the packet source, a dump of up to 200 KiB
    // gathered by the catalogue target.
    for (const hostile_tables::construction& made : hostile_tables::constructions()) {
        const std::string name = std::string("hostile_") + made.name;
        const sb::bytes stream = hostile_tables::stream_of(made.make(24 << 10));
        // The channels fuzzer's first byte: bit 0 gathers the other networks.
        sb::bytes input{static_cast<uint8_t>(made.options[0] != '\0' ? 1 : 0), every_format};
        input.insert(input.end(), stream.begin(), stream.end());
        written = write_seed(regressions + "/channels", name, input) && written;
        // The first byte is the scan fuzzer's run mode (1 + byte % 5) and the packet source
        // fuzzer's byte limit (61 bytes a unit, 0 for none): 0 scans in mode 1 and reads the
        // whole stream, 3 scans in mode 4 (the NIT, then the SDTs) and reads 183 bytes.
        for (const int first : {0, 3}) {
            sb::bytes scanned{static_cast<uint8_t>(first)};
            scanned.insert(scanned.end(), stream.begin(), stream.end());
            written = write_seed(regressions + "/scan", name + "." + std::to_string(first + 1),
                                 scanned) &&
                      written;
        }
        // As large a dump as fits in 200 KiB, whatever share of the packets its sections fill.
        sb::bytes dump = hostile_tables::dump_of(made.make(16 << 10));
        for (long size = 32 << 10; size <= (16L << 20); size *= 2) {
            sb::bytes larger = hostile_tables::dump_of(made.make(size));
            if (larger.size() > (200 << 10)) {
                break;
            }
            dump = std::move(larger);
        }
        written = write_seed(regressions + "/catalog", name, dump) && written;
    }
    return written ? 0 : 1;
}
