/*
 * Decodes descriptor bodies into structs and lists by reading fields through a byte cursor in the
 * order they lie in the bytes, so the reads must keep their order. Fixed fields are read without a
 * check on each; the cursor's error is tested once afterwards, and a short body gives no result
 * instead of a half-filled one. Trailing lists of fixed-size entries ask for a whole entry's bytes
 * before each read, so a short tail costs nothing already decoded.
 */
#include "si/descriptors.h"

#include <utility>

#include "ts/byte_view.h"

std::optional<satellite_delivery_system>
satellite_delivery_system_read(std::span<const uint8_t> body) {
    // The bytes given may run on past the descriptor to the section's end; the window holds the
    // reads to the first 11. The fields fill it exactly: 32 + 16 + 1 + 2 + 5 + 28 + 4 bits make
    // 88.
    byte_cursor fields =
        byte_cursor_window(byte_view{body}, 0, satellite_delivery_system_body_size);
    satellite_delivery_system decoded{};
    decoded.frequency = byte_cursor_bcd(fields, 8);
    decoded.orbital_position = byte_cursor_bcd(fields, 4);
    decoded.west_east_flag = static_cast<int32_t>(byte_cursor_bits(fields, 1));
    decoded.polarisation = static_cast<int32_t>(byte_cursor_bits(fields, 2));
    decoded.modulation = static_cast<int32_t>(byte_cursor_bits(fields, 5));
    decoded.symbol_rate = byte_cursor_bcd(fields, 7);
    decoded.FEC_inner = static_cast<int32_t>(byte_cursor_bits(fields, 4));
    if (fields.error) {
        return std::nullopt;
    }
    return decoded;
}

std::optional<cable_delivery_system> cable_delivery_system_read(std::span<const uint8_t> body) {
    constexpr int64_t body_size = 11;
    byte_cursor fields = byte_cursor_window(byte_view{body}, 0, body_size);
    cable_delivery_system decoded{};
    decoded.frequency = byte_cursor_bcd(fields, 8);
    // Read only to move the cursor; without it frame_type and the fields behind it would be taken
    // eight bits too early.
    byte_cursor_bits(fields, 8); // reserved_future_use
    decoded.frame_type = static_cast<int32_t>(byte_cursor_bits(fields, 4));
    decoded.FEC_outer = static_cast<int32_t>(byte_cursor_bits(fields, 4));
    decoded.modulation = static_cast<int32_t>(byte_cursor_bits(fields, 8));
    decoded.symbol_rate = byte_cursor_bcd(fields, 7);
    decoded.FEC_inner = static_cast<int32_t>(byte_cursor_bits(fields, 4));
    if (fields.error) {
        return std::nullopt;
    }
    return decoded;
}

std::optional<terrestrial_delivery_system>
terrestrial_delivery_system_read(std::span<const uint8_t> body) {
    byte_cursor fields = byte_cursor_at(byte_view{body}, 0);
    terrestrial_delivery_system decoded{};
    // Three fields share two bytes: 0xA5 0x56 gives area_code 0xA55, guard_interval 1 and
    // transmission_mode 2.
    decoded.area_code = static_cast<int32_t>(byte_cursor_bits(fields, 12));
    decoded.guard_interval = static_cast<int32_t>(byte_cursor_bits(fields, 2));
    decoded.transmission_mode = static_cast<int32_t>(byte_cursor_bits(fields, 2));
    // Tested before the loop, so a body of just two bytes still gives a result, with no
    // frequencies.
    if (fields.error) {
        return std::nullopt;
    }
    // A lone byte after the last frequency is not one.
    while (byte_cursor_has(fields, 2)) {
        decoded.frequencies.push_back(static_cast<int32_t>(byte_cursor_u16(fields)));
    }
    return decoded;
}

std::optional<ts_information> ts_information_read(std::span<const uint8_t> body) {
    byte_cursor fields = byte_cursor_at(byte_view{body}, 0);
    ts_information decoded{};
    decoded.remote_control_key_id = static_cast<int32_t>(byte_cursor_bits(fields, 8));
    // One byte carries both counts: 0x1D is a name of 7 bytes and 1 transmission type. Two bits
    // keep the resize below to 3 entries at most.
    const uint32_t length_of_ts_name = byte_cursor_bits(fields, 6);
    const uint32_t transmission_type_count = byte_cursor_bits(fields, 2);
    decoded.ts_name = byte_cursor_bytes(fields, length_of_ts_name);
    decoded.transmission_types.resize(transmission_type_count);
    for (ts_information_transmission_type& type : decoded.transmission_types) {
        type.transmission_type_info = static_cast<int32_t>(byte_cursor_bits(fields, 8));
        const uint32_t num_of_service = byte_cursor_bits(fields, 8);
        // The error test ends the loop at the first failed read instead of after up to 255 rounds;
        // the value pushed by that read is dropped with the whole result.
        for (uint32_t i = 0; i < num_of_service && !fields.error; ++i) {
            type.service_ids.push_back(static_cast<int32_t>(byte_cursor_u16(fields)));
        }
    }
    if (fields.error) {
        return std::nullopt;
    }
    return decoded;
}

std::optional<service_descriptor> service_descriptor_read(std::span<const uint8_t> body) {
    byte_cursor fields = byte_cursor_at(byte_view{body}, 0);
    service_descriptor decoded{};
    decoded.service_type = static_cast<int32_t>(byte_cursor_u8(fields));
    // The inner call runs first and steps over the length byte, so the name starts right behind
    // it.
    decoded.provider_name = byte_cursor_bytes(fields, byte_cursor_u8(fields));
    decoded.service_name = byte_cursor_bytes(fields, byte_cursor_u8(fields));
    if (fields.error) {
        return std::nullopt;
    }
    return decoded;
}

// An empty body gives an empty list, and 7 bytes give two entries.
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

std::vector<int32_t> partial_reception_read(std::span<const uint8_t> body) {
    std::vector<int32_t> service_ids;
    byte_cursor fields = byte_cursor_at(byte_view{body}, 0);
    // An odd byte after the last id is not one.
    while (byte_cursor_has(fields, 2)) {
        service_ids.push_back(static_cast<int32_t>(byte_cursor_u16(fields)));
    }
    return service_ids;
}
