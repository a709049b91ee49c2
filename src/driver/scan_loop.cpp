#include "driver/scan_loop.h"

bool scan_stage_list_append(scan_stage_list& list, const scan_stage& stage) {
    if (list.count >= scan_stage_list_capacity) {
        return false;
    }
    list.stages[static_cast<size_t>(list.count)] = stage;
    ++list.count;
    return true;
}

namespace {

// True when the packet can change the stage. Nearly every packet of a recording is of a PID
// that no stage reads: this test, inline in the loop, spares them the call.
bool scan_stage_takes(const scan_stage& stage, const ts_packet& packet) {
    return stage.pid == scan_stage_every_pid || packet.PID == stage.pid ||
           (stage.record != nullptr && section_buffer_wants_any_packet(*stage.record));
}

// True when one of the stages ends the scan with this packet; the later ones then do not run.
// A stage that is not offered the packet keeps its state and so its last answer, scan_continue.
bool stages_end_scan(const scan_stage_list& list, const ts_reader& reader) {
    for (int32_t index = 0; index < list.count; ++index) {
        const scan_stage& stage = list.stages[static_cast<size_t>(index)];
        if (!scan_stage_takes(stage, reader.current_packet)) {
            continue;
        }
        if (stage.process_packet(stage.state, reader) == scan_result::scan_end) {
            return true;
        }
    }
    return false;
}

// Restricts the reader's duplicate test and continuity check to the stages' PIDs, unless a stage
// takes every packet: no stage reads the results of a packet of another PID.
void check_only_stage_pids(ts_reader& reader, const scan_stage_list& list) {
    static_assert(scan_stage_list_capacity <= ts_reader_checked_pid_capacity);
    std::array<int32_t, scan_stage_list_capacity> pids{};
    for (int32_t index = 0; index < list.count; ++index) {
        const int32_t pid = list.stages[static_cast<size_t>(index)].pid;
        if (pid == scan_stage_every_pid) {
            return;
        }
        pids[static_cast<size_t>(index)] = pid;
    }
    ts_reader_check_only(reader, std::span(pids).first(static_cast<size_t>(list.count)));
}

} // namespace

void scan_loop_run(ts_reader& reader, FILE* file, const scan_stage_list& list) {
    check_only_stage_pids(reader, list);
    while (ts_reader_next(reader, file) >= ts_packet_size) {
        if (stages_end_scan(list, reader)) {
            return;
        }
    }
}
