// The scan stage that reads the NIT actual on PID 0x0010 and fills the transport stream table.
#pragma once

#include <cstdint>
#include <cstdio>

#include "psi/section_buffer.h"
#include "satsi/scan_result.h"
#include "satsi/si_lines.h"
#include "satsi/ts_table.h"
#include "ts/broadcast_constants.h"
#include "ts/ts_packet.h"
#include "ts/ts_packet_checks.h"

struct network_stage {
    section_buffer nit_section;
    ts_table* table;
    FILE* out; // where the NIT lines and the table's message go
    // The run mode's policy, picked at set-up: its line printer, and whether its output is
    // complete once the table holds a transport stream.
    nit_line_printer print_line;
    bool ends_when_filled;
};

// Prepares the stage for the mode: its section buffer idle, the shared table and the output sink
// attached, the mode's printer and end of scan picked.
void network_stage_init(network_stage& stage, ts_table& table, FILE* out, run_mode mode);

// Takes a packet of its PID, or any packet while its section record awaits one, with its checks;
// returns scan_end in run modes 1 and 2 once the table holds a transport stream.
scan_result network_stage_process_packet(network_stage& stage, const ts_packet& packet,
                                         const ts_packet_checks& checks);
