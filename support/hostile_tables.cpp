#include "hostile_tables.h"

#include <algorithm>
#include <cstdint>

#include "broadcast_pids.h"

namespace sb = stream_builder;

namespace hostile_tables {

namespace {

constexpr int bs = 4;
constexpr long packet_size = 188;
// A section of 4096 bytes at most, the longest the catalogue holds: its loop's room.
constexpr int section_room = 4096 - 3 - 5 - 4;

sb::section_fields fields_of(int table_id, int table_id_extension, int section_number,
                             int last_section_number) {
    sb::section_fields fields;
    fields.table_id = table_id;
    fields.table_id_extension = table_id_extension;
    fields.section_number = section_number;
    fields.last_section_number = last_section_number;
    return fields;
}

// A NIT of network_id listing the transport_stream_ids, in as many sections as they need.
void add_nit(tables& out, int table_id, int network_id, const std::vector<int>& ids) {
    constexpr size_t per_section = (section_room - 4) / 6;
    const size_t count = std::max<size_t>(1, (ids.size() + per_section - 1) / per_section);
    for (size_t number = 0; number < count; ++number) {
        std::vector<sb::nit_entry> entries;
        for (size_t at = number * per_section;
             at < std::min(ids.size(), (number + 1) * per_section); ++at) {
            entries.push_back({ids[at], network_id, {}});
        }
        out.sections.push_back(
            {network_information_pid,
             sb::nit_section(network_id, entries,
                             fields_of(table_id, network_id, static_cast<int>(number),
                                       static_cast<int>(count) - 1))});
    }
}

// An SDT actual of one section with the services.
sb::bytes sdt_of(int original_network_id, int transport_stream_id, int section_number,
                 int last_section_number, const std::vector<sb::sdt_service>& services) {
    return sb::sdt_section(
        fields_of(0x42, transport_stream_id, section_number, last_section_number),
        original_network_id, services);
}

// A NIT listing k + 1 streams, then complete SDTs of the first k, in order: never complete,
// and every SDT asks the verdict again.
tables unserved_stream(long size) {
    const int k = static_cast<int>(std::clamp(size / (packet_size + 6), 1L, 65534L));
    tables out;
    std::vector<int> ids;
    for (int id = 0; id <= k; ++id) {
        ids.push_back(id);
    }
    add_nit(out, 0x40, bs, ids);
    for (int id = 0; id < k; ++id) {
        out.sections.push_back({service_description_pid, sdt_of(bs, id, 0, 0, {})});
    }
    return out;
}

// A 110 degrees CS NIT actual, then k NIT other sections of distinct networks.
tables other_networks(long size) {
    const int k = static_cast<int>(std::clamp(size / packet_size, 1L, 65000L));
    tables out;
    add_nit(out, 0x40, 6, {0x6020});
    for (int network = 0; network < k; ++network) {
        add_nit(out, 0x41, 0x0100 + network, {network});
    }
    return out;
}

// Minimal SDT sections, each of its own sub-table that says it has 256 sections.
tables sdt_sub_tables(long size) {
    constexpr long section_size = 15;
    const long k = std::max(1L, size * 184 / packet_size / section_size);
    tables out;
    out.packing = sb::section_packing::packed;
    for (long index = 0; index < k; ++index) {
        out.sections.push_back(
            {service_description_pid, sdt_of(static_cast<int>(index >> 16 & 0xFFFF),
                                             static_cast<int>(index & 0xFFFF), 0, 255, {})});
    }
    return out;
}

// The number of sections of the longest size, 23 packets each, in about size bytes: 1 to 256.
int longest_sections(long size) {
    return static_cast<int>(std::clamp(size / (23 * packet_size), 1L, 256L));
}

// One NIT in up to 256 sections of 680 streams each: with distinct, no two alike, the most
// streams one NIT can list, each of the six bytes a stream takes at the least; else their
// transport_stream_ids wrap at 0xFFFF, and every 65,536th names one stream again.
tables streams_of_nit(long size, bool distinct) {
    constexpr int per_section = 680;
    const int last = longest_sections(size) - 1;
    tables out;
    for (int number = 0; number <= last; ++number) {
        std::vector<sb::nit_entry> entries;
        for (int at = 0; at < per_section; ++at) {
            const int index = number * per_section + at;
            entries.push_back({index & 0xFFFF, bs + (distinct ? index >> 16 : 0), {}});
        }
        out.sections.push_back({network_information_pid,
                                sb::nit_section(bs, entries, fields_of(0x40, bs, number, last))});
    }
    return out;
}

tables many_streams(long size) {
    return streams_of_nit(size, false);
}

tables most_streams(long size) {
    return streams_of_nit(size, true);
}

// One SDT in up to 256 sections of 816 services each.
tables many_services(long size) {
    constexpr int per_section = 816;
    const int last = longest_sections(size) - 1;
    tables out;
    for (int number = 0; number <= last; ++number) {
        std::vector<sb::sdt_service> services(per_section);
        for (int at = 0; at < per_section; ++at) {
            services[static_cast<size_t>(at)].service_id = (number * per_section + at) & 0xFFFF;
        }
        out.sections.push_back(
            {service_description_pid, sdt_of(bs, 0x4010, number, last, services)});
    }
    return out;
}

// Many named services, one of them with a name of 250 characters.
tables one_long_name(long size) {
    constexpr int per_section = 120;
    constexpr long service_bytes = 20;
    const long services = std::max(1L, size / service_bytes);
    const sb::bytes provider = {'P'};
    tables out;
    for (long first = 0; first < services; first += per_section) {
        std::vector<sb::sdt_service> section;
        for (long id = first; id < std::min(services, first + per_section); ++id) {
            sb::sdt_service service;
            service.service_id = static_cast<int>(id & 0xFFFF);
            sb::bytes name = {0x0E}; // LS1: alphanumerics
            const std::string text = id == 0 ? std::string(250, 'W') : "S" + std::to_string(id);
            name.insert(name.end(), text.begin(), text.end());
            service.descriptors = sb::service_descriptor(1, provider, name);
            section.push_back(service);
        }
        const long stream = first / per_section;
        out.sections.push_back(
            {service_description_pid, sdt_of(static_cast<int>(stream >> 16 & 0xFFFF),
                                             static_cast<int>(stream & 0xFFFF), 0, 0, section)});
    }
    return out;
}

// One BS NIT in up to 256 sections of streams that each carry a delivery descriptor and a
// television service: every stream a channel of its own for the tuner configuration files.
tables many_channels(long size) {
    const sb::bytes delivery = sb::satellite_delivery_descriptor({});
    constexpr size_t entry_size = 6 + 13 + 5;
    constexpr int per_section = static_cast<int>((section_room - 4) / entry_size);
    const int last =
        static_cast<int>(std::clamp(
            size * 184 / packet_size / (per_section * static_cast<long>(entry_size)), 1L, 256L)) -
        1;
    tables out;
    for (int number = 0; number <= last; ++number) {
        std::vector<sb::nit_entry> entries;
        for (int at = 0; at < per_section; ++at) {
            const int id = number * per_section + at;
            const sb::service_list_entry service = {id, 0x01};
            sb::bytes descriptors = delivery;
            const sb::bytes list = sb::service_list_descriptor({&service, 1});
            descriptors.insert(descriptors.end(), list.begin(), list.end());
            entries.push_back({id, bs, descriptors});
        }
        out.sections.push_back({network_information_pid,
                                sb::nit_section(bs, entries, fields_of(0x40, bs, number, last))});
    }
    return out;
}

} // namespace

const std::vector<construction>& constructions() {
    static const std::vector<construction> all = {
        {"unserved_stream", "", "a NIT of k+1 streams, then complete SDTs of the first k",
         690L << 10, unserved_stream},
        {"other_networks", "--all-networks", "k NIT other sections of distinct networks",
         526L << 10, other_networks},
        {"sdt_sub_tables", "", "minimal SDT sections, each its own sub-table of 256 sections",
         4L << 20, sdt_sub_tables},
        {"many_streams", "", "one NIT of up to 256 sections of 680 streams", 256 * 23 * packet_size,
         many_streams},
        {"most_streams", "", "one NIT of up to 256 sections of 680 distinct streams",
         256 * 23 * packet_size, most_streams},
        {"many_services", "", "one SDT of up to 256 sections of 816 services",
         256 * 23 * packet_size, many_services},
        {"one_long_name", "", "many services, one named with 250 characters", 4300L << 10,
         one_long_name},
        {"many_channels", "", "one BS NIT of up to 256 sections of streams with a service each",
         1100L << 10, many_channels},
    };
    return all;
}

sb::bytes stream_of(const tables& written) {
    sb::stream out;
    std::vector<sb::bytes> run;
    int run_pid = -1;
    for (const table_section& section : written.sections) {
        if (section.pid != run_pid && !run.empty()) {
            out.add_sections(run_pid, run, written.packing);
            run.clear();
        }
        run_pid = section.pid;
        run.push_back(section.section);
    }
    if (!run.empty()) {
        out.add_sections(run_pid, run, written.packing);
    }
    return out.data;
}

sb::bytes dump_of(const tables& written) {
    sb::bytes out;
    for (const table_section& section : written.sections) {
        out.insert(out.end(), section.section.begin(), section.section.end());
    }
    return out;
}

} // namespace hostile_tables
