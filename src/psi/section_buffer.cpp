#include "psi/section_buffer.h"

#include <algorithm>

int32_t section_buffer_init(section_buffer& buffer) {
    buffer.data.fill(0);
    buffer.fill = section_buffer_idle;
    return 0;
}

int32_t section_buffer_push(int32_t, section_buffer&, const ts_reader&) {
    return 0; // assembler pending
}

std::span<const uint8_t> section_buffer_section(const section_buffer& buffer) {
    if (buffer.section_length < 0) {
        return {};
    }
    const size_t size = std::min<size_t>(static_cast<size_t>(buffer.section_length) + 3,
                                         section_buffer_capacity);
    return std::span<const uint8_t>(buffer.data).first(size);
}
