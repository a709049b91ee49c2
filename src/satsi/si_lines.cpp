/*
 * Formats what the scan finds in the NIT and SDT as lines on the run's output sink. At set-up each
 * stage picks the printer for its mode, then calls it through a stored pointer once per
 * descriptor, with no further test of the mode. Labelled lines show the decoded fields as they
 * stand; numeric lines share one column writer that derives tuning values from the stream id and
 * the frequency. The printers keep no state between calls.
 */
#include "satsi/si_lines.h"

#include "si/si_values.h"
#include "text/arib_shift_jis.h"

namespace {

// The six columns that the NIT's and the SDT's numeric lines share, without a line end.
void print_tuning_columns(FILE* out, int32_t transport_stream_id, int32_t frequency) {
    // The id fills the last two columns, in decimal and in hex: 16625 also appears as 0x40F1.
    std::fprintf(out, "%02d\t%d\t%lld\t%lld\t%d\t0x%04X", transponder_number(transport_stream_id),
                 relative_stream_number(transport_stream_id),
                 static_cast<long long>(satellite_frequency_khz(frequency)),
                 static_cast<long long>(satellite_intermediate_frequency_khz(frequency)),
                 transport_stream_id, static_cast<unsigned>(transport_stream_id));
}

// The longest name a service descriptor holds: its length is one byte.
constexpr size_t service_name_max_size = 255;

// One name of a service descriptor in Shift_JIS.
void print_name(FILE* out, std::span<const uint8_t> name) {
    // Sized at compile time from the converter's limit for 255 input bytes, so a longer name would
    // break the bound.
    char text[arib_shift_jis_size_limit(service_name_max_size)];
    // The converter's count sets the length, so text needs no terminating null.
    std::fwrite(text, 1, arib_shift_jis_convert(name, text), out);
}

} // namespace

void print_nit_text_line(FILE* out, int32_t network_id, const nit_transport_stream& stream,
                         const satellite_delivery_system& delivery) {
    std::fprintf(out, "nid=%5d, ", network_id);
    std::fprintf(out, "tsid=%5d, onid=%5d, ", stream.transport_stream_id,
                 stream.original_network_id);
    // The frequency is the descriptor's own number here, not converted to kHz as in the numeric
    // lines.
    std::fprintf(out, "f=%8d, op=%4d, wef=%1d, p=%1d, m=%2d, sr=%7d, fi=%2d\n", delivery.frequency,
                 delivery.orbital_position, delivery.west_east_flag, delivery.polarisation,
                 delivery.modulation, delivery.symbol_rate, delivery.FEC_inner);
}

void print_nit_numeric_line(FILE* out, int32_t transport_stream_id, int32_t frequency) {
    print_tuning_columns(out, transport_stream_id, frequency);
    std::fputc('\n', out);
}

void print_sdt_text_line(FILE* out, const ts_entry& entry, const sdt_service& service,
                         const service_descriptor& descriptor) {
    std::fprintf(out, "tsid=%5d, onid=%5d, sid=%5d", entry.transport_stream_id,
                 entry.original_network_id, service.service_id);
    std::fprintf(out, ", eudf=%1d, esf=%1d, epff=%1d, rs=%1d, fcm=%1d",
                 service.EIT_user_defined_flags, service.EIT_schedule_flag,
                 service.EIT_present_following_flag, service.running_status, service.free_CA_mode);
    std::fprintf(out, ", st=0x%02X, spn=", static_cast<unsigned>(descriptor.service_type));
    print_name(out, descriptor.provider_name);
    std::fputs(", sn=", out);
    print_name(out, descriptor.service_name);
    std::fputc('\n', out);
}

void print_sdt_numeric_line(FILE* out, const ts_entry& entry, const sdt_service& service,
                            const service_descriptor& descriptor) {
    // The frequency comes from the NIT by way of the table entry, so the network stage must have
    // added the stream first.
    print_tuning_columns(out, entry.transport_stream_id, entry.frequency);
    // The leading tab continues the row, which the shared columns leave open.
    std::fprintf(out, "\t%d\t", service.service_id);
    print_name(out, descriptor.service_name);
    std::fputc('\n', out);
}

namespace {

// The NIT line of mode 2: the tuning columns of the descriptor's transport stream.
void print_nit_tuning_line(FILE* out, int32_t, const nit_transport_stream& stream,
                           const satellite_delivery_system& delivery) {
    // Uses this descriptor's frequency, so a stream with two descriptors gives two lines, each
    // with its own value.
    print_nit_numeric_line(out, stream.transport_stream_id, delivery.frequency);
}

// The SDT line of mode 5: numeric, for digital television services only.
void print_sdt_television_line(FILE* out, const ts_entry& entry, const sdt_service& service,
                               const service_descriptor& descriptor) {
    // A skipped service does not delay the end of the scan, since its stream is marked done before
    // its services are read.
    if (descriptor.service_type == digital_television_service_type) {
        print_sdt_numeric_line(out, entry, service, descriptor);
    }
}

// The printers of the modes that print no line of a table.
void print_no_nit_line(FILE*, int32_t, const nit_transport_stream&,
                       const satellite_delivery_system&) {}
void print_no_sdt_line(FILE*, const ts_entry&, const sdt_service&, const service_descriptor&) {}

} // namespace

nit_line_printer nit_line_printer_for(run_mode mode) {
    switch (mode) {
    case run_mode::network_text:
    case run_mode::network_and_services_text:
        return print_nit_text_line;
    case run_mode::network_tuning:
        return print_nit_tuning_line;
    case run_mode::services_text:
    case run_mode::television_tuning:
        break;
    }
    // Modes 3 and 5 still read the NIT, because the service stage needs the table it fills; only
    // the lines are dropped.
    return print_no_nit_line;
}

sdt_line_printer sdt_line_printer_for(run_mode mode) {
    switch (mode) {
    case run_mode::services_text:
    case run_mode::network_and_services_text:
        return print_sdt_text_line;
    case run_mode::television_tuning:
        return print_sdt_television_line;
    case run_mode::network_text:
    case run_mode::network_tuning:
        break;
    }
    // An empty function rather than null, because the stage calls its printer without a test.
    return print_no_sdt_line;
}
