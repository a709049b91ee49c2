// What the gathering of one sub-table (ISO/IEC 13818-1, 2.4.4: the sections of one table_id,
// table_id_extension and version) reached.
#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

struct catalog_sub_table {
    int32_t table_id = -1; // -1: no section of the sub-table was taken
    int32_t table_id_extension = -1;
    int32_t version_number = -1;
    int32_t last_section_number = -1;
    // The section numbers taken, a bit each: a sub-table of one section taken may owe 255 more,
    // which a list would hold a number each for.
    std::bitset<256> taken_sections;
    bool complete = false; // every section 0 to last_section_number taken
};

// The section numbers 0 to last_section_number not taken, in order.
inline std::vector<int32_t> catalog_sub_table_missing(const catalog_sub_table& table) {
    std::vector<int32_t> missing;
    for (int32_t number = 0; number <= table.last_section_number; ++number) {
        if (!table.taken_sections.test(static_cast<size_t>(number))) {
            missing.push_back(number);
        }
    }
    return missing;
}
