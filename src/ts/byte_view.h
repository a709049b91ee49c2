// Bounded big-endian reads over a borrowed run of bytes (a packet or a section): no read can
// reach outside the run, in any build.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

struct byte_view {
    std::span<const uint8_t> bytes;
};

// The number of bytes in the view.
constexpr int64_t byte_view_size(byte_view view) {
    return static_cast<int64_t>(view.bytes.size());
}

// True when count bytes starting at offset lie inside the view.
constexpr bool byte_view_has(byte_view view, int64_t offset, int64_t count) {
    return offset >= 0 && count >= 0 && offset <= byte_view_size(view) - count;
}

// A read position in a run of bytes with a sticky error: a read that would leave the run reads
// nothing, returns 0 (or no bytes) and sets error, and every read after it fails as well, so
// that a walk asks once behind a group of reads whether they all lay in the run.
struct byte_cursor {
    std::span<const uint8_t> bytes; // the run; offsets count from its first byte
    int64_t position = 0;           // offset of the next read
    bool error = false;
    // Bits of the byte at position that bit-field reads have taken, 0 to 7; a byte read starts
    // only on a whole byte.
    int32_t bit = 0;
};

// A cursor at offset start over view, its reads ending where a run of length bytes from start
// ends or, sooner, where the view does: the one way every loop of a section is bounded.
constexpr byte_cursor byte_cursor_window(byte_view view, int64_t start, int64_t length) {
    const int64_t end =
        std::clamp<int64_t>(start + std::max<int64_t>(length, 0), 0, byte_view_size(view));
    return byte_cursor{view.bytes.first(static_cast<size_t>(end)), start, false};
}

// A cursor at offset start whose reads end with the view.
constexpr byte_cursor byte_cursor_at(byte_view view, int64_t start) {
    return byte_cursor{view.bytes, start, false};
}

// True when no read has failed, the cursor stands on a whole byte and count more bytes lie in
// its run.
constexpr bool byte_cursor_has(const byte_cursor& cursor, int64_t count) {
    return !cursor.error && cursor.bit == 0 &&
           byte_view_has(byte_view{cursor.bytes}, cursor.position, count);
}

// The next count bytes, the cursor moved behind them; no bytes, and the error set, when they do
// not all lie in the run.
constexpr std::span<const uint8_t> byte_cursor_bytes(byte_cursor& cursor, int64_t count) {
    if (!byte_cursor_has(cursor, count)) {
        cursor.error = true;
        return {};
    }
    const auto taken =
        cursor.bytes.subspan(static_cast<size_t>(cursor.position), static_cast<size_t>(count));
    cursor.position += count;
    return taken;
}

// Moves the cursor over count bytes; sets the error when they do not all lie in the run.
constexpr void byte_cursor_skip(byte_cursor& cursor, int64_t count) {
    byte_cursor_bytes(cursor, count);
}

// The big-endian value of the next count bytes (1 to 4); 0 with the error set when they do not
// all lie in the run.
constexpr uint32_t byte_cursor_uint(byte_cursor& cursor, int64_t count) {
    uint32_t value = 0;
    for (const uint8_t byte : byte_cursor_bytes(cursor, count)) {
        value = value << 8 | byte;
    }
    return value;
}

// The next count bits (1 to 32), most significant first, as ISO/IEC 13818-1 and ARIB STD-B10
// lay out their fields; 0 with the error set when they do not all lie in the run.
constexpr uint32_t byte_cursor_bits(byte_cursor& cursor, int32_t count) {
    const int64_t first_bit = cursor.bit;
    const int64_t byte_count = (first_bit + count + 7) / 8;
    if (count < 1 || count > 32 || cursor.error ||
        !byte_view_has(byte_view{cursor.bytes}, cursor.position, byte_count)) {
        cursor.error = true;
        return 0;
    }
    uint64_t window = 0; // at most five bytes: 7 bits taken and 32 to read
    for (int64_t index = 0; index < byte_count; ++index) {
        window = window << 8 | cursor.bytes[static_cast<size_t>(cursor.position + index)];
    }
    const int64_t below = byte_count * 8 - first_bit - count;
    const uint64_t mask = (uint64_t{1} << count) - 1;
    const int64_t taken = first_bit + count;
    cursor.position += taken / 8;
    cursor.bit = static_cast<int32_t>(taken % 8);
    return static_cast<uint32_t>(window >> below & mask);
}

// The value of the next digit_count 4-bit BCD digits (1 to 8), the most significant first; a
// digit above 9 enters with its value 10 to 15 rather than being refused, as receivers read
// damaged descriptors without a check. 0 with the error set when the digits do not all lie in
// the run.
constexpr int32_t byte_cursor_bcd(byte_cursor& cursor, int32_t digit_count) {
    int32_t value = 0;
    for (int32_t digit = 0; digit < digit_count; ++digit) {
        value = value * 10 + static_cast<int32_t>(byte_cursor_bits(cursor, 4));
    }
    return cursor.error ? 0 : value;
}

// The next byte.
constexpr uint32_t byte_cursor_u8(byte_cursor& cursor) {
    return byte_cursor_uint(cursor, 1);
}

// The next two bytes, big-endian.
constexpr uint32_t byte_cursor_u16(byte_cursor& cursor) {
    return byte_cursor_uint(cursor, 2);
}

// The low 12 bits of the next two bytes, as ISO/IEC 13818-1 stores its length fields.
constexpr uint32_t byte_cursor_u12(byte_cursor& cursor) {
    return byte_cursor_u16(cursor) & 0x0FFF;
}

// The next four bytes, big-endian.
constexpr uint32_t byte_cursor_u32(byte_cursor& cursor) {
    return byte_cursor_uint(cursor, 4);
}
