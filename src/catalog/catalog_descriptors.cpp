/*
 * Turns the body bytes of single descriptors into typed catalogue values. A lookup by tag yields a
 * function that decodes a body straight into a transport stream's field: descriptors with one
 * value per stream fill an empty slot once, while lists grow with every descriptor met. Readers of
 * fixed fields return nothing for a body that is too short, whereas readers of plain lists return
 * the whole entries they find. The tag table is built at compile time and never changes, so the
 * only state written is the stream passed in.
 */
#include "catalog/catalog_descriptors.h"

#include <array>
#include <utility>

#include "si/si_values.h"
#include "ts/broadcast_constants.h"
#include "ts/byte_view.h"

namespace {

// Satellite and cable bodies share this size; for cable it is the sum of the reads below, 4 + 2 +
// 1 + 4 bytes.
constexpr int64_t delivery_body_size = 11;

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
     keep_first<&catalog_transport_stream::ts_information_descriptor, ts_information_read>},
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

std::optional<satellite_delivery_system>
satellite_delivery_system_read(std::span<const uint8_t> body) {
    if (body.size() < delivery_body_size) {
        return std::nullopt;
    }
    // first needs at least this many bytes, which the check above ensures; bytes beyond them are
    // ignored.
    return satellite_delivery_system_decode(body.first<delivery_body_size>());
}

std::optional<cable_delivery_system> cable_delivery_system_read(std::span<const uint8_t> body) {
    byte_cursor fields = byte_cursor_window(byte_view{body}, 0, delivery_body_size);
    const uint32_t frequency = byte_cursor_u32(fields);
    // reserved_future_use (8 bits), frame_type (4 bits), FEC_outer (4 bits).
    const uint32_t fec_outer_word = byte_cursor_u16(fields);
    const uint32_t modulation = byte_cursor_u8(fields);
    // The upper 28 bits are seven BCD digits and the lowest 4 bits are FEC_inner: 0x00527401
    // splits into 0x0052740 and 1.
    const uint32_t symbol_rate_word = byte_cursor_u32(fields);
    // One check after the last read covers all the fields, so none is used before it.
    if (fields.error) {
        return std::nullopt;
    }
    return cable_delivery_system{
        .frequency = bcd_value(frequency, 8),
        .frame_type = static_cast<int32_t>(fec_outer_word >> 4 & 0x0F),
        .FEC_outer = static_cast<int32_t>(fec_outer_word & 0x0F),
        .modulation = static_cast<int32_t>(modulation),
        .symbol_rate = bcd_value(symbol_rate_word >> 4, 7),
        .FEC_inner = static_cast<int32_t>(symbol_rate_word & 0x0F),
    };
}

std::optional<terrestrial_delivery_system>
terrestrial_delivery_system_read(std::span<const uint8_t> body) {
    byte_cursor fields = byte_cursor_at(byte_view{body}, 0);
    const uint32_t word = byte_cursor_u16(fields);
    if (fields.error) {
        return std::nullopt;
    }
    // The word packs 12, 2 and 2 bits: 0x5A6B gives area_code 0x5A6, guard_interval 2 and
    // transmission_mode 3.
    terrestrial_delivery_system decoded{
        .area_code = static_cast<int32_t>(word >> 4),
        .guard_interval = static_cast<int32_t>(word >> 2 & 3),
        .transmission_mode = static_cast<int32_t>(word & 3),
        .frequencies = {},
    };
    // A lone byte after the last frequency is not one.
    while (byte_cursor_has(fields, 2)) {
        // Frequencies are kept as the raw 16-bit numbers, not scaled; a body of just 2 bytes gives
        // an empty list.
        decoded.frequencies.push_back(static_cast<int32_t>(byte_cursor_u16(fields)));
    }
    return decoded;
}

std::optional<ts_information> ts_information_read(std::span<const uint8_t> body,
                                                  const arib_utf8_options& options) {
    byte_cursor fields = byte_cursor_at(byte_view{body}, 0);
    const uint32_t remote_control_key_id = byte_cursor_u8(fields);
    const uint32_t name_and_count = byte_cursor_u8(fields);
    // The upper 6 bits are the name's length in bytes and the lower 2 the number of transmission
    // types: 0x2A means 10 bytes and 2 types.
    const std::span<const uint8_t> ts_name = byte_cursor_bytes(fields, name_and_count >> 2);
    std::vector<ts_information_transmission_type> transmission_types(name_and_count & 3);
    for (ts_information_transmission_type& type : transmission_types) {
        type.transmission_type_info = static_cast<int32_t>(byte_cursor_u8(fields));
        const uint32_t num_of_service = byte_cursor_u8(fields);
        // The error test ends the loop early when the body runs out, whatever count of up to 255
        // it announced.
        for (uint32_t i = 0; i < num_of_service && !fields.error; ++i) {
            type.service_ids.push_back(static_cast<int32_t>(byte_cursor_u16(fields)));
        }
    }
    // Tested only after the loops, so a list cut short is dropped whole along with the name.
    if (fields.error) {
        return std::nullopt;
    }
    return ts_information{
        .remote_control_key_id = static_cast<int32_t>(remote_control_key_id),
        .ts_name = catalog_text_convert(ts_name, options),
        .transmission_types = std::move(transmission_types),
    };
}

std::optional<service_descriptor> service_descriptor_read(std::span<const uint8_t> body) {
    byte_cursor fields = byte_cursor_at(byte_view{body}, 0);
    const uint32_t service_type = byte_cursor_u8(fields);
    // The inner call reads the length byte first, which moves the cursor to the name itself. The
    // second length can be found only once the provider name has been passed.
    const std::span<const uint8_t> provider_name =
        byte_cursor_bytes(fields, byte_cursor_u8(fields));
    const std::span<const uint8_t> service_name = byte_cursor_bytes(fields, byte_cursor_u8(fields));
    if (fields.error) {
        return std::nullopt;
    }
    return service_descriptor{static_cast<int32_t>(service_type), provider_name, service_name};
}

std::vector<service_list_entry> service_list_read(std::span<const uint8_t> body) {
    std::vector<service_list_entry> entries;
    byte_cursor fields = byte_cursor_at(byte_view{body}, 0);
    // A tail of 1 or 2 bytes after the last entry is not one.
    while (byte_cursor_has(fields, 3)) {
        const uint32_t service_id = byte_cursor_u16(fields);
        const uint32_t service_type = byte_cursor_u8(fields);
        entries.push_back({static_cast<int32_t>(service_id), static_cast<int32_t>(service_type)});
    }
    return entries;
}

nit_entry_decoder nit_entry_decoder_for(int32_t descriptor_tag) {
    // The range is tested before the cast, which would turn a negative tag into a huge index.
    // Callers must test the result for nullptr before calling it.
    return descriptor_tag >= 0 && descriptor_tag < 256
               ? decoders_by_tag[static_cast<size_t>(descriptor_tag)]
               : nullptr;
}

std::vector<int32_t> partial_reception_read(std::span<const uint8_t> body) {
    std::vector<int32_t> service_ids;
    byte_cursor fields = byte_cursor_at(byte_view{body}, 0);
    // An odd byte after the last id is not one.
    while (byte_cursor_has(fields, 2)) {
        // Ids keep their order and duplicates; a 5-byte body gives two.
        service_ids.push_back(static_cast<int32_t>(byte_cursor_u16(fields)));
    }
    return service_ids;
}
