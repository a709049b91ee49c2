#include "si/descriptor_loop.h"

#include <algorithm>

descriptor_loop descriptor_loop_at(byte_view section, int64_t start, int64_t length) {
    const int64_t section_end = static_cast<int64_t>(section.bytes.size());
    return descriptor_loop{section, start, std::min(start + length, section_end)};
}

bool descriptor_loop_next(descriptor_loop& loop, descriptor& found) {
    // A lone byte at the end of the loop is never read as a tag.
    if (loop.position + 2 > loop.end) {
        return false;
    }
    found.offset = loop.position;
    found.descriptor_tag = static_cast<int32_t>(byte_view_u8(loop.section, loop.position));
    found.descriptor_length = static_cast<int32_t>(byte_view_u8(loop.section, loop.position + 1));
    loop.position += found.descriptor_length + 2;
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
