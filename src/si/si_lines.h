// The output lines of the NIT and SDT readers, one printer per line format, written to the
// run's output sink.
#pragma once

#include <cstdint>
#include <cstdio>

#include "si/nit_section.h"
#include "si/sdt_section.h"
#include "si/ts_entry.h"

// True in the run modes that print NIT lines as labelled text (1 and 4).
constexpr bool run_mode_nit_text(int32_t run_mode) {
    return run_mode == 1 || run_mode == 4;
}

// True in the run mode that prints NIT lines as numbers (2).
constexpr bool run_mode_nit_numeric(int32_t run_mode) {
    return run_mode == 2;
}

// True in the run modes that print SDT lines as labelled text (3 and 4).
constexpr bool run_mode_sdt_text(int32_t run_mode) {
    return run_mode == 3 || run_mode == 4;
}

// True in the run mode that prints SDT lines as numbers (5).
constexpr bool run_mode_sdt_numeric(int32_t run_mode) {
    return run_mode == 5;
}

// True in the run modes whose output is complete once the table holds a transport stream.
constexpr bool run_mode_nit_only(int32_t run_mode) {
    return run_mode == 1 || run_mode == 2;
}

// The labelled line of one satellite delivery system descriptor.
void print_nit_text_line(FILE* out, int32_t network_id, const nit_transport_stream& stream,
                         const satellite_delivery_system& delivery);

// The numeric line of one satellite delivery system descriptor: the tuning columns.
void print_nit_numeric_line(FILE* out, int32_t transport_stream_id, int32_t frequency);

// The labelled line of one service descriptor, names in Shift_JIS.
void print_sdt_text_line(FILE* out, const ts_entry& entry, const sdt_service& service,
                         const service_descriptor& descriptor);

// The numeric line of one service descriptor: the entry's tuning columns, service_id and name.
void print_sdt_numeric_line(FILE* out, const ts_entry& entry, const sdt_service& service,
                            const service_descriptor& descriptor);

// The line that run_mode prints for a satellite delivery system descriptor, if any.
void print_nit_line(FILE* out, int32_t run_mode, int32_t network_id,
                    const nit_transport_stream& stream, const satellite_delivery_system& delivery);

// The line that run_mode prints for a service descriptor, if any: the numeric line only for
// digital television services.
void print_sdt_line(FILE* out, int32_t run_mode, const ts_entry& entry, const sdt_service& service,
                    const service_descriptor& descriptor);
