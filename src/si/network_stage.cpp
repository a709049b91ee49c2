/*
 * Gathers the NIT's sections from the packets it is given; init has to run first to ready the
 * buffer.
 */
#include "si/network_stage.h"

void network_stage_init(network_stage& stage, ts_table& table, FILE* out) {
    section_buffer_init(stage.nit_section);
    // Only the address is kept, so table must outlive the stage.
    stage.table = &table;
    stage.out = out;
}

scan_result network_stage_process_packet(network_stage& stage, const ts_reader& reader,
                                         int32_t run_mode) {
    section_buffer_push(network_information_pid, stage.nit_section, reader);
    (void)run_mode;
    return scan_result::scan_continue; // NIT reader pending
}
