// The catalogue model built from what a gatherer holds.
#pragma once

#include "catalog/catalog.h"
#include "catalog/catalog_gatherer.h"

// The catalogue of every sub-table gathered so far, over every recording: networks with their
// transport streams and services decoded, derived values, the verdict and what is missing.
catalog catalog_build(const catalog_gatherer& gatherer);
