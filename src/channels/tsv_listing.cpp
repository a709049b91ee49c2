/*
 * Flattens the catalogue into tab-separated lines, walking networks, then their transport streams,
 * then their services, and repeating the outer levels' values on each service's line. Values that
 * are not given become empty fields, so that a column keeps its position on every line. Text from
 * the broadcast goes through tsv_field before put_row, which writes fields exactly as it gets
 * them.
 */
#include "channels/tsv_listing.h"

#include <string>
#include <vector>

#include "channels/listing_words.h"
#include "channels/output_escapes.h"

namespace {

// The columns, in order; the manual page lists them with their meaning.
constexpr const char* header_columns[] = {
    "network_kind",
    "network_id",
    "network_name",
    "channel_id",
    "transport_stream_id",
    "original_network_id",
    "frequency_khz",
    "intermediate_frequency_khz",
    "polarisation",
    "remote_control_key_id",
    "ts_name",
    "service_id",
    "service_type",
    "free_ca_mode",
    "in_sdt",
    "service_provider_name",
    "service_name",
};

// A number, or an empty field for -1 ("not given").
std::string number_field(int64_t value) {
    // Zero is a value of its own: 0 gives "0", while -1 gives an empty field.
    return value < 0 ? "" : std::to_string(value);
}

// Writes the fields with tabs between them and a line feed behind.
void put_row(const std::vector<std::string>& fields, FILE* out) {
    for (size_t index = 0; index < fields.size(); ++index) {
        // The tab depends on the position alone, not on the content, so empty fields still count:
        // "a", "", "c" comes out with two tabs between a and c.
        if (index > 0) {
            std::fputc('\t', out);
        }
        std::fputs(fields[index].c_str(), out);
    }
    std::fputc('\n', out);
}

} // namespace

// The header goes out even for an empty catalogue, and a transport stream without services leaves
// no line; in both cases the result stays false unless some service follows.
bool tsv_listing_print(const catalog& listed, const channels_print_options& options, FILE* out) {
    put_row(std::vector<std::string>(std::begin(header_columns), std::end(header_columns)), out);
    bool any = false;
    for (const catalog_network& network : listed.networks) {
        const std::string network_name =
            network.network_name ? tsv_field(network.network_name->text) : "";
        for (const catalog_transport_stream& ts : network.transport_streams) {
            // Either descriptor may be absent, which leaves its fields empty; a polarisation of 0
            // still prints as "0".
            const auto& satellite = ts.satellite_delivery_system_descriptor;
            const auto& information = ts.ts_information_descriptor;
            for (const catalog_service& service : ts.services) {
                const auto& descriptor = service.service_descriptor;
                // The order here must match header_columns entry for entry, since put_row compares
                // neither names nor counts.
                put_row({network_kind_key(network.kind), std::to_string(network.network_id),
                         network_name, tsv_field(channel_id_styled(ts, options.style)),
                         std::to_string(ts.transport_stream_id),
                         std::to_string(ts.original_network_id), number_field(ts.frequency_khz),
                         number_field(ts.intermediate_frequency_khz),
                         satellite ? std::to_string(satellite->polarisation) : "",
                         information ? std::to_string(information->remote_control_key_id) : "",
                         information ? tsv_field(information->ts_name.text) : "",
                         std::to_string(service.service_id), number_field(service.service_type),
                         number_field(service.free_CA_mode), service.in_sdt ? "1" : "0",
                         descriptor ? tsv_field(descriptor->service_provider_name.text) : "",
                         descriptor ? tsv_field(descriptor->service_name.text) : ""},
                        out);
                any = true;
            }
        }
    }
    return any;
}
