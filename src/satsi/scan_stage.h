// The packet consumers of the scan loop and their ordered list.
#pragma once

#include <array>
#include <cstdint>

#include "psi/section_buffer.h"
#include "satsi/scan_result.h"
#include "ts/ts_reader.h"

// The pid of a stage that is offered every packet.
inline constexpr int32_t scan_stage_every_pid = -1;

// A consumer of the scan loop: a function over the stage's own state, and which packets can
// change that state. Its state changes, and its answer turns to scan_end, only with packets of
// its PID and, while its section record awaits a packet of any PID, with that packet; the loop
// offers it no other.
struct scan_stage {
    // Reads the reader's current packet; scan_end stops the scan at once.
    scan_result (*process_packet)(void* state, const ts_reader& reader) = nullptr;
    void* state = nullptr;
    int32_t pid = scan_stage_every_pid;
    const section_buffer* record = nullptr; // the stage's section record, or null when it has none
};

// The scan stage over stage, whose packets process takes: those of pid, and any packet while
// record awaits one.
template <typename Stage, scan_result (*process)(Stage&, const ts_reader&)>
scan_stage scan_stage_of(Stage& stage, int32_t pid, const section_buffer* record) {
    return {.process_packet =
                [](void* state, const ts_reader& reader) {
                    return process(*static_cast<Stage*>(state), reader);
                },
            .state = &stage,
            .pid = pid,
            .record = record};
}

inline constexpr int32_t scan_stage_list_capacity = 4;

// The stages in the order they see each packet; filled during set-up, fixed during the scan.
struct scan_stage_list {
    std::array<scan_stage, scan_stage_list_capacity> stages{};
    int32_t count = 0;
};

// Appends stage behind the others; false when the list is full.
bool scan_stage_list_append(scan_stage_list& list, const scan_stage& stage);
