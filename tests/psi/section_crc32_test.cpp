/*
 * Checks the CRC_32 functions against fixed values, then against recorded sections, each of which
 * must pass as stored and fail once a bit is flipped.
 */
#include "psi/section_crc32.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "stream_builder.h"

namespace sb = stream_builder;

TEST(section_crc32, gives_the_published_check_value_of_the_mpeg2_crc) {
    const std::string digits = "123456789";
    EXPECT_EQ(
        section_crc32(std::span(reinterpret_cast<const uint8_t*>(digits.data()), digits.size())),
        0x0376E6E7u);
    // No bytes leave the register at its initial all-ones value, as this CRC has no final
    // inversion.
    EXPECT_EQ(section_crc32({}), 0xFFFFFFFFu);
}

TEST(section_crc32, accepts_real_sections_and_refuses_any_changed_bit) {
    // The raw sections of a real terrestrial recording, one after another.
    std::ifstream in(std::string(SATSI_SAMPLES_DIR) +
                         "/sections/tsduck-test_reference_test-062.tstables.bin",
                     std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(bytes.empty());
    size_t offset = 0;
    int sections = 0;
    while (offset + 3 <= bytes.size()) {
        // The low 12 bits of bytes 1 and 2 count what follows the 3-byte header: B0 11 gives 17 +
        // 3 = 20.
        const size_t size =
            (static_cast<size_t>(bytes[offset + 1] & 0x0F) << 8 | bytes[offset + 2]) + 3;
        // Stops before a truncated last section would make the copy below read past the end.
        ASSERT_LE(offset + size, bytes.size());
        std::vector<uint8_t> section(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                     bytes.begin() + static_cast<std::ptrdiff_t>(offset + size));
        EXPECT_TRUE(section_crc32_ok(section)) << "section " << sections;
        // Flips one bit in the copy only, so bytes stays intact.
        section[section.size() / 2] ^= 0x10;
        EXPECT_FALSE(section_crc32_ok(section)) << "section " << sections;
        offset += size;
        ++sections;
    }
    // Keeps the test from passing when the loop checked almost nothing.
    EXPECT_GT(sections, 3);
}
