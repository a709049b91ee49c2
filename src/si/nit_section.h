// The walk of a NIT actual section and its satellite delivery system descriptors (ARIB STD-B10
// Part 2), apart from what a front end prints.
#pragma once

#include <cstdint>
#include <span>

#include "psi/section_buffer.h"
#include "si/descriptor_loop.h"
#include "si/satellite_delivery_system.h"
#include "ts/broadcast_constants.h"
#include "ts/byte_view.h"

// A NIT section under walk: its network_id, its network descriptors, and the transport stream
// loop, each loop cut at the section's end.
struct nit_walk {
    byte_view section;
    int32_t network_id;
    descriptor_loop network_descriptors;
    byte_cursor entries; // at the next transport stream loop entry
};

// One entry of the transport stream loop, with its descriptor loop still to be walked.
struct nit_transport_stream {
    int32_t original_network_id;
    int32_t transport_stream_id;
    descriptor_loop descriptors;
};

// True for a section that the transport stream table is filled from: NIT actual, long enough for
// its fixed fields, current, and the first section of the table.
bool nit_section_accepted(const section_buffer& buffer);

// Starts the walk of the completed section in buffer; false when it is not accepted or its
// transport stream loop length lies beyond the section.
bool nit_walk_begin(nit_walk& walk, const section_buffer& buffer);

// Starts the walk of a NIT section, actual or other and of any section_number, which the caller
// has accepted (its long header is read from its bytes); false when its transport stream loop
// length lies beyond the section.
bool nit_walk_start(nit_walk& walk, byte_view section);

// Steps to the next transport stream of the loop while its six fixed bytes lie in the loop;
// false at the end.
bool nit_walk_next(nit_walk& walk, nit_transport_stream& stream);

// Steps to the next satellite delivery system descriptor of the transport stream that has a
// length above 8 and whose 11 body bytes lie in the section; false at the end of its loop.
bool nit_transport_stream_next_delivery(nit_transport_stream& stream,
                                        satellite_delivery_system& delivery);
