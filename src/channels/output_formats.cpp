/*
 * Keeps one constant table tying each format's names to its printer, and answers lookups and
 * messages from it, so that a row added there reaches all three functions.
 */
#include "channels/output_formats.h"

#include "channels/channel_list.h"
#include "channels/dvbv5_listing.h"
#include "channels/edcb_listing.h"
#include "channels/json_listing.h"
#include "channels/mirakc_listing.h"
#include "channels/text_listing.h"
#include "channels/tsv_listing.h"

namespace {

// The order counts: text must stay first as the default, and output_format_names() lists the rows
// as they stand. The two flags closing a row are for_tuners and per_channel.
constexpr output_format formats[] = {
    {"text", nullptr, "the catalogue for people, by network", "channels.txt", text_listing_print,
     false, false},
    {"json", nullptr, "the whole catalogue as one JSON document", "channels.json",
     json_listing_print, false, false},
    {"tsv", nullptr, "a tab-separated row per service, headed", "channels.tsv", tsv_listing_print,
     false, false},
    {"mirakurun", "channels", "Mirakurun's channels.yml", "channels.yml", channel_list_print, true,
     true},
    {"mirakc", nullptr, "the channels of mirakc's config.yml", "mirakc-channels.yml",
     mirakc_listing_print, true, true},
    {"edcb", nullptr, "EDCB's ChSet5.txt", "ChSet5.txt", edcb_listing_print, false, false},
    {"dvbv5", nullptr, "libdvbv5's channel file (dvbv5-zap)", "dvbv5-channels.conf",
     dvbv5_listing_print, true, true},
};

} // namespace

std::span<const output_format> output_formats() {
    return formats;
}

const output_format* output_format_find(std::string_view name) {
    for (const output_format& format : formats) {
        // The null test comes first, as comparing a string_view with a null alias would read
        // through it.
        if (name == format.name || (format.alias != nullptr && name == format.alias)) {
            return &format;
        }
    }
    return nullptr;
}

std::string output_format_names() {
    std::string out;
    for (size_t index = 0; index < std::size(formats); ++index) {
        // With seven rows, index 0 gets no separator, 1 to 5 a comma, and 6 " or ", since 6 + 1 is
        // not below 7.
        out += index == 0 ? "" : index + 1 < std::size(formats) ? ", " : " or ";
        out += formats[index].name;
    }
    return out;
}
