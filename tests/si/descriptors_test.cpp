// The descriptor decoders read nothing beyond a body and refuse one too short for its fields.
#include "si/descriptors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "stream_builder.h"

namespace {

using body = std::vector<uint8_t>;

// A cable delivery body: 405 MHz, frame_type 1, RS(204/188), 256-QAM, 5.274 Msymbol/s, no inner
// code.
const body cable = {0x04, 0x05, 0x00, 0x00, 0xFF, 0x12, 0x05, 0x00, 0x52, 0x74, 0x0F};

// A terrestrial delivery body: area code 0xAAC, guard interval 1/8, mode 3, two frequencies.
const body terrestrial = {0xAA, 0xCA, 0x0E, 0x16, 0x0F, 0xBA};

// A TS information body: key 9, a 2-byte name, two transmission types of 2 and 1 services.
const body ts_info = {0x09, 0x0A, 'N',  'M',  0x0F, 0x02, 0x5C,
                      0x38, 0x5C, 0x39, 0xAF, 0x01, 0x5D, 0xB8};

// Returns a view, not a copy, so bytes must outlive the result. count must not exceed
// bytes.size(), because std::span::first has undefined behaviour beyond it.
std::span<const uint8_t> first(const body& bytes, size_t count) {
    return std::span<const uint8_t>(bytes).first(count);
}

} // namespace

// The numbers fill their fields so that a wrong shift or mask shows: eight BCD digits of
// frequency, seven of symbol rate, and 31 and 15 as all ones in five and four bits.
TEST(descriptors, satellite_delivery_decodes_every_field_from_its_bits) {
    stream_builder::satellite_delivery delivery;
    delivery.frequency = 12345678;
    delivery.orbital_position = 1440;
    delivery.west_east_flag = 0;
    delivery.polarisation = 2;
    delivery.modulation = 31;
    delivery.symbol_rate = 9876543;
    delivery.fec_inner = 15;
    const stream_builder::bytes descriptor =
        stream_builder::satellite_delivery_descriptor(delivery);
    // The reader takes the body alone, so the descriptor's tag and length bytes are skipped; with
    // them left in, every field would be read two bytes early.
    const body satellite(descriptor.begin() + 2, descriptor.end());
    const std::optional<satellite_delivery_system> read = satellite_delivery_system_read(satellite);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->frequency, 12345678);
    EXPECT_EQ(read->orbital_position, 1440);
    EXPECT_EQ(read->west_east_flag, 0);
    EXPECT_EQ(read->polarisation, 2);
    EXPECT_EQ(read->modulation, 31);
    EXPECT_EQ(read->symbol_rate, 9876543);
    EXPECT_EQ(read->FEC_inner, 15);
    // The body is 11 bytes long, and the last one still holds symbol rate and FEC_inner bits, so
    // 10 bytes are refused as a whole, not decoded in part.
    EXPECT_FALSE(satellite_delivery_system_read(first(satellite, 10)));
}

TEST(descriptors, cable_delivery_needs_its_eleven_bytes) {
    const std::optional<cable_delivery_system> read = cable_delivery_system_read(cable);
    ASSERT_TRUE(read);
    const cable_delivery_system& decoded = *read;
    // Frequency and symbol rate are BCD: 04 05 00 00 reads as 4050000, in units of 100 Hz. The
    // seven digits 0052740 give 52740, and the low half of the final 0x0F is FEC_inner.
    EXPECT_EQ(decoded.frequency, 4050000);
    EXPECT_EQ(decoded.frame_type, 1);
    EXPECT_EQ(decoded.FEC_outer, 2);
    EXPECT_EQ(decoded.modulation, 5);
    EXPECT_EQ(decoded.symbol_rate, 52740);
    EXPECT_EQ(decoded.FEC_inner, 15);
    EXPECT_FALSE(cable_delivery_system_read(first(cable, 10)));
}

TEST(descriptors, terrestrial_delivery_takes_every_whole_frequency) {
    std::optional<terrestrial_delivery_system> decoded =
        terrestrial_delivery_system_read(terrestrial);
    ASSERT_TRUE(decoded);
    // The first 16 bits, 0xAACA, split into 12, 2 and 2: 0xAAC, then 0xA = 10 10, which gives 2
    // for both the guard interval and the mode.
    EXPECT_EQ(decoded->area_code, 0xAAC);
    EXPECT_EQ(decoded->guard_interval, 2);
    EXPECT_EQ(decoded->transmission_mode, 2);
    EXPECT_EQ(decoded->frequencies, (std::vector<int32_t>{0x0E16, 0x0FBA}));
    decoded = terrestrial_delivery_system_read(first(terrestrial, 5));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->frequencies, (std::vector<int32_t>{0x0E16})); // a lone byte is not one
    // Two bytes cover the fixed fields, so the body is accepted with no frequencies; one byte less
    // cuts into those fields and is refused.
    decoded = terrestrial_delivery_system_read(first(terrestrial, 2));
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->frequencies.empty());
    EXPECT_FALSE(terrestrial_delivery_system_read(first(terrestrial, 1)));
}

TEST(descriptors, ts_information_refuses_a_body_that_ends_inside_its_loops) {
    const std::optional<ts_information> read = ts_information_read(ts_info);
    ASSERT_TRUE(read);
    const ts_information& decoded = *read;
    EXPECT_EQ(decoded.remote_control_key_id, 9);
    EXPECT_EQ(body(decoded.ts_name.begin(), decoded.ts_name.end()), (body{'N', 'M'}));
    // The second byte, 0x0A, packs two numbers: its upper six bits give the name length 2, its
    // lower two bits the count of transmission types, 2.
    ASSERT_EQ(decoded.transmission_types.size(), 2u);
    EXPECT_EQ(decoded.transmission_types[0].transmission_type_info, 0x0F);
    EXPECT_EQ(decoded.transmission_types[0].service_ids, (std::vector<int32_t>{0x5C38, 0x5C39}));
    EXPECT_EQ(decoded.transmission_types[1].service_ids, (std::vector<int32_t>{0x5DB8}));
    // The cuts end, in turn, halfway through the last service id, halfway through the first type's
    // second id, inside the name, and before the byte with the lengths.
    for (const size_t cut : {size_t{13}, size_t{9}, size_t{3}, size_t{1}}) {
        EXPECT_FALSE(ts_information_read(first(ts_info, cut))) << cut;
    }
}

TEST(descriptors, service_list_takes_every_whole_entry) {
    // Entries take three bytes, an id and a type. The last two bytes hold an id without its type,
    // so 0x67 is dropped and the two entries before it stay.
    const body list = {0x00, 0x65, 0x01, 0x00, 0x66, 0xC0, 0x00, 0x67};
    const std::vector<service_list_entry> entries = service_list_read(list);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].service_id, 0x66);
    EXPECT_EQ(entries[1].service_type, 0xC0);
}

TEST(descriptors, partial_reception_takes_every_whole_service_id) {
    struct case_t {
        body bytes;
        std::vector<int32_t> service_ids;
    };
    // The result is a plain list with no refusal: an odd byte at the end is dropped, and an empty
    // body gives an empty list.
    const case_t cases[] = {
        {{0x05, 0x98}, {0x0598}},
        {{0x05, 0x98, 0x05, 0x99}, {0x0598, 0x0599}},
        {{0x05, 0x98, 0x05}, {0x0598}}, // a lone byte is no id
        {{}, {}},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(partial_reception_read(c.bytes), c.service_ids) << c.bytes.size();
    }
}
