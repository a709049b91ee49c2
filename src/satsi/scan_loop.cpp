#include "satsi/scan_loop.h"

bool scan_stage_list_append(scan_stage_list& list, const scan_stage& stage) {
    if (list.count >= scan_stage_list_capacity) {
        return false;
    }
    list.stages[static_cast<size_t>(list.count)] = stage;
    ++list.count;
    return true;
}

namespace {

// True when the packet can change the stage.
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

// True when some stage's section record awaits the next packet whatever its PID.
bool some_record_waits(const scan_stage_list& list) {
    for (int32_t index = 0; index < list.count; ++index) {
        const section_buffer* record = list.stages[static_cast<size_t>(index)].record;
        if (record != nullptr && section_buffer_wants_any_packet(*record)) {
            return true;
        }
    }
    return false;
}

// A flag per PID.
using pid_set = std::array<bool, ts_pid_count>;

// The PIDs that some stage reads: every PID when a stage takes every packet. A PID that no
// packet has names none.
pid_set stage_pids(const scan_stage_list& list) {
    pid_set pids{};
    for (int32_t index = 0; index < list.count; ++index) {
        const int32_t pid = list.stages[static_cast<size_t>(index)].pid;
        if (pid == scan_stage_every_pid) {
            pids.fill(true);
            return pids;
        }
        if (pid >= 0 && pid < ts_pid_count) {
            pids[static_cast<size_t>(pid)] = true;
        }
    }
    return pids;
}

// Restricts the reader's duplicate test and continuity check to the stages' PIDs, unless a stage
// takes every packet: no stage reads the results of a packet of another PID.
void check_only_stage_pids(ts_reader& reader, const scan_stage_list& list) {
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
    // Nearly every packet of a recording is of a PID that no stage reads, and then no record
    // waits: two tests settle it. A record's state changes only when its stage is offered a
    // packet, so it is asked again only after that.
    const pid_set read_pids = stage_pids(list);
    bool record_waits = false;
    // While no record waits, the reader passes over the packets of unchecked PIDs itself: the
    // checked ones are the stages' PIDs, or every PID.
    while ((record_waits ? ts_reader_next(reader, file) : ts_reader_next_checked(reader, file)) >=
           ts_packet_size) {
        if (!record_waits && !read_pids[static_cast<size_t>(reader.current_packet.PID)]) {
            continue;
        }
        if (stages_end_scan(list, reader)) {
            return;
        }
        record_waits = some_record_waits(list);
    }
}
