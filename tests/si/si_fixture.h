// What the section walk tests share: sections built to vary one field, and the record the
// assembler leaves after completing one.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "psi/section_buffer.h"
#include "si/nit_section.h"
#include "stream_builder.h"

namespace si_fixture {

// The header fields of a section of table_id, the builder's defaults for the rest.
stream_builder::section_fields section_header(int table_id, int table_id_extension = 0);

// A service of an SDT loop, the builder's defaults for all but its id and its descriptors.
stream_builder::sdt_service sdt_service_of(int service_id, stream_builder::bytes descriptors = {});

// The parts one after another.
stream_builder::bytes joined(std::initializer_list<stream_builder::bytes> parts);

// A service of service_id whose other fields' bits are all set, up to descriptors_loop_length,
// stated as 0xF00: its last byte is zero, as it reads when the CRC_32 of zeros stands there.
stream_builder::sdt_service sdt_service_all_set(int service_id);

// An SDT actual section of transport_stream_id in network 4 with the one service, its
// section_length cut to a service loop of loop_size bytes behind which a CRC_32 of zeros ends it.
stream_builder::bytes sdt_cut_to_loop(int transport_stream_id,
                                      const stream_builder::sdt_service& service, int loop_size);

// A variation of a section's header and whether a table reader accepts the section with it.
struct header_case {
    const char* what;
    void (*change)(stream_builder::section_fields&);
    bool accepted;
};

// The variations that the NIT and SDT readers judge alike: the version is not looked at, while
// a next (not current) section, a later section number, the short header and a section_length
// of 12 are refused; a section_length of 13 is enough.
std::vector<header_case> common_header_cases();

// A section_buffer as the assembler leaves it after completing section, pushed on PID 0x0010.
section_buffer completed_section(const stream_builder::bytes& section);

// The builder's satellite delivery system descriptor as the decoder reads it.
satellite_delivery_system decoded(const stream_builder::satellite_delivery& delivery);

} // namespace si_fixture
