// The packet consumers of the scan loop and their ordered list.
#pragma once

#include <array>
#include <cstdint>

#include "si/scan_result.h"
#include "ts/ts_reader.h"

// A consumer of the scan loop: it is offered every delivered packet and may end the scan.
class scan_stage {
  public:
    // Reads the reader's current packet; scan_end stops the scan at once.
    virtual scan_result process_packet(const ts_reader& reader, int32_t run_mode) = 0;

  protected:
    scan_stage() = default;
    scan_stage(const scan_stage&) = default;
    scan_stage& operator=(const scan_stage&) = default;
    ~scan_stage() = default;
};

inline constexpr int32_t scan_stage_list_capacity = 4;

// The stages in the order they see each packet; filled during set-up, fixed during the scan.
struct scan_stage_list {
    std::array<scan_stage*, scan_stage_list_capacity> stages{};
    int32_t count = 0;
};

// Appends stage behind the others; false when the list is full.
bool scan_stage_list_append(scan_stage_list& list, scan_stage& stage);
