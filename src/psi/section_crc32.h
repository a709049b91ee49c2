// The CRC_32 of long PSI sections (ISO/IEC 13818-1, Annex A).
#pragma once

#include <cstdint>
#include <span>

// The CRC_32 of bytes: polynomial 0x04C11DB7, register preset to all ones, no reflection and no
// final inversion.
uint32_t section_crc32(std::span<const uint8_t> bytes);

// True when a whole section, its CRC_32 field included, leaves the decoder's register at 0 as
// Annex A asks of an unchanged section.
inline bool section_crc32_ok(std::span<const uint8_t> section) {
    return section_crc32(section) == 0;
}
