#include "channels/json_listing.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

#include "channels/listing_words.h"

namespace {

// Keys in the order the manual page documents them.
using json = nlohmann::ordered_json;

// An int32 field that holds -1 for "not given", as null.
json number_or_null(int64_t value) {
    return value < 0 ? json(nullptr) : json(value);
}

// Bytes as lower-case hexadecimal, two digits a byte.
std::string hex_of(const std::vector<uint8_t>& bytes) {
    constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const uint8_t byte : bytes) {
        out += digits[byte >> 4];
        out += digits[byte & 0x0F];
    }
    return out;
}

// A name as two fields: key in UTF-8, key_bytes as broadcast; and key_replaced, the characters
// without a known form.
void put_text(json& object, const std::string& key, const catalog_text* text) {
    if (text == nullptr) {
        object[key] = nullptr;
        object[key + "_bytes"] = nullptr;
        return;
    }
    object[key] = text->text;
    object[key + "_bytes"] = hex_of(text->bytes);
}

json sub_table_json(const catalog_sub_table& table) {
    if (table.table_id < 0) {
        return nullptr;
    }
    return {
        {"table_id", table.table_id},
        {"table_id_extension", table.table_id_extension},
        {"version_number", table.version_number},
        {"last_section_number", table.last_section_number},
        {"complete", table.complete},
        {"missing_sections", catalog_sub_table_missing(table)},
    };
}

json satellite_json(const satellite_delivery_system& delivery) {
    return {
        {"frequency", delivery.frequency},
        {"orbital_position", delivery.orbital_position},
        {"west_east_flag", delivery.west_east_flag},
        {"polarisation", delivery.polarisation},
        {"modulation", delivery.modulation},
        {"symbol_rate", delivery.symbol_rate},
        {"fec_inner", delivery.FEC_inner},
    };
}

json cable_json(const cable_delivery_system& delivery) {
    return {
        {"frequency", delivery.frequency},     {"frame_type", delivery.frame_type},
        {"fec_outer", delivery.FEC_outer},     {"modulation", delivery.modulation},
        {"symbol_rate", delivery.symbol_rate}, {"fec_inner", delivery.FEC_inner},
    };
}

json terrestrial_json(const terrestrial_delivery_system& delivery) {
    return {
        {"area_code", delivery.area_code},
        {"guard_interval", delivery.guard_interval},
        {"transmission_mode", delivery.transmission_mode},
        {"frequencies", delivery.frequencies},
    };
}

json ts_information_json(const ts_information& information) {
    json out = {{"remote_control_key_id", information.remote_control_key_id}};
    put_text(out, "ts_name", &information.ts_name);
    json types = json::array();
    for (const ts_information_transmission_type& type : information.transmission_types) {
        types.push_back({{"transmission_type_info", type.transmission_type_info},
                         {"service_ids", type.service_ids}});
    }
    out["transmission_types"] = std::move(types);
    return out;
}

// An optional descriptor through its printer, or null.
template <typename value, typename printer>
json optional_json(const std::optional<value>& field, printer print) {
    return field ? print(*field) : json(nullptr);
}

json service_json(const catalog_service& service) {
    json out = {
        {"service_id", service.service_id},
        {"in_sdt", service.in_sdt},
        {"in_service_list", service.in_service_list},
        {"service_type", number_or_null(service.service_type)},
        {"service_list_service_type", number_or_null(service.service_list_service_type)},
        {"eit_user_defined_flags", number_or_null(service.EIT_user_defined_flags)},
        {"eit_schedule_flag", number_or_null(service.EIT_schedule_flag)},
        {"eit_present_following_flag", number_or_null(service.EIT_present_following_flag)},
        {"running_status", number_or_null(service.running_status)},
        {"free_ca_mode", number_or_null(service.free_CA_mode)},
    };
    const catalog_service_descriptor* descriptor =
        service.service_descriptor ? &*service.service_descriptor : nullptr;
    out["service_descriptor_service_type"] =
        descriptor != nullptr ? json(descriptor->service_type) : json(nullptr);
    put_text(out, "service_provider_name",
             descriptor != nullptr ? &descriptor->service_provider_name : nullptr);
    put_text(out, "service_name", descriptor != nullptr ? &descriptor->service_name : nullptr);
    return out;
}

