// What an incomplete catalogue lacks, each item named by the sub-table it belongs to.
#pragma once

#include <cstdint>
#include <vector>

// A section of a sub-table of which another section was taken.
struct catalog_missing_section {
    int32_t table_id;
    int32_t original_network_id; // of an SDT; -1 for a NIT
    int32_t table_id_extension;  // network_id of a NIT, transport_stream_id of an SDT
    int32_t section_number;
};

// A transport stream listed by a NIT of which no SDT section was taken.
struct catalog_missing_sdt {
    int32_t network_id; // of the NIT that lists it
    int32_t original_network_id;
    int32_t transport_stream_id;
};

struct catalog_missing {
    bool nit_actual = false; // no section of a NIT actual was taken
    // A NIT other was asked for, and the 110 degrees CS network of a NIT actual has no NIT of
    // the network it announces.
    bool nit_other = false;
    std::vector<catalog_missing_section> nit_sections;
    std::vector<catalog_missing_sdt> sdts;
    std::vector<catalog_missing_section> sdt_sections;
};
