// The output lines of the NIT and SDT readers, one printer per line format, written to the
// run's output sink, and the printers that each run mode picks once at set-up.
#pragma once

#include <cstdint>
#include <cstdio>

#include "satsi/run_mode.h"
#include "satsi/ts_entry.h"
#include "si/nit_section.h"
#include "si/sdt_section.h"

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

// A printer of the line of one satellite delivery system descriptor in the transport stream
// loop of the NIT of network_id.
using nit_line_printer = void (*)(FILE* out, int32_t network_id, const nit_transport_stream& stream,
                                  const satellite_delivery_system& delivery);

// A printer of the line of one service descriptor of a service of entry's transport stream.
using sdt_line_printer = void (*)(FILE* out, const ts_entry& entry, const sdt_service& service,
                                  const service_descriptor& descriptor);

// The printer of the mode's NIT lines: labelled text in modes 1 and 4, the numeric line in mode
// 2, and one that prints nothing in modes 3 and 5.
nit_line_printer nit_line_printer_for(run_mode mode);

// The printer of the mode's SDT lines: labelled text in modes 3 and 4, in mode 5 the numeric line
// of digital television services only, and one that prints nothing in modes 1 and 2.
sdt_line_printer sdt_line_printer_for(run_mode mode);
