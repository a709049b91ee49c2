// The JSON listing: the whole catalogue for programs, its keys the field names of ISO/IEC
// 13818-1 and ARIB STD-B10 in snake case.
#pragma once

#include <cstdio>

#include "catalog/catalog.h"
#include "channels/channels_print_options.h"

// The version of the document's layout, written in its "version" field: raised when a field
// changes its meaning or goes, not when one is added.
inline constexpr int json_listing_version = 1;

// Writes the catalogue as one JSON document and a line feed to out, as it is made: the memory it
// takes is that of one service or one transport stream, not of the document. True when a
// transport stream in it has a service.
bool json_listing_print(const catalog& listed, const channels_print_options& options, FILE* out);
