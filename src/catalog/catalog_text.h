// A name of the service information as the catalogue keeps it: converted to UTF-8, and the bytes
// it was broadcast in (ARIB STD-B24 8-unit code), for diagnosis.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "text/arib_utf8.h"

struct catalog_text {
    std::string text;           // UTF-8, always valid
    std::vector<uint8_t> bytes; // as broadcast
    int32_t replaced = 0;       // U+FFFD written for characters without a known form
};

// The name broadcast as bytes, converted with options.
catalog_text catalog_text_convert(std::span<const uint8_t> bytes, const arib_utf8_options& options);
