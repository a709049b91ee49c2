// The decoded fields of a service descriptor (tag 0x48, ARIB STD-B10 Part 2).
#pragma once

#include <cstdint>
#include <span>

// Both names point into the bytes it was decoded from, still in the ARIB 8-unit code.
struct service_descriptor {
    int32_t service_type;
    std::span<const uint8_t> provider_name;
    std::span<const uint8_t> service_name;
};
