// One set of NIT and SDT sections written by the stream builder in 188, 192 and 204-byte packets,
// behind garbage and before a cut packet, read through the packet source into the catalogue: the
// same catalogue from every packet size, in large reads or small ones, and with a byte limit short
// of the last SDT section one that names that SDT as missing.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "catalog/catalog_build.h"
#include "catalog_fixture.h"
#include "run_satsi.h"

namespace sb = stream_builder;
using namespace catalog_fixture;

namespace {

constexpr int bs = 4;

// A BS transport stream's NIT entry: its delivery on the transponder at frequency (units of 10
// kHz) and its services.
sb::nit_entry bs_entry(int transport_stream_id, uint32_t frequency, sb::bytes services) {
    sb::satellite_delivery delivery;
    delivery.frequency = frequency;
    sb::bytes descriptors = sb::satellite_delivery_descriptor(delivery);
    descriptors.insert(descriptors.end(), services.begin(), services.end());
    return {transport_stream_id, bs, descriptors};
}

// An SDT section with one named service of service_type per service id.
sb::bytes sdt_of(int table_id, int transport_stream_id, int section_number, int last_section_number,
                 std::vector<std::pair<int, int>> services) {
    std::vector<sb::sdt_service> loop;
    for (const auto& [service_id, service_type] : services) {
        sb::sdt_service service;
        service.service_id = service_id;
        service.EIT_present_following_flag = 1;
        service.descriptors = service_named(service_type, "Provider", std::to_string(service_id));
        loop.push_back(service);
    }
    return sb::sdt_section(
        section_of(table_id, transport_stream_id, section_number, last_section_number), bs, loop);
}

// The tables in 188-byte packets, with null packets between them: a NIT actual in two sections
// listing three transport streams, the recorded one's SDT actual in two sections packed into the
// same packets, and SDT other sections, the last of them alone in the stream's last packet.
struct plain_stream {
    sb::bytes data;
    size_t first_sdt_packet; // the packets' indices
    size_t last_sdt_packet;
};

plain_stream tables_stream() {
    const sb::bytes name = sb::network_name_descriptor(ascii_text("BS Test"));
    const std::vector<sb::nit_entry> first = {
        bs_entry(0x4010, 1172748, service_list({{101, 0x01}, {102, 0x01}})),
        bs_entry(0x4011, 1172748, service_list({{111, 0x01}}))};
    const std::vector<sb::nit_entry> second = {
        bs_entry(0x4030, 1176584, service_list({{131, 0xC0}}))};
    sb::stream stream;
    stream.add_section(0x0010, sb::nit_section(bs, first, section_of(0x40, bs, 0, 1), name));
    stream.add_null();
    const size_t first_sdt = stream.data.size() / 188;
    stream.add_sections(0x0011,
                        std::vector<sb::bytes>{sdt_of(0x42, 0x4010, 0, 1, {{101, 0x01}}),
                                               sdt_of(0x42, 0x4010, 1, 1, {{102, 0x01}})},
                        sb::section_packing::packed);
    stream.add_section(0x0010, sb::nit_section(bs, second, section_of(0x40, bs, 1, 1), name));
    stream.add_null();
    stream.add_section(0x0011, sdt_of(0x46, 0x4011, 0, 0, {{111, 0x01}}));
    stream.add_null();
    stream.add_null();
    const size_t last = stream.data.size() / 188;
    stream.add_section(0x0011, sdt_of(0x46, 0x4030, 0, 0, {{131, 0xC0}}));
    return {stream.data, first_sdt, last};
}

// The packet at index of data in a unit of packet_size bytes: behind a 4-byte arrival time stamp
// for 192 (a 27 MHz clock at 16000 packets a second), before 16 parity bytes for 204.
sb::bytes unit_of(const sb::bytes& data, size_t index, int packet_size) {
    sb::bytes unit;
    if (packet_size == 192) {
        const uint32_t stamp = static_cast<uint32_t>(index * 1687 + 90) & 0x3FFFFFFF;
        for (const int shift : {24, 16, 8, 0}) {
            unit.push_back(static_cast<uint8_t>(stamp >> shift));
        }
    }
    const auto packet = std::span(data).subspan(index * 188, 188);
    unit.insert(unit.end(), packet.begin(), packet.end());
    if (packet_size == 204) {
        unit.insert(unit.end(), 16, static_cast<uint8_t>(index * 37 + 1));
    }
    return unit;
}

// Garbage of the length given: no run of sync bytes at any packet stride, a few lone ones.
sb::bytes garbage(size_t length) {
    sb::bytes out(length);
    for (size_t i = 0; i < length; ++i) {
        const uint8_t byte = static_cast<uint8_t>(i * 13 + 5);
        out[i] = byte == 0x47 ? 0x48 : byte;
    }
    out[0] = 0x47;
    out[7] = 0x47;
    out[7 + 188] = 0x47;
    return out;
}

constexpr size_t garbage_length = 333;
constexpr size_t cut_unit_length = 120;

// The stream's packets in units of packet_size behind the garbage, and behind them the first
// cut_unit_length bytes of the unit of its first SDT packet.
sb::bytes framed(const plain_stream& plain, int packet_size) {
    sb::bytes out = garbage(garbage_length);
    for (size_t i = 0; i * 188 < plain.data.size(); ++i) {
        const sb::bytes unit = unit_of(plain.data, i, packet_size);
        out.insert(out.end(), unit.begin(), unit.end());
    }
    const sb::bytes cut = unit_of(plain.data, plain.first_sdt_packet, packet_size);
    out.insert(out.end(), cut.begin(), cut.begin() + cut_unit_length);
    return out;
}

catalog gathered(const sb::bytes& data) {
    auto gatherer = gatherer_with();
    feed(*gatherer, data);
    return catalog_build(*gatherer);
}

} // namespace

