#include "catalog/catalog_descriptors.h"

#include <array>
#include <utility>

#include "si/descriptors.h"
#include "ts/broadcast_constants.h"

namespace {

// The catalogue's record of a decoded TS information descriptor, its name converted.
std::optional<catalog_ts_information>
catalog_ts_information_read(std::span<const uint8_t> body, const arib_utf8_options& options) {
    std::optional<ts_information> decoded = ts_information_read(body);
    if (!decoded) {
        return std::nullopt;
    }
    return catalog_ts_information{
        .remote_control_key_id = decoded->remote_control_key_id,
        .ts_name = catalog_text_convert(decoded->ts_name, options),
        .transmission_types = std::move(decoded->transmission_types),
    };
}

// Decodes into the stream's field the first descriptor of its kind that read decodes; later
// ones are passed over.
template <auto field, auto read>
void keep_first(std::span<const uint8_t> body, const arib_utf8_options& options,
                catalog_transport_stream& stream) {
    auto& slot = stream.*field;
    // A refused body leaves the slot empty, so a damaged descriptor does not keep a later good one
    // out.
    if (slot) {
        return;
    }
    // The call form is picked at compile time: ts_information_read needs the text options, the
    // delivery system readers take the body alone.
    if constexpr (requires { read(body, options); }) {
        slot = read(body, options);
    } else {
        slot = read(body);
    }
}

// Every entry of every service list descriptor counts.
void add_service_list(std::span<const uint8_t> body, const arib_utf8_options&,
                      catalog_transport_stream& stream) {
    const std::vector<service_list_entry> entries = service_list_read(body);
    // Entries are appended in the order met, and a service listed twice stays in twice.
    stream.service_list.insert(stream.service_list.end(), entries.begin(), entries.end());
}

// Every service id of every partial reception descriptor counts.
void add_partial_reception(std::span<const uint8_t> body, const arib_utf8_options&,
                           catalog_transport_stream& stream) {
    const std::vector<int32_t> service_ids = partial_reception_read(body);
    stream.partial_reception_service_ids.insert(stream.partial_reception_service_ids.end(),
                                                service_ids.begin(), service_ids.end());
}

struct nit_entry_descriptor {
    int32_t descriptor_tag;
    nit_entry_decoder decode;
};

// The descriptors of a NIT transport stream loop entry that the catalogue keeps.
constexpr nit_entry_descriptor nit_entry_descriptors[] = {
    {satellite_delivery_system_descriptor_tag,
     keep_first<&catalog_transport_stream::satellite_delivery_system_descriptor,
                satellite_delivery_system_read>},
    {cable_delivery_system_descriptor_tag,
     keep_first<&catalog_transport_stream::cable_delivery_system_descriptor,
                cable_delivery_system_read>},
    {terrestrial_delivery_system_descriptor_tag,
     keep_first<&catalog_transport_stream::terrestrial_delivery_system_descriptor,
                terrestrial_delivery_system_read>},
    {ts_information_descriptor_tag,
     keep_first<&catalog_transport_stream::ts_information_descriptor, catalog_ts_information_read>},
    {service_list_descriptor_tag, add_service_list},
    {partial_reception_descriptor_tag, add_partial_reception},
};

// The same table indexed by descriptor_tag.
constexpr std::array<nit_entry_decoder, 256> decoders_by_tag = [] {
    // Value-initialised, so every tag without a row holds nullptr.
    std::array<nit_entry_decoder, 256> by_tag{};
    for (const nit_entry_descriptor& row : nit_entry_descriptors) {
        // Two rows with one tag would leave only the later one in force; a tag outside 0 to 255
        // fails to compile, because the table is a constant expression.
        by_tag[static_cast<size_t>(row.descriptor_tag)] = row.decode;
    }
    return by_tag;
}();

} // namespace

nit_entry_decoder nit_entry_decoder_for(int32_t descriptor_tag) {
    // The range is tested before the cast, which would turn a negative tag into a huge index.
    // Callers must test the result for nullptr before calling it.
    return descriptor_tag >= 0 && descriptor_tag < 256
               ? decoders_by_tag[static_cast<size_t>(descriptor_tag)]
               : nullptr;
}
