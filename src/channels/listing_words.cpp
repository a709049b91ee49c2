/*
 * Turns the numeric codes of a catalogue into text for the listings. Kinds of network are looked
 * up in one table that holds a key and a display form side by side, while descriptor fields index
 * small arrays directly. A code outside its table gives the "unknown" row or an empty string, so
 * callers need no range check of their own.
 */
#include "channels/listing_words.h"

#include <array>
#include <cinttypes>
#include <cstdio>

namespace {

struct network_kind_names {
    network_kind kind;
    const char* key;
    const char* words;
};

// The unknown row has to stay first, since names_of falls back to it by position.
constexpr std::array<network_kind_names, 6> kind_names{{
    {network_kind::unknown, "unknown", "unknown"},
    {network_kind::bs, "bs", "BS"},
    {network_kind::cs_110, "cs_110", "110\xC2\xB0 CS"},
    {network_kind::other_satellite, "other_satellite", "satellite"},
    {network_kind::terrestrial, "terrestrial", "terrestrial"},
    {network_kind::cable, "cable", "cable"},
}};

// The names of kind; those of unknown for a value outside the enumeration.
const network_kind_names& names_of(network_kind kind) {
    for (const network_kind_names& names : kind_names) {
        if (names.kind == kind) {
            return names;
        }
    }
    return kind_names[0];
}

} // namespace

const char* network_kind_key(network_kind kind) {
    return names_of(kind).key;
}

const char* network_kind_words(network_kind kind) {
    return names_of(kind).words;
}

const char* polarisation_words(int32_t polarisation) {
    constexpr std::array<const char*, 4> words{"linear horizontal", "linear vertical",
                                               "left-hand circular", "right-hand circular"};
    // The test for negatives comes before the cast to size_t, which would turn -1 into a huge
    // index.
    if (polarisation < 0 || polarisation >= static_cast<int32_t>(words.size())) {
        return "";
    }
    return words[static_cast<size_t>(polarisation)];
}

const char* cable_modulation_words(int32_t modulation) {
    // ETSI EN 300 468, table of modulation schemes for cable: 0x01 to 0x05.
    constexpr std::array<const char*, 6> words{"",       "16-QAM",  "32-QAM",
                                               "64-QAM", "128-QAM", "256-QAM"};
    if (modulation < 0 || modulation >= static_cast<int32_t>(words.size())) {
        return "";
    }
    return words[static_cast<size_t>(modulation)];
}

// The remainder is zero-padded to the full width, so 12034000 kHz becomes "12.034000" and then
// "12.034 GHz", not "12.34". Trimming stops at the point, which keeps the zeros of a whole number:
// 500000 kHz gives "500.000", then "500 MHz".
std::string frequency_words(network_kind kind, int64_t frequency_khz) {
    if (frequency_khz < 0) {
        return "";
    }
    const bool satellite = kind == network_kind::bs || kind == network_kind::cs_110 ||
                           kind == network_kind::other_satellite;
    const int64_t scale = satellite ? 1'000'000 : 1'000;
    const int digits = satellite ? 6 : 3;
    char text[48];
    int length = std::snprintf(text, sizeof text, "%" PRId64 ".%0*" PRId64, frequency_khz / scale,
                               digits, frequency_khz % scale);
    while (length > 0 && text[length - 1] == '0') {
        --length;
    }
    if (length > 0 && text[length - 1] == '.') {
        --length;
    }
    return std::string(text, static_cast<size_t>(length)) + (satellite ? " GHz" : " MHz");
}

std::string id_words(int32_t id) {
    char text[32];
    // The mask keeps four hexadecimal digits for a negative id: -1 prints as "-1 (0xFFFF)".
    std::snprintf(text, sizeof text, "%d (0x%04X)", id, static_cast<unsigned>(id) & 0xFFFFu);
    return text;
}
