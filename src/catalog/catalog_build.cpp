#include "catalog/catalog_build.h"

#include <algorithm>
#include <string>
#include <utility>

#include "catalog/catalog_descriptors.h"
#include "catalog/catalog_values.h"
#include "si/sdt_section.h"

namespace {

// What the catalogue tells of a gathered sub-table.
catalog_sub_table sub_table_status(const gathered_sub_table& table) {
    catalog_sub_table status;
    status.table_id = table.table_id;
    status.table_id_extension = table.table_id_extension;
    status.version_number = table.version_number;
    status.last_section_number = table.last_section_number;
    for (int32_t number = 0; number <= table.last_section_number; ++number) {
        if (table.sections[static_cast<size_t>(number)].empty()) {
            status.missing_sections.push_back(number);
        }
    }
    status.complete = status.missing_sections.empty();
    return status;
}

// The item that matches, appended as make gives it when there is none.
template <typename Item, typename Match, typename Make>
Item& find_or_add(std::vector<Item>& items, Match matches, Make make) {
    for (Item& item : items) {
        if (matches(item)) {
            return item;
        }
    }
    items.push_back(make());
    return items.back();
}

// The transport stream with these ids in the network, added when it is not there yet.
catalog_transport_stream& stream_of(catalog_network& network, int32_t original_network_id,
                                    int32_t transport_stream_id) {
    return find_or_add(
        network.transport_streams,
        [&](const catalog_transport_stream& stream) {
            return stream.original_network_id == original_network_id &&
                   stream.transport_stream_id == transport_stream_id;
        },
        [&] {
            catalog_transport_stream stream;
            stream.transport_stream_id = transport_stream_id;
            stream.original_network_id = original_network_id;
            return stream;
        });
}

// The service with service_id in the transport stream, added when it is not there yet.
catalog_service& service_of(catalog_transport_stream& stream, int32_t service_id) {
    return find_or_add(
        stream.services,
        [&](const catalog_service& service) { return service.service_id == service_id; },
        [&] {
            catalog_service service;
            service.service_id = service_id;
            return service;
        });
}

// Decodes into slot with read the first descriptor of its kind; later ones are passed over.
template <typename Record, typename Read> void keep_first(std::optional<Record>& slot, Read read) {
    if (slot) {
        return;
    }
    Record decoded{};
    if (read(decoded)) {
        slot = std::move(decoded);
    }
}

// Decodes the descriptors of a NIT transport stream loop entry that the catalogue keeps into
// stream; the first descriptor of each kind counts, every service list entry does.
void read_entry_descriptors(nit_transport_stream& entry, const arib_utf8_options& options,
                            catalog_transport_stream& stream) {
    descriptor found{};
    while (descriptor_loop_next(entry.descriptors, found)) {
        const std::optional<std::span<const uint8_t>> found_body =
            descriptor_loop_body(entry.descriptors, found);
        if (!found_body) {
            continue;
        }
        const std::span<const uint8_t> body = *found_body;
        switch (found.descriptor_tag) {
        case satellite_delivery_system_descriptor_tag:
            keep_first(stream.satellite_delivery_system_descriptor, [&](auto& decoded) {
                return satellite_delivery_system_read(body, decoded);
            });
            break;
        case cable_delivery_system_descriptor_tag:
            keep_first(stream.cable_delivery_system_descriptor,
                       [&](auto& decoded) { return cable_delivery_system_read(body, decoded); });
            break;
        case terrestrial_delivery_system_descriptor_tag:
            keep_first(stream.terrestrial_delivery_system_descriptor, [&](auto& decoded) {
                return terrestrial_delivery_system_read(body, decoded);
            });
            break;
        case ts_information_descriptor_tag:
            keep_first(stream.ts_information_descriptor,
                       [&](auto& decoded) { return ts_information_read(body, options, decoded); });
            break;
        case partial_reception_descriptor_tag:
            partial_reception_read(body, stream.partial_reception_service_ids);
            break;
        case service_list_descriptor_tag: {
            std::vector<service_list_entry> entries;
            service_list_read(body, entries);
            for (const service_list_entry& listed : entries) {
                catalog_service& service = service_of(stream, listed.service_id);
                service.in_service_list = true;
                service.service_list_service_type = listed.service_type;
            }
            break;
        }
        default:
            break;
        }
    }
}

// The network of a chosen NIT sub-table, its sections read in order.
catalog_network network_of(const gathered_sub_table& nit, const arib_utf8_options& options) {
    catalog_network network;
    network.network_id = nit.table_id_extension;
    network.nit = sub_table_status(nit);
    for (const std::vector<uint8_t>& section : nit.sections) {
        nit_walk walk{};
        if (section.empty() || !nit_walk_start(walk, gathered_section_view(section))) {
            continue;
        }
        descriptor found{};
        while (!network.network_name &&
               descriptor_loop_find(walk.network_descriptors, network_name_descriptor_tag, -1,
                                    found)) {
            if (const auto body = descriptor_loop_body(walk.network_descriptors, found)) {
                network.network_name = catalog_text_convert(*body, options);
            }
        }
        nit_transport_stream entry{};
        while (nit_walk_next(walk, entry)) {
            catalog_transport_stream& stream =
                stream_of(network, entry.original_network_id, entry.transport_stream_id);
            stream.in_nit = true;
            read_entry_descriptors(entry, options, stream);
        }
    }
    return network;
}

// Joins the services of the SDT sub-table's sections to those of the transport stream.
void read_sdt(const gathered_sub_table& sdt, const arib_utf8_options& options,
              catalog_transport_stream& stream) {
    stream.sdt = sub_table_status(sdt);
    for (const std::vector<uint8_t>& section : sdt.sections) {
        sdt_walk walk{};
        if (section.empty() || !sdt_walk_start(walk, gathered_section_view(section))) {
            continue;
        }
        sdt_service entry{};
        while (sdt_walk_next(walk, entry)) {
            catalog_service& service = service_of(stream, entry.service_id);
            service.in_sdt = true;
            service.EIT_user_defined_flags = entry.EIT_user_defined_flags;
            service.EIT_schedule_flag = entry.EIT_schedule_flag;
            service.EIT_present_following_flag = entry.EIT_present_following_flag;
            service.running_status = entry.running_status;
            service.free_CA_mode = entry.free_CA_mode;
            // The first service descriptor whose names lie in its body; unlike satsi's lines,
            // the catalogue takes no name from the bytes behind a descriptor.
            descriptor header{};
            while (!service.service_descriptor &&
                   descriptor_loop_find(entry.descriptors, service_descriptor_tag, -1, header)) {
                const auto body = descriptor_loop_body(entry.descriptors, header);
                service_descriptor found{};
                if (body && service_descriptor_read(*body, found)) {
                    service.service_descriptor = catalog_service_descriptor{
                        found.service_type,
                        catalog_text_convert(found.provider_name, options),
                        catalog_text_convert(found.service_name, options),
                    };
                }
            }
        }
    }
}

// Sets the values derived from the transport stream's descriptors; network_id is that of the
// NIT listing it, or its original_network_id when no NIT does.
void derive_values(int32_t network_id, catalog_transport_stream& stream) {
    const delivery_presence delivery{
        .satellite = stream.satellite_delivery_system_descriptor.has_value(),
        .terrestrial = stream.terrestrial_delivery_system_descriptor.has_value(),
        .cable = stream.cable_delivery_system_descriptor.has_value(),
    };
    stream.kind = network_kind_of(network_id, delivery);
    stream.channel_id = satellite_channel_id(stream.kind, stream.transport_stream_id);
    if (stream.satellite_delivery_system_descriptor) {
        const int32_t frequency = stream.satellite_delivery_system_descriptor->frequency;
        stream.frequency_khz = satellite_frequency_khz(frequency);
        stream.intermediate_frequency_khz = satellite_intermediate_frequency_khz(frequency);
    } else if (stream.terrestrial_delivery_system_descriptor &&
               !stream.terrestrial_delivery_system_descriptor->frequencies.empty()) {
        const int32_t frequency = stream.terrestrial_delivery_system_descriptor->frequencies[0];
        stream.frequency_khz = terrestrial_frequency_khz(frequency);
        stream.physical_channel = uhf_channel(frequency);
        if (stream.kind == network_kind::terrestrial && stream.physical_channel >= 0) {
            stream.channel_id = std::to_string(stream.physical_channel);
        }
    } else if (stream.cable_delivery_system_descriptor) {
        stream.frequency_khz =
            cable_frequency_khz(stream.cable_delivery_system_descriptor->frequency);
    }
    for (catalog_service& service : stream.services) {
        if (service.service_descriptor) {
            service.service_type = service.service_descriptor->service_type;
        } else {
            service.service_type = service.service_list_service_type;
        }
    }
    std::sort(stream.services.begin(), stream.services.end(),
              [](const catalog_service& a, const catalog_service& b) {
                  return a.service_id < b.service_id;
              });
}

// The network's kind: by its network_id, else by the delivery descriptors its streams carry.
network_kind kind_of_network(const catalog_network& network) {
    delivery_presence delivery;
    for (const catalog_transport_stream& stream : network.transport_streams) {
        delivery.satellite = delivery.satellite || stream.satellite_delivery_system_descriptor;
        delivery.terrestrial =
            delivery.terrestrial || stream.terrestrial_delivery_system_descriptor;
        delivery.cable = delivery.cable || stream.cable_delivery_system_descriptor;
    }
    return network_kind_of(network.network_id, delivery);
}

// True when some network of the catalogue lists the transport stream or holds it already.
bool catalogued(const catalog& built, int32_t original_network_id, int32_t transport_stream_id) {
    for (const catalog_network& network : built.networks) {
        for (const catalog_transport_stream& stream : network.transport_streams) {
            if (stream.original_network_id == original_network_id &&
                stream.transport_stream_id == transport_stream_id) {
                return true;
            }
        }
    }
    return false;
}

// The network whose network_id is id, added behind the others, without a NIT, when there is none.
catalog_network& network_with_id(catalog& built, int32_t id) {
    return find_or_add(
        built.networks, [&](const catalog_network& network) { return network.network_id == id; },
        [&] {
            catalog_network network;
            network.network_id = id;
            return network;
        });
}

// Fills in what the chosen NITs and the SDTs of the streams they list lack, and the verdict.
void account_for_missing(const catalog_gatherer& gatherer, catalog& built) {
    catalog_missing& missing = built.missing;
    bool nit_actual = false;
    bool nit_other = false;
    for (const catalog_network& network : built.networks) {
        if (network.nit.table_id < 0) {
            continue;
        }
        (network.nit.table_id == network_information_table_id ? nit_actual : nit_other) = true;
        for (const int32_t number : network.nit.missing_sections) {
            missing.nit_sections.push_back({network.nit.table_id, network.network_id, -1, number});
        }
        for (const catalog_transport_stream& stream : network.transport_streams) {
            if (!stream.in_nit) {
                continue;
            }
            if (stream.sdt.table_id < 0) {
                missing.sdts.push_back(
                    {network.network_id, stream.transport_stream_id, stream.original_network_id});
                continue;
            }
            for (const int32_t number : stream.sdt.missing_sections) {
                missing.sdt_sections.push_back({stream.sdt.table_id, stream.transport_stream_id,
                                                stream.original_network_id, number});
            }
        }
    }
    missing.nit_actual = !nit_actual;
    missing.nit_other = gatherer.options.nit_other && !nit_other;
    built.complete = !missing.nit_actual && !missing.nit_other && missing.nit_sections.empty() &&
                     missing.sdts.empty() && missing.sdt_sections.empty();
}

// The gatherer's sub-tables for which keep holds, in the order of their key.
template <typename Keep, typename Key>
std::vector<const gathered_sub_table*> sub_tables_where(const catalog_gatherer& gatherer, Keep keep,
                                                        Key key) {
    std::vector<const gathered_sub_table*> found;
    for (const gathered_sub_table& table : gatherer.sub_tables) {
        if (keep(table)) {
            found.push_back(&table);
        }
    }
    std::sort(found.begin(), found.end(),
              [&](const gathered_sub_table* a, const gathered_sub_table* b) {
                  return key(*a) < key(*b);
              });
    return found;
}

// Adds every count of from to into.
void add_statistics(catalog_statistics& into, const catalog_statistics& from) {
    into.sections_taken += from.sections_taken;
    into.sections_repeated += from.sections_repeated;
    into.crc_failures += from.crc_failures;
    into.sections_not_current += from.sections_not_current;
    into.version_changes += from.version_changes;
    into.sections_other += from.sections_other;
}

} // namespace

