// The catalogue's mapping of a NIT transport stream loop entry's descriptors into its model:
// one table by tag of what each decoded descriptor of src/si becomes in catalog_transport_stream.
#pragma once

#include <cstdint>
#include <span>

#include "catalog/catalog_text.h"
#include "catalog/catalog_transport_stream.h"

// Decodes a descriptor of a NIT transport stream loop entry from its body into its field of the
// stream.
using nit_entry_decoder = void (*)(std::span<const uint8_t> body, const arib_utf8_options& options,
                                   catalog_transport_stream& stream);

// The decoder of the descriptor_tag from the table by tag; nullptr for a descriptor the
// catalogue does not keep.
nit_entry_decoder nit_entry_decoder_for(int32_t descriptor_tag);
