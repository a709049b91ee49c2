// What the reading of one input found of the tables' PIDs: whether it was a transport stream at
// all, and whether the NIT and SDT were on it, for a message that says why a list is empty.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "ts/packet_source.h"

struct table_packets {
    uint64_t packets = 0;     // transport packets delivered
    bool nit = false;         // a packet of PID 0x0010 among them
    bool sdt = false;         // a packet of PID 0x0011 among them
    bool read_to_end = false; // the input ended by itself, not by a bound or a complete list
};

// What source delivered, once its reading has ended; source must have checked PIDs 0x0010 and
// 0x0011, which costs nothing per packet beyond the checks.
table_packets table_packets_of(const packet_source& source);

// True when the input, read to its end, lacked packets or a table's PID; under a bound the bound
// is the reason instead.
bool table_packets_lacking(const table_packets& found);

// Writes "satsi-channels: PATH: ..." when the input, read to its end, had no transport packets,
// or none on PID 0x0010 or 0x0011; nothing otherwise.
void table_packets_report(FILE* err, const std::string& path, const table_packets& found);
