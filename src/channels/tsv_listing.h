// The TSV listing: a header row, then one row per service with its transport stream's and
// network's columns, for spreadsheets and awk.
#pragma once

#include <cstdio>

#include "catalog/catalog.h"

// Writes the header row and a row for each service of every transport stream to out.
void tsv_listing_print(const catalog& listed, FILE* out);
