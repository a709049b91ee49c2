// What the gatherer counts of one transport stream, named by (original_network_id,
// transport_stream_id), for the verdict of the recording being gathered.
#pragma once

#include <cstdint>

struct gathered_stream {
    int32_t listings = 0;     // entries naming it in the settled chosen NITs of the recording
    int32_t settled_sdts = 0; // its SDT sub-tables (actual, other) that are settled
};
