// One sub-table as gathered: the version the catalogue is built from and, while that one is
// complete, a newer one being gathered to replace it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "catalog/sub_table_key.h"
#include "si/nit_section.h"
#include "ts/byte_view.h"

// One section of a version as taken, CRC_32 included.
struct gathered_section {
    int32_t section_number;
    std::vector<uint8_t> bytes;
};

// The sections of one version_number and last_section_number taken so far.
struct gathered_version {
    int32_t version_number = -1; // -1: no section taken
    int32_t last_section_number = -1;
    // Only the sections taken, by section_number: what is kept grows with what was broadcast,
    // not with the 256 numbers a section count allows.
    std::vector<gathered_section> sections;
    size_t bytes = 0; // of the sections taken
};

// What a sub-table adds to the gatherer's counts for the verdict of the recording being
// gathered; kept so that it can be taken back when the sub-table changes.
struct gathered_counts {
    bool nit_actual = false;  // a chosen NIT actual met in the recording
    bool unsettled = false;   // a chosen NIT met in the recording, not settled
    bool listing = false;     // a settled chosen NIT met in the recording: its streams are owed
    bool settled_sdt = false; // a settled SDT
    friend bool operator==(const gathered_counts&, const gathered_counts&) = default;
};

struct gathered_sub_table {
    sub_table_key key;
    gathered_version standing; // the version the catalogue is built from
    // A version other than a complete standing one's, taken while it is not complete yet: it
    // replaces standing once complete, so that a recording cut short after a version change
    // keeps what an earlier one gathered whole. Empty (version -1) when there is none.
    gathered_version pending;
    uint64_t recording =
        0; // the number (from 1) of the last recording that met one of its sections
    gathered_counts counted;
};

// True when every section 0 to last_section_number of the version has been taken.
inline bool gathered_version_complete(const gathered_version& version) {
    return version.version_number >= 0 &&
           version.sections.size() == static_cast<size_t>(version.last_section_number) + 1;
}

// True when the sub-table's standing version is complete.
inline bool gathered_sub_table_complete(const gathered_sub_table& table) {
    return gathered_version_complete(table.standing);
}

// True when the standing version is complete and no newer one is being gathered: a scan that
// has met a new version waits for it.
inline bool gathered_sub_table_settled(const gathered_sub_table& table) {
    return gathered_sub_table_complete(table) && table.pending.version_number < 0;
}

// A taken section for the walks, without its CRC_32: it was checked, and is no part of any loop,
// so that no loop, cut at the view's end, reads it as a field.
inline byte_view gathered_section_view(std::span<const uint8_t> section) {
    constexpr size_t crc_size = 4;
    return byte_view{section.first(section.size() > crc_size ? section.size() - crc_size : 0)};
}

// Calls visit(original_network_id, transport_stream_id) for each transport stream that the
// sections of a NIT version list, in their order.
template <typename Visit>
void gathered_version_each_stream(const gathered_version& nit, Visit visit) {
    for (const gathered_section& section : nit.sections) {
        nit_walk walk{};
        if (!nit_walk_start(walk, gathered_section_view(section.bytes))) {
            continue;
        }
        nit_transport_stream stream{};
        while (nit_walk_next(walk, stream)) {
            visit(stream.original_network_id, stream.transport_stream_id);
        }
    }
}
