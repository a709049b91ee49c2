#include "psi/section_crc32.h"

#include <array>
#include <cstddef>

namespace {

// The register's change for each value of its top byte, one table look-up per byte.
constexpr std::array<uint32_t, 256> crc32_table = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t byte = 0; byte < 256; ++byte) {
        uint32_t value = byte << 24;
        for (int bit = 0; bit < 8; ++bit) {
            value = (value & 0x80000000u) != 0 ? (value << 1) ^ 0x04C11DB7u : value << 1;
        }
        table[byte] = value;
    }
    return table;
}();

} // namespace

uint32_t section_crc32(std::span<const uint8_t> bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (const uint8_t byte : bytes) {
        crc = (crc << 8) ^ crc32_table[static_cast<size_t>((crc >> 24) ^ byte)];
    }
    return crc;
}
