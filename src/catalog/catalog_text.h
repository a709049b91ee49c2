// A name of the service information as the catalogue keeps it: converted to UTF-8, and the bytes
// it was broadcast in (ARIB STD-B24 8-unit code), for diagnosis.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct catalog_text {
    std::string text;           // UTF-8, always valid
    std::vector<uint8_t> bytes; // as broadcast
    int32_t replaced = 0;       // U+FFFD written for characters without a known form
};
