/*
 * Gathers packets of service_description_pid into the stage's own section buffer, which must be
 * initialised before the first packet; table and out are kept as pointers.
 */
#include "si/service_stage.h"

void service_stage_init(service_stage& stage, ts_table& table, FILE* out) {
    section_buffer_init(stage.sdt_section);
    stage.table = &table;
    stage.out = out;
}

scan_result service_stage_process_packet(service_stage& stage, const ts_reader& reader,
                                         int32_t run_mode) {
    section_buffer_push(service_description_pid, stage.sdt_section, reader);
    (void)run_mode;
    return scan_result::scan_continue; // SDT reader pending
}
