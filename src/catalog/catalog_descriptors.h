// Decoding of the NIT descriptors the catalogue keeps (ARIB STD-B10 Part 2) from a descriptor's
// body, the descriptor_length bytes behind its tag and length; each decoder reads nothing beyond
// the body and refuses a body too short for its fields.
//
// A descriptor of a NIT transport stream loop entry is decoded through the table by tag in
// catalog_descriptors.cpp into its field of catalog_transport_stream: a new one is a decoder and
// a row there, a field there, and what the printers make of it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "catalog/cable_delivery_system.h"
#include "catalog/catalog_text.h"
#include "catalog/catalog_transport_stream.h"
#include "catalog/service_list_entry.h"
#include "catalog/terrestrial_delivery_system.h"
#include "catalog/ts_information.h"
#include "si/nit_section.h"
#include "si/sdt_section.h"

// The satellite delivery system descriptor's fields; none when the body is under 11 bytes.
std::optional<satellite_delivery_system>
satellite_delivery_system_read(std::span<const uint8_t> body);

// The cable delivery system descriptor's fields; none when the body is under 11 bytes.
std::optional<cable_delivery_system> cable_delivery_system_read(std::span<const uint8_t> body);

// The terrestrial delivery system descriptor's fields, every whole frequency of its loop; none
// when the body is under 2 bytes.
std::optional<terrestrial_delivery_system>
terrestrial_delivery_system_read(std::span<const uint8_t> body);

// The TS information descriptor's fields, its name converted with options; none when the body
// ends inside the name or a transmission type's service ids.
std::optional<ts_information> ts_information_read(std::span<const uint8_t> body,
                                                  const arib_utf8_options& options);

// The service descriptor's fields, its names pointing into body; none when a name or its length
// lies beyond the body.
std::optional<service_descriptor> service_descriptor_read(std::span<const uint8_t> body);

// The service list descriptor's whole entries.
std::vector<service_list_entry> service_list_read(std::span<const uint8_t> body);

// Decodes a descriptor of a NIT transport stream loop entry into its field of the stream.
using nit_entry_decoder = void (*)(std::span<const uint8_t> body, const arib_utf8_options& options,
                                   catalog_transport_stream& stream);

// The decoder of the descriptor_tag from the table by tag; nullptr for a descriptor the
// catalogue does not keep.
nit_entry_decoder nit_entry_decoder_for(int32_t descriptor_tag);

// The partial reception descriptor's whole service ids.
std::vector<int32_t> partial_reception_read(std::span<const uint8_t> body);
