// The answer of a scan stage for one packet.
#pragma once

enum class scan_result { scan_continue, scan_end };

// scan_end when the stage's work is complete, else scan_continue.
constexpr scan_result scan_result_when_complete(bool complete) {
    return complete ? scan_result::scan_end : scan_result::scan_continue;
}
