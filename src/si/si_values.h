// The numbers that service information fields decode to and the tuning values derived from a
// transport stream for the numeric lines.
#pragma once

#include <cstdint>
#include <limits>

// The value of the low digit_count 4-bit BCD digits of field, the most significant first; a digit
// above 9 enters with its value 10 to 15 rather than being rejected, as receivers read damaged
// descriptors without a check.
constexpr int32_t bcd_value(uint32_t field, int32_t digit_count) {
    int32_t value = 0;
    for (int32_t digit = digit_count - 1; digit >= 0; --digit) {
        value = value * 10 + static_cast<int32_t>(field >> (4 * digit) & 0x0F);
    }
    return value;
}

// The transponder number, bits 8 to 4 of transport_stream_id, as BS and wide-band CS operation
// assigns the ids.
constexpr int32_t transponder_number(int32_t transport_stream_id) {
    return transport_stream_id >> 4 & 0x1F;
}

// The relative stream number within the transponder, bits 2 to 0 of transport_stream_id.
constexpr int32_t relative_stream_number(int32_t transport_stream_id) {
    return transport_stream_id & 7;
}

// A frequency in units of 10 kHz, in kHz.
constexpr int32_t frequency_khz(int32_t frequency) {
    return frequency * 10;
}

// The local oscillator of the usual BS/CS converter, in units of 10 kHz (10.678 GHz).
inline constexpr int32_t local_oscillator_frequency = 1067800;

// The intermediate frequency in kHz behind a converter with a 10.678 GHz local oscillator.
constexpr int32_t intermediate_frequency_khz(int32_t frequency) {
    return (frequency - local_oscillator_frequency) * 10;
}

// Eight digits of 15 are the largest frequency a descriptor can carry: its derived values must fit.
static_assert(frequency_khz(bcd_value(0xFFFFFFFF, 8)) < std::numeric_limits<int32_t>::max());
