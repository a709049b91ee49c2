// Big-endian reads over a borrowed run of bytes (a packet or a section), each behind a
// byte_view_has check of its caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct byte_view {
    std::span<const uint8_t> bytes;
};

// True when count bytes starting at offset lie inside the view.
constexpr bool byte_view_has(byte_view view, int64_t offset, int64_t count) {
    return offset >= 0 && count >= 0 && offset + count <= static_cast<int64_t>(view.bytes.size());
}

// The byte at offset; the caller has checked it with byte_view_has.
constexpr uint32_t byte_view_u8(byte_view view, int64_t offset) {
    return view.bytes[static_cast<size_t>(offset)];
}

// The big-endian 16-bit value at offset; the caller has checked both bytes.
constexpr uint32_t byte_view_u16(byte_view view, int64_t offset) {
    return byte_view_u8(view, offset) << 8 | byte_view_u8(view, offset + 1);
}

// The low 12 bits of the two bytes at offset, as ISO/IEC 13818-1 stores its length fields.
constexpr uint32_t byte_view_u12(byte_view view, int64_t offset) {
    return byte_view_u16(view, offset) & 0x0FFF;
}

// The big-endian 32-bit value at offset; the caller has checked all four bytes.
constexpr uint32_t byte_view_u32(byte_view view, int64_t offset) {
    return byte_view_u16(view, offset) << 16 | byte_view_u16(view, offset + 2);
}