TEST(catalog_packet_sizes, every_packet_size_gives_the_same_catalogue) {
    const plain_stream plain = tables_stream();
    const uint64_t packets = plain.data.size() / 188;
    const catalog whole = gathered(plain.data);
    ASSERT_TRUE(whole.complete);
    ASSERT_EQ(whole.networks.size(), 1u);
    ASSERT_EQ(whole.networks[0].transport_streams.size(), 3u);
    const sb::bytes cut_plain(plain.data.begin(),
                              plain.data.begin() + static_cast<long>(plain.last_sdt_packet * 188));
    const catalog cut = gathered(cut_plain);
    const std::string whole_text = rendering(whole);
    const std::string cut_text = rendering(cut);

    for (const int packet_size : {188, 192, 204}) {
        const std::string path = sb::temp_file(framed(plain, packet_size));
        for (const uint32_t read_size : {0u, 8192u}) {
            SCOPED_TRACE(std::to_string(packet_size) + " in reads of " + std::to_string(read_size));
            packet_source_options options;
            options.read_size = read_size;

            // Read to the end: the garbage passed over, the cut unit not delivered.
            auto gatherer = gatherer_with();
            const sourced all = feed_file(*gatherer, path, options, true);
            ASSERT_TRUE(all.opened);
            EXPECT_TRUE(all.complete);
            EXPECT_EQ(all.end_reason, packet_source_end::end_of_input);
            EXPECT_EQ(all.packet_size, packet_size);
            EXPECT_EQ(all.packets, packets);
            const catalog built = catalog_build(*gatherer);
            ASSERT_EQ(built.recordings.size(), 1u);
            EXPECT_EQ(built.recordings[0].packet_size, packet_size);
            EXPECT_EQ(rendering(built), whole_text);

            // A byte limit inside the unit of the last SDT section: that SDT is missing.
            options.max_bytes = garbage_length + plain.last_sdt_packet * packet_size + 100;
            auto limited_gatherer = gatherer_with();
            const sourced limited = feed_file(*limited_gatherer, path, options);
            EXPECT_FALSE(limited.complete);
            EXPECT_EQ(limited.end_reason, packet_source_end::byte_limit);
            EXPECT_EQ(limited.bytes_read, options.max_bytes);
            EXPECT_EQ(limited.packets, plain.last_sdt_packet);
            const catalog short_of = catalog_build(*limited_gatherer);
            EXPECT_FALSE(short_of.complete);
            ASSERT_EQ(short_of.missing.sdts.size(), 1u);
            EXPECT_EQ(short_of.missing.sdts[0].network_id, bs);
            EXPECT_EQ(short_of.missing.sdts[0].transport_stream_id, 0x4030);
            EXPECT_EQ(short_of.missing.sdts[0].original_network_id, bs);
            EXPECT_TRUE(short_of.missing.nit_sections.empty());
            EXPECT_TRUE(short_of.missing.sdt_sections.empty());
            EXPECT_EQ(rendering(short_of), cut_text);
        }
    }
}
