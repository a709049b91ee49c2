#include "channels/json_listing.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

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

// Replace keeps a damaged name from throwing; names are valid UTF-8 already.
constexpr auto invalid_utf8 = json::error_handler_t::replace;

// The document in nlohmann's dump(2) layout, written as it is made: containers are opened and
// closed here, and only the values inside them (a service, a delivery descriptor, the head of a
// transport stream) are held as a DOM and dumped one at a time, so that a catalogue of any size
// is printed in the memory of its largest such value.
struct json_writer {
    FILE* out;
    std::string piece;            // the text made and not yet written, reused
    std::vector<bool> has_member; // per open container: something written in it
};

// The indentation of the members of the innermost open container.
size_t json_writer_indent(const json_writer& writer) {
    return writer.has_member.size() * 2;
}

// Appends a line break and indent spaces.
void json_writer_break(json_writer& writer, size_t indent) {
    writer.piece += '\n';
    writer.piece.append(indent, ' ');
}

// Writes the text gathered and empties it, once it is large enough to be worth a write or when
// the document is done.
void json_writer_flush(json_writer& writer) {
    constexpr size_t enough = 64 * 1024;
    if (writer.piece.size() >= enough || writer.has_member.empty()) {
        std::fwrite(writer.piece.data(), 1, writer.piece.size(), writer.out);
        writer.piece.clear();
    }
}

// Appends text that dump wrote, indent more spaces at the start of each of its lines but the
// first; dump escapes every line break inside a string, so each one it writes starts a line.
void json_writer_append(json_writer& writer, std::string_view text, size_t indent) {
    for (size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
        writer.piece.append(text.substr(0, end));
        json_writer_break(writer, indent);
        text.remove_prefix(end + 1);
    }
    writer.piece.append(text);
    json_writer_flush(writer);
}

// The value in the document's layout, at the top of its own document.
std::string json_writer_dump(const json& value) {
    return value.dump(2, ' ', false, invalid_utf8);
}

// Starts the next member of the innermost open container: the comma behind the one before and
// its line.
void json_writer_next(json_writer& writer) {
    if (writer.has_member.back()) {
        writer.piece += ',';
    }
    writer.has_member.back() = true;
    json_writer_break(writer, json_writer_indent(writer));
}

// Starts the member key of the open object; the keys are this file's own snake-case words,
// which need no escape.
void json_writer_key(json_writer& writer, std::string_view key) {
    json_writer_next(writer);
    writer.piece += '"';
    writer.piece += key;
    writer.piece += "\": ";
}

// Writes value where the member or element begun stands.
void json_writer_value(json_writer& writer, const json& value) {
    json_writer_append(writer, json_writer_dump(value), json_writer_indent(writer));
}

// Writes a member of the open object.
void json_writer_member(json_writer& writer, std::string_view key, const json& value) {
    json_writer_key(writer, key);
    json_writer_value(writer, value);
}

// Writes every member of the object as a member of the open object.
void json_writer_members(json_writer& writer, const json& object) {
    if (object.empty()) {
        return;
    }
    // One dump for them all: "{\n  " and "\n}" taken away, the rest is the members, indented
    // one level, that the open object holds one level deeper.
    const std::string text = json_writer_dump(object);
    const std::string_view members = std::string_view(text).substr(4, text.size() - 6);
    json_writer_next(writer);
    json_writer_append(writer, members, json_writer_indent(writer) - 2);
}

// Writes an element of the open array.
void json_writer_element(json_writer& writer, const json& value) {
    json_writer_next(writer);
    json_writer_value(writer, value);
}

// Opens an object or array ('{' or '['), as the value of the member or element begun or as the
// document.
void json_writer_open(json_writer& writer, char bracket) {
    writer.piece += bracket;
    writer.has_member.push_back(false);
}

// Closes the innermost open container: "[]" or "{}" when nothing was written in it.
void json_writer_close(json_writer& writer, char bracket) {
    const bool has_member = writer.has_member.back();
    writer.has_member.pop_back();
    if (has_member) {
        json_writer_break(writer, json_writer_indent(writer));
    }
    writer.piece += bracket;
    json_writer_flush(writer);
}

// Writes the array member key holding an element for each item, which print makes.
template <typename items, typename printer>
void json_writer_array(json_writer& writer, std::string_view key, const items& all, printer print) {
    json_writer_key(writer, key);
    json_writer_open(writer, '[');
    for (const auto& item : all) {
        json_writer_element(writer, print(item));
    }
    json_writer_close(writer, ']');
}

