/*
 * Builds in memory the packets of simulated broadcast streams and can save them to a file. A
 * station or satellite stream starts as plain numbers and a name, which helpers turn into
 * descriptors, then into NIT sections on PID 0x10 and SDT sections on PID 0x11, and last into
 * packets collected in one stream object. The ids tie the tables together: the service ids in a
 * NIT service list are the ones its SDT describes, and the satellite frequency is worked out from
 * the transport_stream_id itself. Nothing is shared between calls, so each result depends on its
 * arguments alone.
 */
#include "scan_streams.h"

#include <algorithm>

namespace sb = stream_builder;

namespace scan_streams {

namespace {

// ASCII in the ARIB 8-unit code: LS1 brings the Alphanumeric set of G1 into GL, MSZ makes it
// half-width.
sb::bytes ascii(const std::string& text) {
    // The two control codes go before the text, whose bytes follow unchanged: "BS" becomes 0E 89
    // 42 53.
    sb::bytes bytes{0x0E, 0x89};
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// A run of SDT services named "NAME n", digital television.
std::vector<sb::sdt_service> services_named(const std::string& name,
                                            const std::vector<int>& service_ids) {
    std::vector<sb::sdt_service> services;
    for (const int service_id : service_ids) {
        sb::sdt_service service;
        service.service_id = service_id;
        // The name alone is the same for the whole run; the second string ends in the service_id,
        // not a running count, so 101 under "BS" reads "BS 101".
        service.descriptors = sb::service_descriptor(
            0x01, ascii(name), ascii(name + " " + std::to_string(service_id)));
        services.push_back(service);
    }
    return services;
}

// The centre frequency, in units of 10 kHz, of the transponder that carries the stream: BS-1 at
// 11.72748 GHz every 38.36 MHz, 110 degrees CS ND-2 at 12.291 GHz every 40 MHz.
uint32_t satellite_frequency(int network_id, int transport_stream_id) {
    // The shift binds tighter than the mask, so this takes bits 8 to 4: 0x40F1 gives 15, whatever
    // the slot in the low bits.
    const int transponder = transport_stream_id >> 4 & 0x1F;
    if (network_id == 4) {
        // BS transponders here are odd, so halving the distance from 1 counts the steps: 15 is 7
        // steps, 1172748 + 7 * 3836 = 1199600, or 11.996 GHz.
        return static_cast<uint32_t>(1172748 + (transponder - 1) / 2 * 3836);
    }
    // Every network other than 4 lands here. CS transponders are even and count from 2:
    // transponder 8 is 3 steps, 1229100 + 12000 = 1241100.
    return static_cast<uint32_t>(1229100 + (transponder - 2) / 2 * 4000);
}

// The extension's meaning follows the table: callers pass the network_id for a NIT (0x40, 0x41)
// and the transport_stream_id for an SDT (0x42, 0x46).
sb::section_fields header(int table_id, int table_id_extension) {
    sb::section_fields fields;
    fields.table_id = table_id;
    fields.table_id_extension = table_id_extension;
    return fields;
}

// Null packets, errors of them with transport_error_indicator set.
void pad(sb::stream& out, int packets, int errors) {
    for (int k = 0; k < packets; ++k) {
        sb::packet_fields fields;
        fields.pid = 0x1FFF;
        // The flagged packets are the first ones of the run, and errors beyond packets add
        // nothing: pad(out, 16, 0) flags none, pad(out, 5, 5) flags all five.
        fields.transport_error_indicator = k < errors;
        out.add(sb::build_packet(fields));
    }
}

// The NIT transport stream loop of a satellite network's streams.
std::vector<sb::nit_entry> satellite_entries(int network_id,
                                             const std::vector<satellite_stream>& streams) {
    std::vector<sb::nit_entry> entries;
    for (const satellite_stream& stream : streams) {
        std::vector<sb::service_list_entry> list;
        for (const int service_id : stream.service_ids) {
            list.push_back({service_id, 0x01});
        }
        // The service list comes first and the delivery descriptor is appended, both in one
        // descriptor loop for the stream.
        sb::bytes descriptors = sb::service_list_descriptor(list);
        const sb::bytes delivery = sb::satellite_delivery_descriptor(
            {.frequency = satellite_frequency(network_id, stream.transport_stream_id)});
        descriptors.insert(descriptors.end(), delivery.begin(), delivery.end());
        entries.push_back({stream.transport_stream_id, network_id, descriptors});
    }
    return entries;
}

} // namespace

std::vector<int> terrestrial_service_ids(int network_id, int services) {
    std::vector<int> service_ids;
    for (int k = 0; k < services; ++k) {
        // Each network has a block of eight ids, so a ninth service would take the next network's
        // first id. The value is not masked here: 0x7FE1 gives 0x3FF08, whose low 16 bits are
        // 0xFF08.
        service_ids.push_back(network_id * 8 + k);
    }
    return service_ids;
}

sb::bytes terrestrial(int channel, int network_id, const std::string& name, int services,
                      int errors, const std::vector<int>& relays) {
    const std::vector<int> service_ids = terrestrial_service_ids(network_id, services);
    std::vector<sb::service_list_entry> list;
    for (const int service_id : service_ids) {
        list.push_back({service_id, 0x01});
    }
    // The station's own channel leads the list and the relays follow in the order given.
    std::vector<int> frequencies = {sb::uhf_channel_frequency(channel)};
    for (const int relay : relays) {
        frequencies.push_back(sb::uhf_channel_frequency(relay));
    }
    sb::bytes descriptors = sb::terrestrial_delivery_system_descriptor({.area_code = 0x123,
                                                                        .guard_interval = 2,
                                                                        .transmission_mode = 2,
                                                                        .frequency = frequencies});
    const sb::bytes service_list = sb::service_list_descriptor(list);
    descriptors.insert(descriptors.end(), service_list.begin(), service_list.end());
    // The network_id doubles as the transport_stream_id, so the SDT header below must carry the
    // same number to match this entry.
    const std::vector<sb::nit_entry> entries = {{network_id, network_id, descriptors}};
    const sb::bytes network_name = sb::network_name_descriptor(ascii(name));
    sb::stream out;
    // The damaged packets come first: the scan stops reading once the tables are whole.
    pad(out, errors, errors);
    out.add_section(0x10,
                    sb::nit_section(network_id, entries, header(0x40, network_id), network_name));
    out.add_section(0x11, sb::sdt_section(header(0x42, network_id), network_id,
                                          services_named(name, service_ids)));
    pad(out, 16, 0);
    return out.data;
}

// Here own is an index into streams, not a transport_stream_id. With an index past the end no
// stream gets table 0x42, and the result has no SDT actual.
sb::bytes satellite(int network_id, const std::string& name,
                    const std::vector<satellite_stream>& streams, size_t own,
                    const std::vector<int>& without_sdt,
                    const std::vector<announced_network>& announced) {
    sb::stream out;
    out.add_section(0x10, sb::nit_section(network_id, satellite_entries(network_id, streams),
                                          header(0x40, network_id),
                                          sb::network_name_descriptor(ascii(name))));
    // These sections follow the NIT actual on the same PID and differ by table_id 0x41. They
    // repeat the name of the carrying network, so only the network_id and the streams tell them
    // apart.
    for (const announced_network& other : announced) {
        out.add_section(0x10, sb::nit_section(other.network_id,
                                              satellite_entries(other.network_id, other.streams),
                                              header(0x41, other.network_id),
                                              sb::network_name_descriptor(ascii(name))));
    }
    for (size_t index = 0; index < streams.size(); ++index) {
        const satellite_stream& stream = streams[index];
        const bool left_out = std::find(without_sdt.begin(), without_sdt.end(),
                                        stream.transport_stream_id) != without_sdt.end();
        // The own stream keeps its SDT even when without_sdt lists it; only the SDT other of
        // another stream can be dropped. The NIT above still announces the dropped stream and its
        // services.
        if (index != own && left_out) {
            continue;
        }
        out.add_section(
            0x11, sb::sdt_section(header(index == own ? 0x42 : 0x46, stream.transport_stream_id),
                                  network_id, services_named(name, stream.service_ids)));
    }
    pad(out, 16, 0);
    return out.data;
}

std::vector<satellite_stream> bs_streams() {
    // transport_stream_id: 0x4000, the transponder in bits 8 to 4, the slot in bits 2 to 0.
    return {
        {0x4000 | (15 << 4) | 0, {101, 102}},
        {0x4000 | (15 << 4) | 1, {103}},
        {0x4000 | (1 << 4) | 0, {141, 142}},
        {0x4000 | (3 << 4) | 0, {151}},
    };
}

int cs_transport_stream_id(int network_id, int transponder) {
    // Any network but 6 gets the 0x7000 base. The transponder sits where satellite_frequency reads
    // it back, so it has to fit five bits: network 6, transponder 2 gives 0x6020.
    return (network_id == 6 ? 0x6000 : 0x7000) | (transponder << 4);
}

bool put(const std::string& dir, const std::string& name, const sb::bytes& data) {
    return sb::write_file(dir + "/" + name, data);
}

} // namespace scan_streams
