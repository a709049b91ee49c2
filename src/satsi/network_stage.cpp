#include "satsi/network_stage.h"

#include <cstdio>

#include "satsi/satsi_messages.h"
#include "satsi/section_intake.h"
#include "si/nit_section.h"

namespace {

// Walks one complete NIT section: prints the stage's line for each satellite delivery system
// descriptor and adds each transport stream to the table once its descriptors have been read.
[[gnu::noinline]] void network_stage_interpret(network_stage& stage) {
    nit_walk walk{};
    if (!nit_walk_begin(walk, stage.nit_section)) {
        return;
    }
    nit_transport_stream stream{};
    while (nit_walk_next(walk, stream)) {
        int32_t frequency = ts_entry_no_frequency;
        satellite_delivery_system delivery{};
        while (nit_transport_stream_next_delivery(stream, delivery)) {
            frequency = delivery.frequency; // the last descriptor's frequency is kept
            stage.print_line(stage.out, walk.network_id, stream, delivery);
        }
        if (!ts_table_add(*stage.table, stream.original_network_id, stream.transport_stream_id,
                          frequency)) {
            // Said once per stream that did not fit, where its lines stand among the others.
            std::fputs(satsi_message_table_full, stage.out);
        }
    }
}

} // namespace

void network_stage_init(network_stage& stage, ts_table& table, FILE* out, run_mode mode) {
    section_buffer_init(stage.nit_section);
    stage.table = &table;
    stage.out = out;
    stage.print_line = nit_line_printer_for(mode);
    stage.ends_when_filled = run_mode_nit_only(mode);
}

scan_result network_stage_process_packet(network_stage& stage, const ts_packet& packet,
                                         const ts_packet_checks& checks) {
    // The table is filled from one section only: the first accepted one with an entry.
    section_intake_packet(
        network_information_pid, stage.nit_section, packet, checks,
        [&stage] { return stage.table->count == 0; }, [&stage] { network_stage_interpret(stage); });
    return scan_result_when_complete(stage.ends_when_filled && stage.table->count > 0);
}