// Writes the array member key of the numbers. An element a line makes a sub-table's missing
// section numbers the bulk of the document, so they are written here, in the decimal digits
// nlohmann writes an integer in, and not each made and dumped as a value.
void json_writer_numbers(json_writer& writer, std::string_view key,
                         const std::vector<int32_t>& numbers) {
    json_writer_key(writer, key);
    json_writer_open(writer, '[');
    // Each number behind its separator, ",\n" and the indentation, written in place in room
    // made for the longest: a number is at most 11 characters.
    const std::string separator = ",\n" + std::string(json_writer_indent(writer), ' ');
    const size_t start = writer.piece.size();
    writer.piece.resize(start + numbers.size() * (separator.size() + 11));
    char* place = writer.piece.data() + start;
    char* const end = writer.piece.data() + writer.piece.size();
    for (size_t index = 0; index < numbers.size(); ++index) {
        const size_t skip = index == 0 ? 1 : 0;
        place = std::copy(separator.begin() + static_cast<std::ptrdiff_t>(skip), separator.end(),
                          place);
        place = std::to_chars(place, end, numbers[index]).ptr;
    }
    writer.piece.resize(static_cast<size_t>(place - writer.piece.data()));
    writer.has_member.back() = !numbers.empty();
    json_writer_close(writer, ']');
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

// Writes the sub-table as the member key of the open object, null when no section was taken.
void write_sub_table(json_writer& writer, std::string_view key, const catalog_sub_table& table) {
    if (table.table_id < 0) {
        json_writer_member(writer, key, nullptr);
        return;
    }
    json_writer_key(writer, key);
    json_writer_open(writer, '{');
    json_writer_members(writer, {
                                    {"table_id", table.table_id},
                                    {"table_id_extension", table.table_id_extension},
                                    {"version_number", table.version_number},
                                    {"last_section_number", table.last_section_number},
                                    {"complete", table.complete},
                                });
    json_writer_numbers(writer, "missing_sections", catalog_sub_table_missing(table));
    json_writer_close(writer, '}');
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

// Writes the transport stream as an element of the open array.
void write_transport_stream(json_writer& writer, const catalog_transport_stream& ts,
                            channel_style style) {
    const std::string channel = channel_id_styled(ts, style);
    json_writer_next(writer);
    json_writer_open(writer, '{');
    json_writer_members(
        writer,
        {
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
            {"cable_delivery_system",
             optional_json(ts.cable_delivery_system_descriptor, cable_json)},
            {"terrestrial_delivery_system",
             optional_json(ts.terrestrial_delivery_system_descriptor, terrestrial_json)},
            {"ts_information", optional_json(ts.ts_information_descriptor, ts_information_json)},
        });
    write_sub_table(writer, "sdt", ts.sdt);
    json_writer_array(writer, "services", ts.services, service_json);
    json_writer_close(writer, '}');
}

// Writes the network as an element of the open array.
void write_network(json_writer& writer, const catalog_network& network, channel_style style) {
    json head = {
        {"network_id", network.network_id},
        {"network_kind", network_kind_key(network.kind)},
    };
    put_text(head, "network_name", network.network_name ? &*network.network_name : nullptr);
    json_writer_next(writer);
    json_writer_open(writer, '{');
    json_writer_members(writer, head);
    write_sub_table(writer, "nit", network.nit);
    json_writer_key(writer, "transport_streams");
    json_writer_open(writer, '[');
    for (const catalog_transport_stream& ts : network.transport_streams) {
        write_transport_stream(writer, ts, style);
    }
    json_writer_close(writer, ']');
    json_writer_close(writer, '}');
}

json missing_section_json(const catalog_missing_section& section) {
    return {
        {"table_id", section.table_id},
        {"table_id_extension", section.table_id_extension},
        {"original_network_id", number_or_null(section.original_network_id)},
        {"section_number", section.section_number},
    };
}

json missing_sdt_json(const catalog_missing_sdt& sdt) {
    return {{"network_id", sdt.network_id},
            {"transport_stream_id", sdt.transport_stream_id},
            {"original_network_id", sdt.original_network_id}};
}

// Writes what the catalogue lacks as the member "missing" of the open object.
void write_missing(json_writer& writer, const catalog_missing& missing) {
    json_writer_key(writer, "missing");
    json_writer_open(writer, '{');
    json_writer_member(writer, "nit_actual", missing.nit_actual);
    json_writer_member(writer, "nit_other", missing.nit_other);
    json_writer_array(writer, "nit_sections", missing.nit_sections, missing_section_json);
    json_writer_array(writer, "sdts", missing.sdts, missing_sdt_json);
    json_writer_array(writer, "sdt_sections", missing.sdt_sections, missing_section_json);
    json_writer_close(writer, '}');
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
    uint64_t bytes = 0;
    uint64_t packets = 0;
    // The packet size of every recording, when they share one.
    json packet_size = nullptr;
    for (size_t index = 0; index < listed.recordings.size(); ++index) {
        const catalog_recording& recording = listed.recordings[index];
        bytes += recording.bytes;
        packets += recording.packets;
        const json size = number_or_null(recording.packet_size);
        packet_size = index == 0 || packet_size == size ? size : json(nullptr);
    }
    json statistics = {
        {"bytes_read", bytes}, {"packets_read", packets}, {"packet_size", packet_size}};
    statistics.update(statistics_json(listed.statistics));

    json_writer writer{out, {}, {}};
    json_writer_open(writer, '{');
    json_writer_member(writer, "version", json_listing_version);
    json_writer_key(writer, "networks");
    json_writer_open(writer, '[');
    bool any = false;
    for (const catalog_network& network : listed.networks) {
        write_network(writer, network, options.style);
        any = any || std::any_of(network.transport_streams.begin(), network.transport_streams.end(),
                                 [](const auto& ts) { return !ts.services.empty(); });
    }
    json_writer_close(writer, ']');
    json_writer_member(writer, "complete", listed.complete);
    write_missing(writer, listed.missing);
    json_writer_member(writer, "statistics", statistics);
    json_writer_array(writer, "recordings", listed.recordings, recording_json);
    if (options.json_members != nullptr) {
        json_writer_members(writer, *options.json_members);
    }
    json_writer_close(writer, '}');
    std::fputc('\n', out);
    return any;
}
