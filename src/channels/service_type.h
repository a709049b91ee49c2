// Service types (ARIB STD-B10, service_type of the service descriptor): their names in words
// and the sets of them that the channel list keeps.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One bit per service_type value.
using service_type_set = std::bitset<256>;

// The name of service_type in words ("television", "temporary video", ...), or "type 0xNN"
// for a value ARIB STD-B10 does not assign.
std::string service_type_words(uint32_t service_type);

// The television and radio types: digital television and audio, their temporary and promotion
// forms, and ultra-high-definition television.
service_type_set service_type_set_broadcast();

// The television types alone: digital television, its temporary and promotion video forms, and
// ultra-high-definition television.
service_type_set service_type_set_television();

// The service types of a comma-separated list (numbers in decimal or 0x hexadecimal, or the
// groups television, radio, data and all); none when an item is neither.
std::optional<service_type_set> service_type_set_parse(std::string_view list);
