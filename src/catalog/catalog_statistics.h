// Counts of the sections the gathering met.
#pragma once

#include <cstdint>

struct catalog_statistics {
    int64_t sections_taken = 0;       // sections added to a sub-table
    int64_t sections_repeated = 0;    // repetitions of sections already taken
    int64_t crc_failures = 0;         // long sections dropped for a wrong CRC_32
    int64_t sections_not_current = 0; // current_next_indicator 0, passed over
    int64_t version_changes = 0;      // sub-tables started again for a new version_number
    int64_t sections_other = 0;       // other table_ids, and sections too short to walk
};
