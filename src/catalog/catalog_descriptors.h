// Decoding of the NIT descriptors the catalogue keeps (ARIB STD-B10 Part 2) from a descriptor's
// body, the descriptor_length bytes behind its tag and length; each decoder reads nothing beyond
// the body and refuses a body too short for its fields.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "catalog/cable_delivery_system.h"
#include "catalog/catalog_text.h"
#include "catalog/terrestrial_delivery_system.h"
#include "catalog/ts_information.h"
#include "si/nit_section.h"
#include "si/sdt_section.h"

// One entry of a service list descriptor.
struct service_list_entry {
    int32_t service_id;
    int32_t service_type;
};

// The satellite delivery system descriptor's fields; false when the body is under 11 bytes.
bool satellite_delivery_system_read(std::span<const uint8_t> body,
                                    satellite_delivery_system& decoded);

// The cable delivery system descriptor's fields; false when the body is under 11 bytes.
bool cable_delivery_system_read(std::span<const uint8_t> body, cable_delivery_system& decoded);

// The terrestrial delivery system descriptor's fields, every whole frequency of its loop; false
// when the body is under 2 bytes.
bool terrestrial_delivery_system_read(std::span<const uint8_t> body,
                                      terrestrial_delivery_system& decoded);

// The TS information descriptor's fields, its name converted with options; false when the body
// ends inside the name or a transmission type's service ids.
bool ts_information_read(std::span<const uint8_t> body, const arib_utf8_options& options,
                         ts_information& decoded);

// The service descriptor's fields, its names pointing into body; false when a name or its length
// lies beyond the body.
bool service_descriptor_read(std::span<const uint8_t> body, service_descriptor& decoded);

// Appends the service list descriptor's whole entries to entries.
void service_list_read(std::span<const uint8_t> body, std::vector<service_list_entry>& entries);

// Appends the partial reception descriptor's whole service ids to service_ids.
void partial_reception_read(std::span<const uint8_t> body, std::vector<int32_t>& service_ids);
