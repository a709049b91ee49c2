#include "driver/scan_loop.h"

bool scan_stage_list_append(scan_stage_list& list, scan_stage& stage) {
    if (list.count >= scan_stage_list_capacity) {
        return false;
    }
    list.stages[static_cast<size_t>(list.count)] = &stage;
    ++list.count;
    return true;
}

// True when one of the stages ends the scan with this packet; the later ones then do not run.
static bool stages_end_scan(const scan_stage_list& list, const ts_reader& reader,
                            int32_t run_mode) {
    for (int32_t index = 0; index < list.count; ++index) {
        scan_stage& stage = *list.stages[static_cast<size_t>(index)];
        if (stage.process_packet(reader, run_mode) == scan_result::scan_end) {
            return true;
        }
    }
    return false;
}

void scan_loop_run(ts_reader& reader, FILE* file, const scan_stage_list& list, int32_t run_mode) {
    while (ts_reader_next(reader, file) >= ts_packet_size) {
        if (stages_end_scan(list, reader, run_mode)) {
            return;
        }
    }
}
