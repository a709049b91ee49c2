#include "channels/listing_words.h"

#include <array>
#include <cinttypes>
#include <cstdio>

const char* network_kind_key(network_kind kind) {
    switch (kind) {
    case network_kind::bs:
        return "bs";
    case network_kind::cs_110:
        return "cs_110";
    case network_kind::other_satellite:
        return "other_satellite";
    case network_kind::terrestrial:
        return "terrestrial";
    case network_kind::cable:
        return "cable";
    case network_kind::unknown:
        break;
    }
    return "unknown";
}

const char* network_kind_words(network_kind kind) {
    switch (kind) {
    case network_kind::bs:
        return "BS";
    case network_kind::cs_110:
        return "110\xC2\xB0 CS";
    case network_kind::other_satellite:
        return "satellite";
    case network_kind::terrestrial:
        return "terrestrial";
    case network_kind::cable:
        return "cable";
    case network_kind::unknown:
        break;
    }
    return "unknown";
}

const char* polarisation_words(int32_t polarisation) {
    constexpr std::array<const char*, 4> words{"linear horizontal", "linear vertical",
                                               "left-hand circular", "right-hand circular"};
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
