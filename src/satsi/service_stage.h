// The scan stage that reads SDT sections on PID 0x0011 and prints each transport stream's services.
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

struct service_stage {
    section_buffer sdt_section;
    ts_table* table;
    FILE* out;                   // where the service lines go
    sdt_line_printer print_line; // the run mode's, picked at set-up
};

// Prepares the stage for the mode: its section buffer idle, the shared table and the output sink
// attached, the mode's printer picked.
void service_stage_init(service_stage& stage, ts_table& table, FILE* out, run_mode mode);

// Takes a packet of its PID, or any packet while its section record awaits one, with its checks;
// returns scan_end once every transport stream of the table is done.
scan_result service_stage_process_packet(service_stage& stage, const ts_packet& packet,
                                         const ts_packet_checks& checks);
