// satsi's run modes, by the number that its command line gives each.
#pragma once

#include <cstdint>
#include <optional>

enum class run_mode : int32_t {
    network_text = 1,              // the NIT's labelled lines
    network_tuning = 2,            // the NIT's numeric tuning lines
    services_text = 3,             // the SDT's labelled lines
    network_and_services_text = 4, // both tables' labelled lines
    television_tuning = 5,         // numeric lines of the digital television services
};

// The mode a command line's number names; none outside 1 to 5.
constexpr std::optional<run_mode> run_mode_of_number(long long number) {
    if (number < static_cast<long long>(run_mode::network_text) ||
        number > static_cast<long long>(run_mode::television_tuning)) {
        return std::nullopt;
    }
    return static_cast<run_mode>(number);
}

// The mode's number on the command line.
constexpr int32_t run_mode_number(run_mode mode) {
    return static_cast<int32_t>(mode);
}

// True for the modes whose output is complete once the table holds a transport stream.
constexpr bool run_mode_nit_only(run_mode mode) {
    return mode == run_mode::network_text || mode == run_mode::network_tuning;
}
