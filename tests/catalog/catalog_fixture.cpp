/*
 * Feeds transport stream packets to a catalog_gatherer, builds the descriptors and section headers
 * that go into test streams, and turns a finished catalogue into text for comparison. Both feeding
 * functions bracket their pushes between beginning and ending a recording on a gatherer that is
 * already initialised, and hand back a small summary of how it went. The gatherer is the state
 * they share, so feeding it again adds a further recording. The render overloads each write one
 * level of the catalogue to a stream, and the two rendering functions join them from the whole
 * catalogue down to its services.
 */
#include "catalog_fixture.h"

#include <span>
#include <sstream>

namespace sb = stream_builder;

namespace catalog_fixture {

std::unique_ptr<catalog_gatherer> gatherer_with(const catalog_options& options) {
    auto gatherer = std::make_unique<catalog_gatherer>();
    // Initialisation has to come before the first recording is begun; the caller then owns a
    // gatherer ready for several feeds.
    catalog_gatherer_init(*gatherer, options);
    return gatherer;
}

fed feed(catalog_gatherer& gatherer, const sb::bytes& data, const std::string& name) {
    catalog_gatherer_begin_recording(gatherer, name);
    fed result;
    // The bound admits whole packets only: 400 bytes give packets at offsets 0 and 188, and the
    // last 24 bytes are left out. Empty data still makes a recording, of 0 packets.
    for (size_t offset = 0; offset + 188 <= data.size(); offset += 188) {
        const ts_packet packet =
            ts_packet_parse(std::span<const uint8_t, 188>(data.data() + offset, 188));
        // Counted before the push, so that the completing packet is included and the first
        // packet's checks carry 1.
        ++result.packets;
        const ts_packet_checks checks{0, 0, result.packets};
        if (catalog_gatherer_push(gatherer, packet, checks)) {
            result.complete = true;
            break;
        }
    }
    // Reached after a break as well, so that the recording is closed either way; the byte count
    // covers the packets pushed, not data.size().
    catalog_gatherer_end_recording(gatherer, 188, result.packets, result.packets * 188);
    return result;
}

sourced feed_file(catalog_gatherer& gatherer, const std::string& path,
                  packet_source_options options, bool to_the_end) {
    // Replaces any PIDs the caller chose; options is a copy, so the caller's own stays as it was.
    options.checked_pids = {network_information_pid, service_description_pid};
    packet_source source;
    sourced result;
    result.opened = packet_source_open(source, path, options);
    // Returning before the recording begins leaves no trace of an unopened file in the gatherer,
    // and the other result fields keep their defaults.
    if (!result.opened) {
        return result;
    }
    catalog_gatherer_begin_recording(gatherer, path);
    while (packet_source_next(source)) {
        if (catalog_gatherer_push(gatherer, source.packet, source.checks)) {
            // Set once and not cleared: with to_the_end, a later packet that takes the verdict
            // back, such as one starting a new NIT version, still leaves this true.
            result.complete = true;
            if (!to_the_end) {
                break;
            }
        }
    }
    catalog_gatherer_end_recording(gatherer, source.packet_size, source.packets_delivered,
                                   source.bytes_read);
    result.end_reason = source.end_reason;
    result.packet_size = source.packet_size;
    result.packets = source.packets_delivered;
    result.bytes_read = source.bytes_read;
    return result;
}

sb::bytes sample(const std::string& name) {
    const std::string text = sb::read_file(std::string(SATSI_SAMPLES_DIR) + "/" + name);
    return sb::bytes(text.begin(), text.end());
}

sb::section_fields section_of(int table_id, int table_id_extension, int section_number,
                              int last_section_number, int version_number) {
    // Fields not set below keep the builder's defaults; a test can change them on the returned
    // value, as for current_next_indicator.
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
    // The characters follow unchanged, so "BS" becomes 0E 89 42 53; empty text still yields the
    // two control bytes.
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

sb::bytes service_named(int service_type, const std::string& provider, const std::string& name) {
    return sb::service_descriptor(service_type, ascii_text(provider), ascii_text(name));
}

sb::bytes service_list(std::initializer_list<std::pair<int, int>> services) {
    sb::bytes body;
    for (const auto& [service_id, service_type] : services) {
        // The id goes high byte first, then the type: {101, 1} becomes 00 65 01. Higher bits are
        // cut off without a check, and at 3 bytes each, 85 services fill the 255 bytes a
        // descriptor can hold.
        body.push_back(static_cast<uint8_t>(service_id >> 8));
        body.push_back(static_cast<uint8_t>(service_id));
        body.push_back(static_cast<uint8_t>(service_type));
    }
    return sb::descriptor(0x41, body);
}

// The pointer leads into built, so the catalogue must outlive it and its vectors must not change
// meanwhile; passing a temporary leaves it dangling.
const catalog_transport_stream* find_stream(const catalog& built, int original_network_id,
                                            int transport_stream_id) {
    for (const catalog_network& network : built.networks) {
        for (const catalog_transport_stream& stream : network.transport_streams) {
            // Both ids are compared because a transport_stream_id is unique only within its
            // original network. The id of the network holding the stream is not looked at, and the
            // first match wins.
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

namespace {

void render(std::ostream& out, const catalog_text& text) {
    out << '"' << text.text << "\" " << text.replaced << " [";
    for (const uint8_t byte : text.bytes) {
        // Without the cast a uint8_t would print as a character: 0x42 is written as 66, not B.
        out << ' ' << static_cast<int>(byte);
    }
    out << " ]";
}

// Overloads that write lists call this one, so it must stay declared above them. The cast prints
// narrow types as numbers too; {101, 102} gives "[ 101 102 ]" and an empty list "[ ]".
template <typename Number> void render(std::ostream& out, const std::vector<Number>& values) {
    out << '[';
    for (const Number value : values) {
        out << ' ' << static_cast<int64_t>(value);
    }
    out << " ]";
}

void render(std::ostream& out, const catalog_sub_table& table) {
    out << "table " << table.table_id << ' ' << table.table_id_extension << " version "
        << table.version_number << " last " << table.last_section_number << " missing ";
    // The missing numbers are worked out here from the sub-table: with sections 0 and 1 of a last
    // number 2 taken, this writes "[ 2 ]".
    render(out, catalog_sub_table_missing(table));
    out << " complete " << table.complete << '\n';
}

void render(std::ostream& out, const catalog_missing_section& section) {
    out << "  section " << section.table_id << ' ' << section.table_id_extension << ' '
        << section.original_network_id << ' ' << section.section_number << '\n';
}

void render(std::ostream& out, const catalog_service& service) {
    out << "   service " << service.service_id << " sdt " << service.in_sdt << " list "
        << service.in_service_list << " type " << service.service_type << ' '
        << service.service_list_service_type << " flags " << service.EIT_user_defined_flags << ' '
        << service.EIT_schedule_flag << ' ' << service.EIT_present_following_flag << ' '
        << service.running_status << ' ' << service.free_CA_mode << '\n';
    // A service known only from a service list has no such line, which keeps it distinct from one
    // whose descriptor holds empty names.
    if (service.service_descriptor) {
        out << "    descriptor " << service.service_descriptor->service_type << ' ';
        render(out, service.service_descriptor->service_provider_name);
        out << ' ';
        render(out, service.service_descriptor->service_name);
        out << '\n';
    }
}

void render(std::ostream& out, const catalog_transport_stream& stream) {
    out << "  stream " << stream.transport_stream_id << ' ' << stream.original_network_id << " nit "
        << stream.in_nit << " kind " << static_cast<int>(stream.kind) << " channel \""
        << stream.channel_id << "\" " << stream.frequency_khz << ' '
        << stream.intermediate_frequency_khz << ' ' << stream.physical_channel << '\n';
    // The reference binds to the optional member without a copy and the condition tests whether it
    // holds a value; an absent descriptor writes no line, here and in the blocks below.
    if (const auto& d = stream.satellite_delivery_system_descriptor) {
        out << "   satellite " << d->frequency << ' ' << d->orbital_position << ' '
            << d->west_east_flag << ' ' << d->polarisation << ' ' << d->modulation << ' '
            << d->symbol_rate << ' ' << d->FEC_inner << '\n';
    }
    if (const auto& d = stream.cable_delivery_system_descriptor) {
        out << "   cable " << d->frequency << ' ' << d->frame_type << ' ' << d->FEC_outer << ' '
            << d->modulation << ' ' << d->symbol_rate << ' ' << d->FEC_inner << '\n';
    }
    if (const auto& d = stream.terrestrial_delivery_system_descriptor) {
        out << "   terrestrial " << d->area_code << ' ' << d->guard_interval << ' '
            << d->transmission_mode << ' ';
        render(out, d->frequencies);
        out << '\n';
    }
    if (const auto& d = stream.ts_information_descriptor) {
        out << "   ts information " << d->remote_control_key_id << ' ';
        render(out, d->ts_name);
        for (const ts_information_transmission_type& type : d->transmission_types) {
            out << ' ' << type.transmission_type_info << ' ';
            render(out, type.service_ids);
        }
        out << '\n';
    }
    // Written even for a stream without an SDT, whose table_id then shows as -1.
    out << "   sdt ";
    render(out, stream.sdt);
    for (const catalog_service& service : stream.services) {
        render(out, service);
    }
}

} // namespace

// Nothing is sorted here: networks, streams, services and missing entries appear in the order the
// catalogue holds them, so a different order gives a different text.
std::string rendering(const catalog& built) {
    std::ostringstream out;
    out << "complete " << built.complete << '\n';
    const catalog_missing& missing = built.missing;
    out << "missing nit actual " << missing.nit_actual << " nit other " << missing.nit_other
        << '\n';
    for (const catalog_missing_section& section : missing.nit_sections) {
        render(out, section);
    }
    for (const catalog_missing_sdt& sdt : missing.sdts) {
        out << "  sdt " << sdt.network_id << ' ' << sdt.transport_stream_id << ' '
            << sdt.original_network_id << '\n';
    }
    for (const catalog_missing_section& section : missing.sdt_sections) {
        render(out, section);
    }
    const catalog_statistics& counts = built.statistics;
    // These totals are part of the text, so one more repeated section changes it even where the
    // networks are equal.
    out << "sections " << counts.sections_taken << ' ' << counts.sections_repeated << ' '
        << counts.crc_failures << ' ' << counts.sections_not_current << ' '
        << counts.version_changes << ' ' << counts.sections_other << '\n';
    for (const catalog_network& network : built.networks) {
        // Uses the overload for one network, so that network's own rendering appears here
        // character for character.
        out << rendering(network);
    }
    return out.str();
}

std::string rendering(const catalog_network& network) {
    std::ostringstream out;
    out << "network " << network.network_id << " kind " << static_cast<int>(network.kind) << ' ';
    // A network without a name writes nothing here, while an empty name still writes its quotes
    // and brackets.
    if (network.network_name) {
        render(out, *network.network_name);
    }
    out << "\n ";
    render(out, network.nit);
    for (const catalog_transport_stream& stream : network.transport_streams) {
        render(out, stream);
    }
    return out.str();
}

} // namespace catalog_fixture
