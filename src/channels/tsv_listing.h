// The TSV listing: a header row, then one row per service with its transport stream's and
// network's columns, for spreadsheets and awk.
#pragma once

#include <cstdio>

#include "catalog/catalog.h"
#include "channels/channels_print_options.h"

// Writes the header row and a row for each service of every transport stream to out; true when
// it wrote a service row.
bool tsv_listing_print(const catalog& listed, const channels_print_options& options, FILE* out);
