// The decoders of the descriptors that satsi and the channel catalogue read (ARIB STD-B10
// Part 2), each from the bytes behind a descriptor's tag and length: the descriptor_length bytes
// of its body, or more where a reader bounds a descriptor by its section instead. Each reads
// nothing beyond the bytes it is given and refuses bytes too few for its fields.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "si/cable_delivery_system.h"
#include "si/satellite_delivery_system.h"
#include "si/service_descriptor.h"
#include "si/service_list_entry.h"
#include "si/terrestrial_delivery_system.h"
#include "si/ts_information.h"

// The satellite delivery system descriptor's fields; none under 11 bytes.
std::optional<satellite_delivery_system>
satellite_delivery_system_read(std::span<const uint8_t> body);

// The cable delivery system descriptor's fields; none under 11 bytes.
std::optional<cable_delivery_system> cable_delivery_system_read(std::span<const uint8_t> body);

// The terrestrial delivery system descriptor's fields, every whole frequency of its loop; none
// under 2 bytes.
std::optional<terrestrial_delivery_system>
terrestrial_delivery_system_read(std::span<const uint8_t> body);

// The TS information descriptor's fields, its name pointing into body; none when the bytes end
// inside the name or a transmission type's service ids.
std::optional<ts_information> ts_information_read(std::span<const uint8_t> body);

// The service descriptor's fields, its names pointing into body; none when a name or its length
// lies beyond the bytes.
std::optional<service_descriptor> service_descriptor_read(std::span<const uint8_t> body);

// The service list descriptor's whole entries.
std::vector<service_list_entry> service_list_read(std::span<const uint8_t> body);

// The partial reception descriptor's whole service ids.
std::vector<int32_t> partial_reception_read(std::span<const uint8_t> body);
