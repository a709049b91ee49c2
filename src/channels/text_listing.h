// The text listing: the catalogue for people, grouped by network and transport stream, its
// columns aligned by display width up to a bound, beyond which a cell breaks the alignment of
// its own row only.
#pragma once

#include <cstdio>

#include "catalog/catalog.h"
#include "channels/channels_print_options.h"

// Writes the listing of every network of the catalogue to out, row by row as it is made; true
// when it wrote a service row.
bool text_listing_print(const catalog& listed, const channels_print_options& options, FILE* out);
