#include "catalog/catalog_descriptors.h"

#include "si/si_values.h"
#include "ts/byte_view.h"

#include <utility>

namespace {

constexpr int64_t delivery_body_size = 11;

} // namespace

bool satellite_delivery_system_read(std::span<const uint8_t> body,
                                    satellite_delivery_system& decoded) {
    if (body.size() < delivery_body_size) {
        return false;
    }
    decoded = satellite_delivery_system_decode(body.first<delivery_body_size>());
    return true;
}

bool cable_delivery_system_read(std::span<const uint8_t> body, cable_delivery_system& decoded) {
    byte_cursor fields = byte_cursor_window(byte_view{body}, 0, delivery_body_size);
    const uint32_t frequency = byte_cursor_u32(fields);
    // reserved_future_use (8 bits), frame_type (4 bits), FEC_outer (4 bits).
    const uint32_t fec_outer_word = byte_cursor_u16(fields);
    const uint32_t modulation = byte_cursor_u8(fields);
    const uint32_t symbol_rate_word = byte_cursor_u32(fields);
    if (fields.error) {
        return false;
    }
    decoded = cable_delivery_system{
        .frequency = bcd_value(frequency, 8),
        .frame_type = static_cast<int32_t>(fec_outer_word >> 4 & 0x0F),
        .FEC_outer = static_cast<int32_t>(fec_outer_word & 0x0F),
        .modulation = static_cast<int32_t>(modulation),
        .symbol_rate = bcd_value(symbol_rate_word >> 4, 7),
        .FEC_inner = static_cast<int32_t>(symbol_rate_word & 0x0F),
    };
    return true;
}

bool terrestrial_delivery_system_read(std::span<const uint8_t> body,
                                      terrestrial_delivery_system& decoded) {
    byte_cursor fields = byte_cursor_at(byte_view{body}, 0);
    const uint32_t word = byte_cursor_u16(fields);
    if (fields.error) {
        return false;
    }
    decoded.area_code = static_cast<int32_t>(word >> 4);
    decoded.guard_interval = static_cast<int32_t>(word >> 2 & 3);
    decoded.transmission_mode = static_cast<int32_t>(word & 3);
    decoded.frequencies.clear();
    // A lone byte after the last frequency is not one.
    while (byte_cursor_has(fields, 2)) {
        decoded.frequencies.push_back(static_cast<int32_t>(byte_cursor_u16(fields)));
    }
    return true;
}

bool ts_information_read(std::span<const uint8_t> body, const arib_utf8_options& options,
                         ts_information& decoded) {
    byte_cursor fields = byte_cursor_at(byte_view{body}, 0);
    const uint32_t remote_control_key_id = byte_cursor_u8(fields);
    const uint32_t name_and_count = byte_cursor_u8(fields);
    const std::span<const uint8_t> ts_name = byte_cursor_bytes(fields, name_and_count >> 2);
    std::vector<ts_information_transmission_type> transmission_types(name_and_count & 3);
    for (ts_information_transmission_type& type : transmission_types) {
        type.transmission_type_info = static_cast<int32_t>(byte_cursor_u8(fields));
        const uint32_t num_of_service = byte_cursor_u8(fields);
        for (uint32_t i = 0; i < num_of_service && !fields.error; ++i) {
            type.service_ids.push_back(static_cast<int32_t>(byte_cursor_u16(fields)));
        }
    }
    if (fields.error) {
        return false;
    }
    decoded.remote_control_key_id = static_cast<int32_t>(remote_control_key_id);
    decoded.ts_name = catalog_text_convert(ts_name, options);
    decoded.transmission_types = std::move(transmission_types);
    return true;
}

bool service_descriptor_read(std::span<const uint8_t> body, service_descriptor& decoded) {
    byte_cursor fields = byte_cursor_at(byte_view{body}, 0);
    const uint32_t service_type = byte_cursor_u8(fields);
    const std::span<const uint8_t> provider_name =
        byte_cursor_bytes(fields, byte_cursor_u8(fields));
    const std::span<const uint8_t> service_name = byte_cursor_bytes(fields, byte_cursor_u8(fields));
    if (fields.error) {
        return false;
    }
    decoded = service_descriptor{static_cast<int32_t>(service_type), provider_name, service_name};
    return true;
}

void service_list_read(std::span<const uint8_t> body, std::vector<service_list_entry>& entries) {
    byte_cursor fields = byte_cursor_at(byte_view{body}, 0);
    // A tail of 1 or 2 bytes after the last entry is not one.
    while (byte_cursor_has(fields, 3)) {
        const uint32_t service_id = byte_cursor_u16(fields);
        const uint32_t service_type = byte_cursor_u8(fields);
        entries.push_back({static_cast<int32_t>(service_id), static_cast<int32_t>(service_type)});
    }
}

void partial_reception_read(std::span<const uint8_t> body, std::vector<int32_t>& service_ids) {
    byte_cursor fields = byte_cursor_at(byte_view{body}, 0);
    // An odd byte after the last id is not one.
    while (byte_cursor_has(fields, 2)) {
        service_ids.push_back(static_cast<int32_t>(byte_cursor_u16(fields)));
    }
}
