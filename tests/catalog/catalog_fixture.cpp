#include "catalog_fixture.h"

#include <span>

namespace sb = stream_builder;

namespace catalog_fixture {

std::unique_ptr<catalog_gatherer> gatherer_with(const catalog_options& options) {
    auto gatherer = std::make_unique<catalog_gatherer>();
    catalog_gatherer_init(*gatherer, options);
    return gatherer;
}

fed feed(catalog_gatherer& gatherer, const sb::bytes& data, const std::string& name) {
    catalog_gatherer_begin_recording(gatherer, name);
    fed result;
    for (size_t offset = 0; offset + 188 <= data.size(); offset += 188) {
        const ts_packet packet =
            ts_packet_parse(std::span<const uint8_t, 188>(data.data() + offset, 188));
        ++result.packets;
        const ts_packet_checks checks{0, 0, result.packets};
        if (catalog_gatherer_push(gatherer, packet, checks)) {
            result.complete = true;
            break;
        }
    }
    catalog_gatherer_end_recording(gatherer, 188, result.packets, result.packets * 188);
    return result;
}

sb::bytes sample(const std::string& name) {
    const std::string text = sb::read_file(std::string(SATSI_SAMPLES_DIR) + "/" + name);
    return sb::bytes(text.begin(), text.end());
}

sb::section_fields section_of(int table_id, int table_id_extension, int section_number,
                              int last_section_number, int version_number) {
    sb::section_fields fields;
    fields.table_id = table_id;
    fields.table_id_extension = table_id_extension;
    fields.section_number = section_number;
    fields.last_section_number = last_section_number;
    fields.version_number = version_number;
    return fields;
}

sb::bytes ascii_text(const std::string& text) {
    // LS1 brings the Alphanumeric set of G1 into GL, MSZ makes its characters half-width.
    sb::bytes bytes{0x0E, 0x89};
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

sb::bytes service_named(int service_type, const std::string& provider, const std::string& name) {
    return sb::service_descriptor(service_type, ascii_text(provider), ascii_text(name));
}

sb::bytes service_list(std::initializer_list<std::pair<int, int>> services) {
    sb::bytes body;
    for (const auto& [service_id, service_type] : services) {
        body.push_back(static_cast<uint8_t>(service_id >> 8));
        body.push_back(static_cast<uint8_t>(service_id));
        body.push_back(static_cast<uint8_t>(service_type));
    }
    return sb::descriptor(0x41, body);
}

const catalog_transport_stream* find_stream(const catalog& built, int original_network_id,
                                            int transport_stream_id) {
    for (const catalog_network& network : built.networks) {
        for (const catalog_transport_stream& stream : network.transport_streams) {
            if (stream.original_network_id == original_network_id &&
                stream.transport_stream_id == transport_stream_id) {
                return &stream;
            }
        }
    }
    return nullptr;
}

std::vector<int32_t> service_ids(const catalog_transport_stream& stream) {
    std::vector<int32_t> ids;
    for (const catalog_service& service : stream.services) {
        ids.push_back(service.service_id);
    }
    return ids;
}

} // namespace catalog_fixture
