// Table layouts that cost a channel catalogue more than their size unless it keeps its
// sub-tables by key and its verdict up to date as sections come: written at any size for the
// growth benchmark and, small, as fuzz regression inputs.
#pragma once

#include <string>
#include <vector>

#include "stream_builder.h"

namespace hostile_tables {

// One section and the PID it travels on.
struct table_section {
    int pid;
    stream_builder::bytes section;
};

// A construction written for one size.
struct tables {
    std::vector<table_section> sections;
    // How runs of sections on one PID are cut into packets.
    stream_builder::section_packing packing = stream_builder::section_packing::one_per_packet;
};

// A kind of construction: its name, the options satsi-channels reads it with, and its maker.
struct construction {
    const char* name;
    const char* options; // "" or one option
    const char* what;
    long bench_size; // the larger size the growth benchmark writes it at, in bytes
    // The construction at about size bytes of packets.
    tables (*make)(long size);
};

// Every construction.
const std::vector<construction>& constructions();

// The packets of the tables, a continuity counter per PID.
stream_builder::bytes stream_of(const tables& written);

// The sections one after another, as a table dump holds them.
stream_builder::bytes dump_of(const tables& written);

} // namespace hostile_tables
