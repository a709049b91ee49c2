// One sub-table as gathered: the bytes of each of its sections of one version taken so far.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ts/byte_view.h"

struct gathered_sub_table {
    int32_t table_id;
    int32_t table_id_extension;
    int32_t original_network_id; // of an SDT; -1 for a NIT
    int32_t version_number;
    int32_t last_section_number;
    std::vector<std::vector<uint8_t>> sections; // by section_number; empty until taken
    int32_t sections_taken;
    bool in_recording; // one of its sections was met in the recording being gathered
};

// True when every section 0 to last_section_number has been taken.
inline bool gathered_sub_table_complete(const gathered_sub_table& table) {
    return table.sections_taken == table.last_section_number + 1;
}

// A taken section for the walks, without its CRC_32: it was checked, and is no part of any loop,
// so that no loop, cut at the view's end, reads it as a field.
inline byte_view gathered_section_view(std::span<const uint8_t> section) {
    constexpr size_t crc_size = 4;
    return byte_view{section.first(section.size() > crc_size ? section.size() - crc_size : 0)};
}
