// What the gathering of one sub-table (ISO/IEC 13818-1, 2.4.4: the sections of one table_id,
// table_id_extension and version) reached.
#pragma once

#include <cstdint>
#include <vector>

struct catalog_sub_table {
    int32_t table_id = -1; // -1: no section of the sub-table was taken
    int32_t table_id_extension = -1;
    int32_t version_number = -1;
    int32_t last_section_number = -1;
    // The section numbers 0 to last_section_number not taken; a byte each, as section_number is,
    // since a sub-table of one section taken owes up to 255 of them.
    std::vector<uint8_t> missing_sections;
    bool complete = false;                 // every section 0 to last_section_number taken
};
