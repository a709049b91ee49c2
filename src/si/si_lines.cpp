/*
 * Formats a satellite delivery system descriptor as one line, either labelled text or
 * tab-separated numbers, with run_mode choosing the form. The numeric form derives transponder and
 * stream numbers from transport_stream_id.
 */
#include "si/si_lines.h"

#include "si/si_values.h"

namespace {

// The six tuning columns of a numeric line, without a line end.
void print_tuning_columns(FILE* out, int32_t transport_stream_id, int32_t frequency) {
    // An id of 0x40F1 gives transponder 15 and stream 1, and ends the columns as 16625 and 0x40F1.
    std::fprintf(out, "%02d\t%d\t%d\t%d\t%d\t0x%04X", transponder_number(transport_stream_id),
                 relative_stream_number(transport_stream_id), frequency_khz(frequency),
                 intermediate_frequency_khz(frequency), transport_stream_id,
                 static_cast<unsigned>(transport_stream_id));
}

} // namespace

void print_nit_text_line(FILE* out, int32_t network_id, const nit_transport_stream& stream,
                         const satellite_delivery_system& delivery) {
    // Three calls build one line; only the last writes the line end. Field widths are minimums, so
    // larger values shift the columns.
    std::fprintf(out, "nid=%5d, ", network_id);
    std::fprintf(out, "tsid=%5d, onid=%5d, ", stream.transport_stream_id,
                 stream.original_network_id);
    std::fprintf(out, "f=%8d, op=%4d, wef=%1d, p=%1d, m=%2d, sr=%7d, fi=%2d\n", delivery.frequency,
                 delivery.orbital_position, delivery.west_east_flag, delivery.polarisation,
                 delivery.modulation, delivery.symbol_rate, delivery.FEC_inner);
}

void print_nit_numeric_line(FILE* out, int32_t transport_stream_id, int32_t frequency) {
    print_tuning_columns(out, transport_stream_id, frequency);
    std::fputc('\n', out);
}

void print_nit_line(FILE* out, int32_t run_mode, int32_t network_id,
                    const nit_transport_stream& stream, const satellite_delivery_system& delivery) {
    if (run_mode_nit_text(run_mode)) {
        print_nit_text_line(out, network_id, stream, delivery);
        return;
    }
    // Modes 3 and 5 match neither test and print nothing here.
    if (run_mode_nit_numeric(run_mode)) {
        print_nit_numeric_line(out, stream.transport_stream_id, delivery.frequency);
    }
}
