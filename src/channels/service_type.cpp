/*
 * Names service type values in words and turns a comma-separated choice into a set of such values.
 * Both directions read one table, whose group letters decide what "tv", "radio" and "data" select.
 * A number is accepted without being in the table, so a type that has no words here can still be
 * chosen.
 */
#include "channels/service_type.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace {

struct service_type_entry {
    uint8_t value;
    const char* words;
    char group; // 't' television, 'r' radio, 'd' data
};

// ARIB STD-B10, the table of service_type values; 0x01 and 0x02 as ETSI EN 300 468 has them.
constexpr std::array<service_type_entry, 16> service_types{{
    {0x01, "television", 't'},
    {0x02, "radio", 'r'},
    {0xA1, "temporary video", 't'},
    {0xA2, "temporary audio", 'r'},
    {0xA3, "temporary data", 'd'},
    {0xA4, "engineering", 'd'},
    {0xA5, "promotion video", 't'},
    {0xA6, "promotion audio", 'r'},
    {0xA7, "promotion data", 'd'},
    {0xA8, "pre-accumulation data", 'd'},
    {0xA9, "accumulation data", 'd'},
    {0xAA, "bookmark list data", 'd'},
    {0xAB, "server-type simultaneous", 'd'},
    {0xAC, "independent file", 'd'},
    {0xAD, "ultra HD television", 't'},
    {0xC0, "data", 'd'},
}};

// The types of one group letter.
service_type_set group_types(char group) {
    service_type_set out;
    for (const service_type_entry& entry : service_types) {
        if (entry.group == group) {
            out.set(entry.value);
        }
    }
    return out;
}

// The set that one list item names, or none.
std::optional<service_type_set> item_types(std::string_view item) {
    if (item == "television" || item == "tv") {
        return group_types('t');
    }
    if (item == "radio") {
        return group_types('r');
    }
    if (item == "data") {
        return group_types('d');
    }
    // Sets every value the set can hold, also those the table lacks, so it is wider than the three
    // groups joined.
    if (item == "all") {
        return service_type_set().set();
    }
    int base = 10;
    // A bare "0x" is too short for the prefix: it is read as decimal, stops at the x and is
    // refused.
    if (item.size() > 2 && item[0] == '0' && (item[1] == 'x' || item[1] == 'X')) {
        item.remove_prefix(2);
        base = 16;
    }
    uint32_t value = 0;
    const char* end = item.data() + item.size();
    const auto [stop, error] = std::from_chars(item.data(), end, value, base);
    // The whole item must be digits: "12a" leaves stop before end. The 32-bit value lets 256 parse
    // and then be refused instead of wrapping to 0.
    if (item.empty() || error != std::errc() || stop != end || value > 0xFF) {
        return std::nullopt;
    }
    return service_type_set().set(value);
}

} // namespace

std::string service_type_words(uint32_t service_type) {
    for (const service_type_entry& entry : service_types) {
        if (entry.value == service_type) {
            return entry.words;
        }
    }
    // At most nine characters and the terminator, as the mask keeps two hex digits: 0xC1 gives
    // "type 0xC1".
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "type 0x%02X", service_type & 0xFFu);
    return buffer;
}

service_type_set service_type_set_broadcast() {
    return group_types('t') | group_types('r');
}

service_type_set service_type_set_television() {
    return group_types('t');
}

std::optional<service_type_set> service_type_set_parse(std::string_view list) {
    service_type_set chosen;
    while (true) {
        const size_t comma = list.find(',');
        // Without a comma, npos makes substr take the rest. An empty item, as in "tv," or
        // "tv,,radio", fails the whole list.
        const std::optional<service_type_set> item = item_types(list.substr(0, comma));
        if (!item) {
            return std::nullopt;
        }
        // Items add up, so "tv,0xC0" gives the television types and 0xC0, and repeats change
        // nothing.
        chosen |= *item;
        if (comma == std::string_view::npos) {
            return chosen;
        }
        list.remove_prefix(comma + 1);
    }
}
