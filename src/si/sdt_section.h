// The walk of an SDT section, actual or other, and its service descriptors (ARIB STD-B10 Part 2),
// apart from what a front end prints.
#pragma once

#include <cstdint>
#include <span>

#include "psi/section_buffer.h"
#include "si/descriptor_loop.h"
#include "si/service_descriptor.h"
#include "ts/broadcast_constants.h"
#include "ts/byte_view.h"

// True for the table_ids of the SDT, actual and other, which share one syntax.
constexpr bool sdt_table_id(int32_t table_id) {
    return table_id == service_description_table_id ||
           table_id == service_description_other_table_id;
}

// An SDT section under walk: the transport stream it describes and its service loop.
struct sdt_walk {
    byte_view section;
    int32_t original_network_id;
    int32_t transport_stream_id; // the section's table_id_extension
    // At the next service; its reads end with the section, so that a service that begins in the
    // loop's last bytes reads its fields from the CRC_32.
    byte_cursor services;
};

// One service of the loop, with its descriptor loop still to be walked.
struct sdt_service {
    int32_t service_id;
    int32_t EIT_user_defined_flags;
    int32_t EIT_schedule_flag;
    int32_t EIT_present_following_flag;
    int32_t running_status;
    int32_t free_CA_mode;
    descriptor_loop descriptors;
};

// True for a section whose services are printed: SDT actual or other, long enough for its fixed
// fields and one byte of service loop, current, and the first section of the table.
bool sdt_section_accepted(const section_buffer& buffer);

// Starts the walk of the completed section in buffer; false when it is not accepted.
bool sdt_walk_begin(sdt_walk& walk, const section_buffer& buffer);

// Starts the walk of an SDT section, actual or other and of any section_number, which the caller
// has accepted (its long header is read from its bytes); false when it is too short for
// original_network_id.
bool sdt_walk_start(sdt_walk& walk, byte_view section);

// Steps to the next service while one byte of the loop remains and the service's five fixed
// bytes lie in the section; false at the end.
bool sdt_walk_next(sdt_walk& walk, sdt_service& service);

// Steps to the next service descriptor of the service that has a length above 2 and whose names
// lie in the section; false at the end of its loop.
bool sdt_service_next_descriptor(sdt_service& service, service_descriptor& found);