json transport_stream_json(const catalog_transport_stream& ts, channel_style style) {
    const std::string channel = channel_id_styled(ts, style);
    json services = json::array();
    for (const catalog_service& service : ts.services) {
        services.push_back(service_json(service));
    }
    return {
        {"transport_stream_id", ts.transport_stream_id},
        {"original_network_id", ts.original_network_id},
        {"in_nit", ts.in_nit},
        {"network_kind", network_kind_key(ts.kind)},
        {"channel_id", channel.empty() ? json(nullptr) : json(channel)},
        {"relative_ts_number", number_or_null(ts.relative_ts_number)},
        {"transport_stream_id_low_bits", number_or_null(ts.transport_stream_id_low_bits)},
        {"frequency_khz", number_or_null(ts.frequency_khz)},
        {"intermediate_frequency_khz", number_or_null(ts.intermediate_frequency_khz)},
        {"physical_channel", number_or_null(ts.physical_channel)},
        {"satellite_delivery_system",
         optional_json(ts.satellite_delivery_system_descriptor, satellite_json)},
        {"cable_delivery_system", optional_json(ts.cable_delivery_system_descriptor, cable_json)},
        {"terrestrial_delivery_system",
         optional_json(ts.terrestrial_delivery_system_descriptor, terrestrial_json)},
        {"ts_information", optional_json(ts.ts_information_descriptor, ts_information_json)},
        {"sdt", sub_table_json(ts.sdt)},
        {"services", std::move(services)},
    };
}

json network_json(const catalog_network& network, channel_style style) {
    json out = {
        {"network_id", network.network_id},
        {"network_kind", network_kind_key(network.kind)},
    };
    put_text(out, "network_name", network.network_name ? &*network.network_name : nullptr);
    out["nit"] = sub_table_json(network.nit);
    json streams = json::array();
    for (const catalog_transport_stream& ts : network.transport_streams) {
        streams.push_back(transport_stream_json(ts, style));
    }
    out["transport_streams"] = std::move(streams);
    return out;
}

json missing_section_json(const catalog_missing_section& section) {
    return {
        {"table_id", section.table_id},
        {"table_id_extension", section.table_id_extension},
        {"original_network_id", number_or_null(section.original_network_id)},
        {"section_number", section.section_number},
    };
}

json missing_json(const catalog_missing& missing) {
    json nit_sections = json::array();
    for (const catalog_missing_section& section : missing.nit_sections) {
        nit_sections.push_back(missing_section_json(section));
    }
    json sdts = json::array();
    for (const catalog_missing_sdt& sdt : missing.sdts) {
        sdts.push_back({{"network_id", sdt.network_id},
                        {"transport_stream_id", sdt.transport_stream_id},
                        {"original_network_id", sdt.original_network_id}});
    }
    json sdt_sections = json::array();
    for (const catalog_missing_section& section : missing.sdt_sections) {
        sdt_sections.push_back(missing_section_json(section));
    }
    return {
        {"nit_actual", missing.nit_actual},        {"nit_other", missing.nit_other},
        {"nit_sections", std::move(nit_sections)}, {"sdts", std::move(sdts)},
        {"sdt_sections", std::move(sdt_sections)},
    };
}

json statistics_json(const catalog_statistics& statistics) {
    return {
        {"sections_taken", statistics.sections_taken},
        {"sections_repeated", statistics.sections_repeated},
        {"crc_failures", statistics.crc_failures},
        {"sections_not_current", statistics.sections_not_current},
        {"version_changes", statistics.version_changes},
        {"sections_other", statistics.sections_other},
    };
}

json recording_json(const catalog_recording& recording) {
    return {
        {"name", recording.name},         {"packet_size", number_or_null(recording.packet_size)},
        {"bytes_read", recording.bytes},  {"packets_read", recording.packets},
        {"complete", recording.complete}, {"statistics", statistics_json(recording.statistics)},
    };
}

} // namespace

bool json_listing_print(const catalog& listed, const channels_print_options& options, FILE* out) {
    json networks = json::array();
    bool any = false;
    for (const catalog_network& network : listed.networks) {
        networks.push_back(network_json(network, options.style));
        any = any || std::any_of(network.transport_streams.begin(), network.transport_streams.end(),
                                 [](const auto& ts) { return !ts.services.empty(); });
    }
    json recordings = json::array();
    uint64_t bytes = 0;
    uint64_t packets = 0;
    // The packet size of every recording, when they share one.
    json packet_size = nullptr;
    for (size_t index = 0; index < listed.recordings.size(); ++index) {
        const catalog_recording& recording = listed.recordings[index];
        recordings.push_back(recording_json(recording));
        bytes += recording.bytes;
        packets += recording.packets;
        const json size = number_or_null(recording.packet_size);
        packet_size = index == 0 || packet_size == size ? size : json(nullptr);
    }
    json statistics = {
        {"bytes_read", bytes}, {"packets_read", packets}, {"packet_size", packet_size}};
    statistics.update(statistics_json(listed.statistics));
    const json document = {
        {"version", json_listing_version},     {"networks", std::move(networks)},
        {"complete", listed.complete},         {"missing", missing_json(listed.missing)},
        {"statistics", std::move(statistics)}, {"recordings", std::move(recordings)},
    };
    // Names are valid UTF-8 already; replace keeps a damaged one from throwing all the same.
    const std::string text = document.dump(2, ' ', false, json::error_handler_t::replace);
    std::fwrite(text.data(), 1, text.size(), out);
    std::fputc('\n', out);
    return any;
}
