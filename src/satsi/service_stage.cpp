#include "satsi/service_stage.h"

#include "satsi/section_intake.h"
#include "si/sdt_section.h"

namespace {

// Walks one complete SDT section whose transport stream is pending in the table: marks it done
// and prints the stage's line for each service descriptor of its services.
[[gnu::noinline]] void service_stage_interpret(service_stage& stage) {
    sdt_walk walk{};
    if (!sdt_walk_begin(walk, stage.sdt_section)) {
        return;
    }
    ts_table& table = *stage.table;
    const int32_t index =
        ts_table_find_pending(table, walk.original_network_id, walk.transport_stream_id);
    if (index == table.count) {
        return; // not in the network's NIT, or already printed
    }
    // Marked before the services are read, so that a stream without printable services is done.
    ts_table_mark_done(table, index);
    const ts_entry& entry = table.entries[static_cast<size_t>(index)];
    sdt_service service{};
    while (sdt_walk_next(walk, service)) {
        service_descriptor descriptor{};
        while (sdt_service_next_descriptor(service, descriptor)) {
            stage.print_line(stage.out, entry, service, descriptor);
        }
    }
}

} // namespace

void service_stage_init(service_stage& stage, ts_table& table, FILE* out, run_mode mode) {
    section_buffer_init(stage.sdt_section);
    stage.table = &table;
    stage.out = out;
    stage.print_line = sdt_line_printer_for(mode);
}

scan_result service_stage_process_packet(service_stage& stage, const ts_packet& packet,
                                         const ts_packet_checks& checks) {
    // SDT sections mean nothing until the NIT has said which transport streams to look for.
    section_intake_packet(
        service_description_pid, stage.sdt_section, packet, checks,
        [&stage] { return stage.table->count > 0; }, [&stage] { service_stage_interpret(stage); });
    return scan_result_when_complete(ts_table_all_done(*stage.table));
}
