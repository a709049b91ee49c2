// The tuning values derived from a transport stream's ids and its delivery system descriptor:
// its place on a transponder and its frequencies in kHz.
#pragma once

#include <cstdint>

// The transponder number, bits 8 to 4 of transport_stream_id, as BS and wide-band CS operation
// assigns the ids.
constexpr int32_t transponder_number(int32_t transport_stream_id) {
    return transport_stream_id >> 4 & 0x1F;
}

// The relative stream number within the transponder, bits 2 to 0 of transport_stream_id.
constexpr int32_t relative_stream_number(int32_t transport_stream_id) {
    return transport_stream_id & 7;
}

// The local oscillator of the usual BS/CS converter, in units of 10 kHz (10.678 GHz).
inline constexpr int32_t local_oscillator_frequency = 1067800;

// A satellite frequency in units of 10 kHz, in kHz.
constexpr int64_t satellite_frequency_khz(int32_t frequency) {
    return int64_t{frequency} * 10;
}

// The intermediate frequency in kHz of a satellite frequency in units of 10 kHz behind the usual
// converter with a 10.678 GHz local oscillator.
constexpr int64_t satellite_intermediate_frequency_khz(int32_t frequency) {
    return (int64_t{frequency} - local_oscillator_frequency) * 10;
}

// A terrestrial frequency in units of 1/7 MHz, in kHz rounded to the nearest.
constexpr int64_t terrestrial_frequency_khz(int32_t frequency) {
    return (int64_t{frequency} * 1000 + 3) / 7;
}

// A terrestrial frequency in units of 1/7 MHz, in Hz rounded to the nearest.
constexpr int64_t terrestrial_frequency_hz(int32_t frequency) {
    return (int64_t{frequency} * 1000000 + 3) / 7;
}

// A cable frequency in units of 100 Hz, in Hz.
constexpr int64_t cable_frequency_hz(int32_t frequency) {
    return int64_t{frequency} * 100;
}

// A cable frequency in units of 100 Hz, in kHz rounded down.
constexpr int64_t cable_frequency_khz(int32_t frequency) {
    return int64_t{frequency} / 10;
}