catalog catalog_build(const catalog_gatherer& gatherer) {
    const arib_utf8_options& options = gatherer.options.text;
    catalog built;
    // NIT actual networks, then NIT other, each by network_id.
    const auto nits = sub_tables_where(
        gatherer,
        [&](const gathered_sub_table& table) {
            return catalog_gatherer_nit_chosen(gatherer, table);
        },
        [](const gathered_sub_table& table) {
            return std::pair(table.table_id, table.table_id_extension);
        });
    for (const gathered_sub_table* nit : nits) {
        built.networks.push_back(network_of(*nit, options));
    }
    // Transport streams that no NIT lists, from their SDTs, by original_network_id and id.
    const auto unlisted = sub_tables_where(
        gatherer,
        [&](const gathered_sub_table& table) {
            return sdt_table_id(table.table_id) &&
                   !catalogued(built, table.original_network_id, table.table_id_extension);
        },
        [](const gathered_sub_table& table) {
            return std::pair(table.original_network_id, table.table_id_extension);
        });
    for (const gathered_sub_table* sdt : unlisted) {
        if (!catalogued(built, sdt->original_network_id, sdt->table_id_extension)) {
            stream_of(network_with_id(built, sdt->original_network_id), sdt->original_network_id,
                      sdt->table_id_extension);
        }
    }
    for (catalog_network& network : built.networks) {
        for (catalog_transport_stream& stream : network.transport_streams) {
            const gathered_sub_table* sdt = catalog_gatherer_find_sdt(
                gatherer, stream.original_network_id, stream.transport_stream_id);
            if (sdt != nullptr) {
                read_sdt(*sdt, options, stream);
            }
            derive_values(
                network.nit.table_id < 0 ? stream.original_network_id : network.network_id, stream);
        }
        std::sort(network.transport_streams.begin(), network.transport_streams.end(),
                  [](const catalog_transport_stream& a, const catalog_transport_stream& b) {
                      return std::pair(a.original_network_id, a.transport_stream_id) <
                             std::pair(b.original_network_id, b.transport_stream_id);
                  });
        network.kind = kind_of_network(network);
    }
    account_for_missing(gatherer, built);
    built.recordings = gatherer.recordings;
    for (const catalog_recording& recording : built.recordings) {
        add_statistics(built.statistics, recording.statistics);
    }
    return built;
}
