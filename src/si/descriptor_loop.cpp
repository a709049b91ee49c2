#include "si/descriptor_loop.h"

descriptor_loop descriptor_loop_at(byte_view section, int64_t start, int64_t length) {
    return descriptor_loop{section, byte_cursor_window(section, start, length)};
}

bool descriptor_loop_next(descriptor_loop& loop, descriptor& found) {
    // A lone byte at the end of the loop is never read as a tag: both header bytes or none.
    const int64_t offset = loop.headers.position;
    const uint32_t tag = byte_cursor_u8(loop.headers);
    const uint32_t length = byte_cursor_u8(loop.headers);
    if (loop.headers.error) {
        return false;
    }
    found.offset = offset;
    found.descriptor_tag = static_cast<int32_t>(tag);
    found.descriptor_length = static_cast<int32_t>(length);
    // A body that runs past the loop's end leaves the cursor in error: this descriptor is the
    // loop's last.
    byte_cursor_skip(loop.headers, found.descriptor_length);
    return true;
}

bool descriptor_loop_find(descriptor_loop& loop, int32_t descriptor_tag, int32_t min_length,
                          descriptor& found) {
    while (descriptor_loop_next(loop, found)) {
        if (found.descriptor_tag == descriptor_tag && found.descriptor_length > min_length) {
            return true;
        }
    }
    return false;
}

std::optional<std::span<const uint8_t>> descriptor_loop_body(const descriptor_loop& loop,
                                                             const descriptor& found) {
    // The headers' run ends where the loop does: a body that crosses it would be read from the
    // bytes of whatever follows the loop.
    byte_cursor cursor = byte_cursor_at(byte_view{loop.headers.bytes}, found.offset + 2);
    const std::span<const uint8_t> bytes = byte_cursor_bytes(cursor, found.descriptor_length);
    if (cursor.error) {
        return std::nullopt;
    }
    return bytes;
}

std::span<const uint8_t> descriptor_loop_rest(const descriptor_loop& loop,
                                              const descriptor& found) {
    byte_cursor cursor = byte_cursor_at(loop.section, found.offset + 2);
    return byte_cursor_bytes(cursor, byte_view_size(loop.section) - cursor.position);
}

bool descriptor_loop_next_body(descriptor_loop& loop, int32_t descriptor_tag,
                               std::span<const uint8_t>& body) {
    descriptor found{};
    while (descriptor_loop_find(loop, descriptor_tag, -1, found)) {
        if (const std::optional<std::span<const uint8_t>> bytes =
                descriptor_loop_body(loop, found)) {
            body = *bytes;
            return true;
        }
    }
    return false;
}
