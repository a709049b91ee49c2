#include "catalog/catalog_build.h"

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "catalog/catalog_descriptors.h"
#include "catalog/catalog_values.h"
#include "si/descriptors.h"
#include "si/nit_section.h"
#include "si/sdt_section.h"
#include "si/si_values.h"

namespace {

// The ids of a transport stream: (original_network_id, transport_stream_id).
using stream_ids = std::pair<int32_t, int32_t>;

// A network being built: its transport streams, and the services of each by service_id until
// the stream is done.
struct network_being_built {
    catalog_network network;
    std::vector<std::map<int32_t, catalog_service>> services;
};

// What the catalogue tells of a gathered sub-table: its standing version.
catalog_sub_table sub_table_status(const gathered_sub_table& table) {
    const gathered_version& version = table.standing;
    catalog_sub_table status;
    status.table_id = table.key.table_id;
    status.table_id_extension = table.key.table_id_extension;
    status.version_number = version.version_number;
    status.last_section_number = version.last_section_number;
    for (const gathered_section& section : version.sections) {
        status.taken_sections.set(static_cast<size_t>(section.section_number));
    }
    status.complete = gathered_version_complete(version);
    return status;
}

// Adds a transport stream with these ids to the network; the caller sees that it is not there.
void add_stream(network_being_built& network, stream_ids ids) {
    catalog_transport_stream stream;
    stream.original_network_id = ids.first;
    stream.transport_stream_id = ids.second;
    network.network.transport_streams.push_back(std::move(stream));
    network.services.emplace_back();
}

// The ids of every transport stream that the NIT sub-table's standing version lists, sorted,
// each once.
std::vector<stream_ids> listed_streams(const gathered_sub_table& nit) {
    std::vector<stream_ids> ids;
    gathered_version_each_stream(nit.standing,
                                 [&](int32_t original_network_id, int32_t transport_stream_id) {
                                     ids.emplace_back(original_network_id, transport_stream_id);
                                 });
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// The service with service_id in the network's transport stream at index, added when it is not
// there yet.
catalog_service& service_of(network_being_built& network, size_t stream, int32_t service_id) {
    const auto [found, added] = network.services[stream].try_emplace(service_id);
    if (added) {
        found->second.service_id = service_id;
    }
    return found->second;
}

// Decodes the descriptors of a NIT transport stream loop entry that the catalogue keeps into
// stream, each through the decoder of its tag.
void read_entry_descriptors(nit_transport_stream& entry, const arib_utf8_options& options,
                            catalog_transport_stream& stream) {
    descriptor found{};
    while (descriptor_loop_next(entry.descriptors, found)) {
        const nit_entry_decoder decode = nit_entry_decoder_for(found.descriptor_tag);
        if (decode == nullptr) {
            continue;
        }
        if (const auto body = descriptor_loop_body(entry.descriptors, found)) {
            decode(*body, options, stream);
        }
    }
}

// The network of a chosen NIT sub-table, its sections read in order: the streams it lists
// (listed_streams), with room for unlisted more that join it later.
network_being_built network_of(const gathered_sub_table& nit,
                               const std::vector<stream_ids>& streams, size_t unlisted,
                               const arib_utf8_options& options) {
    network_being_built built;
    catalog_network& network = built.network;
    network.network_id = nit.key.table_id_extension;
    network.nit = sub_table_status(nit);
    // Allocated once: grown by doubling, the streams of a NIT of thousands would be held up to
    // three times over while their vector moves.
    network.transport_streams.reserve(streams.size() + unlisted);
    built.services.reserve(streams.size() + unlisted);
    for (const stream_ids& ids : streams) {
        add_stream(built, ids);
    }
    for (const gathered_section& section : nit.standing.sections) {
        nit_walk walk{};
        if (!nit_walk_start(walk, gathered_section_view(section.bytes))) {
            continue;
        }
        // The network name descriptor's body is the name.
        std::span<const uint8_t> name;
        if (!network.network_name && descriptor_loop_next_body(walk.network_descriptors,
                                                               network_name_descriptor_tag, name)) {
            network.network_name = catalog_text_convert(name, options);
        }
        nit_transport_stream entry{};
        while (nit_walk_next(walk, entry)) {
            const auto at =
                std::lower_bound(streams.begin(), streams.end(),
                                 stream_ids(entry.original_network_id, entry.transport_stream_id));
            catalog_transport_stream& stream =
                network.transport_streams[static_cast<size_t>(at - streams.begin())];
            stream.in_nit = true;
            read_entry_descriptors(entry, options, stream);
        }
    }
    // Every service list entry joins the services, a later one's service_type standing.
    for (size_t at = 0; at < network.transport_streams.size(); ++at) {
        for (const service_list_entry& listed : network.transport_streams[at].service_list) {
            catalog_service& service = service_of(built, at, listed.service_id);
            service.in_service_list = true;
            service.service_list_service_type = listed.service_type;
        }
    }
    return built;
}

// Joins the services of the SDT sub-table's sections to those of the network's transport
// stream at index stream.
void read_sdt(const gathered_sub_table& sdt, const arib_utf8_options& options,
              network_being_built& network, size_t stream) {
    network.network.transport_streams[stream].sdt = sub_table_status(sdt);
    for (const gathered_section& section : sdt.standing.sections) {
        sdt_walk walk{};
        if (!sdt_walk_start(walk, gathered_section_view(section.bytes))) {
            continue;
        }
        sdt_service entry{};
        while (sdt_walk_next(walk, entry)) {
            catalog_service& service = service_of(network, stream, entry.service_id);
            service.in_sdt = true;
            service.EIT_user_defined_flags = entry.EIT_user_defined_flags;
            service.EIT_schedule_flag = entry.EIT_schedule_flag;
            service.EIT_present_following_flag = entry.EIT_present_following_flag;
            service.running_status = entry.running_status;
            service.free_CA_mode = entry.free_CA_mode;
            // The first service descriptor whose names lie in its body; unlike satsi's lines,
            // the catalogue takes no name from the bytes behind a descriptor.
            std::span<const uint8_t> body;
            while (!service.service_descriptor &&
                   descriptor_loop_next_body(entry.descriptors, service_descriptor_tag, body)) {
                if (const std::optional<service_descriptor> found = service_descriptor_read(body)) {
                    service.service_descriptor = catalog_service_descriptor{
                        found->service_type,
                        catalog_text_convert(found->provider_name, options),
                        catalog_text_convert(found->service_name, options),
                    };
                }
            }
        }
    }
}

// Sets the values derived from the transport stream's descriptors but its channel id;
// network_id is that of the NIT listing it, or its original_network_id when no NIT does.
void derive_values(int32_t network_id, catalog_transport_stream& stream) {
    const delivery_presence delivery{
        .satellite = stream.satellite_delivery_system_descriptor.has_value(),
        .terrestrial = stream.terrestrial_delivery_system_descriptor.has_value(),
        .cable = stream.cable_delivery_system_descriptor.has_value(),
    };
    stream.kind = network_kind_of(network_id, delivery);
    if (stream.satellite_delivery_system_descriptor) {
        const int32_t frequency = stream.satellite_delivery_system_descriptor->frequency;
        stream.frequency_khz = satellite_frequency_khz(frequency);
        stream.intermediate_frequency_khz = satellite_intermediate_frequency_khz(frequency);
    } else if (stream.terrestrial_delivery_system_descriptor &&
               !stream.terrestrial_delivery_system_descriptor->frequencies.empty()) {
        const int32_t frequency = stream.terrestrial_delivery_system_descriptor->frequencies[0];
        stream.frequency_khz = terrestrial_frequency_khz(frequency);
        stream.physical_channel = uhf_channel(frequency);
    } else if (stream.cable_delivery_system_descriptor) {
        stream.frequency_khz =
            cable_frequency_khz(stream.cable_delivery_system_descriptor->frequency);
    }
}

// Numbers the BS streams of the network as tuners count them: on each transponder, 0, 1, 2 ... in
// the order of bits 2 to 0 of their transport_stream_id among the streams its NIT lists. Only a
// complete NIT says which slots are vacated: short of sections, or without a NIT, the streams
// known from SDTs count as well. A stream that a complete NIT leaves out takes the number of
// the listed streams below it.
void number_relative_ts(catalog_network& network) {
    const bool nit_complete = network.nit.table_id >= 0 && network.nit.complete;
    // (original_network_id, transponder, bits 2 to 0, transport_stream_id, counted, stream)
    using slot = std::tuple<int32_t, int32_t, int32_t, int32_t, bool, catalog_transport_stream*>;
    std::vector<slot> slots;
    for (catalog_transport_stream& stream : network.transport_streams) {
        if (stream.kind == network_kind::bs) {
            const int32_t tsid = stream.transport_stream_id;
            stream.transport_stream_id_low_bits = relative_stream_number(tsid);
            slots.emplace_back(stream.original_network_id, transponder_number(tsid),
                               stream.transport_stream_id_low_bits, tsid,
                               stream.in_nit || !nit_complete, &stream);
        }
    }
    std::sort(slots.begin(), slots.end());
    int32_t below = 0;
    for (size_t at = 0; at < slots.size(); ++at) {
        const auto& [onid, transponder, bits, tsid, counted, stream] = slots[at];
        if (at == 0 || std::get<0>(slots[at - 1]) != onid ||
            std::get<1>(slots[at - 1]) != transponder) {
            below = 0;
        }
        stream->relative_ts_number = below;
        below += counted ? 1 : 0;
    }
}

// Sets the channel id and the services' types, and hands over the services by service_id.
void finish_stream(catalog_transport_stream& stream, std::map<int32_t, catalog_service>& services) {
    stream.channel_id =
        satellite_channel_id(stream.kind, stream.transport_stream_id, stream.relative_ts_number);
    if (stream.kind == network_kind::terrestrial && stream.physical_channel >= 0) {
        stream.channel_id = std::to_string(stream.physical_channel);
    }
    stream.services.reserve(services.size());
    for (auto& [service_id, service] : services) {
        service.service_type = service.service_descriptor ? service.service_descriptor->service_type
                                                          : service.service_list_service_type;
        stream.services.push_back(std::move(service));
    }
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

// Fills in what the chosen NITs and the SDTs of the streams they list lack, and the verdict.
void account_for_missing(const catalog_gatherer& gatherer, catalog& built) {
    catalog_missing& missing = built.missing;
    bool nit_actual = false;
    for (const catalog_network& network : built.networks) {
        if (network.nit.table_id < 0) {
            continue;
        }
        nit_actual = nit_actual || network.nit.table_id == network_information_table_id;
        for (const int32_t number : catalog_sub_table_missing(network.nit)) {
            missing.nit_sections.push_back({.table_id = network.nit.table_id,
                                            .original_network_id = -1,
                                            .table_id_extension = network.network_id,
                                            .section_number = number});
        }
        for (const catalog_transport_stream& stream : network.transport_streams) {
            if (!stream.in_nit) {
                continue;
            }
            if (stream.sdt.table_id < 0) {
                missing.sdts.push_back({.network_id = network.network_id,
                                        .original_network_id = stream.original_network_id,
                                        .transport_stream_id = stream.transport_stream_id});
                continue;
            }
            for (const int32_t number : catalog_sub_table_missing(stream.sdt)) {
                missing.sdt_sections.push_back({.table_id = stream.sdt.table_id,
                                                .original_network_id = stream.original_network_id,
                                                .table_id_extension = stream.transport_stream_id,
                                                .section_number = number});
            }
        }
    }
    missing.nit_actual = !nit_actual;
    missing.nit_other = catalog_gatherer_nit_other_owed(gatherer, catalog_scope::gathered);
    built.complete = !missing.nit_actual && !missing.nit_other && missing.nit_sections.empty() &&
                     missing.sdts.empty() && missing.sdt_sections.empty();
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
    // NIT actual networks, then NIT other, each by network_id: the order of their keys.
    std::vector<const gathered_sub_table*> nits;
    std::vector<const gathered_sub_table*> sdts;
    for (const auto& [key, table] : gatherer.sub_tables) {
        if (sdt_table_id(key.table_id)) {
            sdts.push_back(&table);
        } else if (catalog_gatherer_nit_chosen(gatherer, table)) {
            nits.push_back(&table);
        }
    }
    std::vector<std::vector<stream_ids>> listed;
    std::map<int32_t, size_t> network_at; // the first network of each network_id
    std::vector<stream_ids> catalogued;   // every stream of every network's NIT
    for (const gathered_sub_table* nit : nits) {
        network_at.try_emplace(nit->key.table_id_extension, listed.size());
        listed.push_back(listed_streams(*nit));
        catalogued.insert(catalogued.end(), listed.back().begin(), listed.back().end());
    }
    std::sort(catalogued.begin(), catalogued.end());
    // Transport streams that no NIT lists, from their SDTs, by original_network_id and id, each
    // joining the first network of its original_network_id or one of its own; found before the
    // networks are built, so that each network's streams are allocated once.
    std::sort(sdts.begin(), sdts.end(),
              [](const gathered_sub_table* a, const gathered_sub_table* b) {
                  return std::pair(a->key.original_network_id, a->key.table_id_extension) <
                         std::pair(b->key.original_network_id, b->key.table_id_extension);
              });
    std::vector<std::pair<size_t, stream_ids>> unlisted; // the network each joins, its ids
    size_t network_count = nits.size();
    for (const gathered_sub_table* sdt : sdts) {
        const stream_ids ids(sdt->key.original_network_id, sdt->key.table_id_extension);
        // The actual and the other SDT of one stream lie side by side.
        if ((!unlisted.empty() && unlisted.back().second == ids) ||
            std::binary_search(catalogued.begin(), catalogued.end(), ids)) {
            continue;
        }
        const auto [at, added] = network_at.try_emplace(ids.first, network_count);
        network_count += added ? 1 : 0;
        unlisted.emplace_back(at->second, ids);
    }
    catalogued = {};
    std::vector<size_t> joining(network_count, 0);
    for (const auto& [network, ids] : unlisted) {
        ++joining[network];
    }
    std::vector<network_being_built> networks;
    networks.reserve(network_count);
    for (size_t at = 0; at < nits.size(); ++at) {
        networks.push_back(network_of(*nits[at], listed[at], joining[at], options));
        listed[at] = {};
    }
    for (const auto& [network, ids] : unlisted) {
        if (network == networks.size()) {
            network_being_built own;
            own.network.network_id = ids.first;
            own.network.transport_streams.reserve(joining[network]);
            own.services.reserve(joining[network]);
            networks.push_back(std::move(own));
        }
        add_stream(networks[network], ids);
    }
    catalog built;
    built.networks.reserve(networks.size());
    for (network_being_built& network : networks) {
        catalog_network& done = network.network;
        const bool with_nit = done.nit.table_id >= 0;
        for (size_t at = 0; at < done.transport_streams.size(); ++at) {
            catalog_transport_stream& stream = done.transport_streams[at];
            const gathered_sub_table* sdt = catalog_gatherer_find_sdt(
                gatherer, stream.original_network_id, stream.transport_stream_id);
            if (sdt != nullptr) {
                read_sdt(*sdt, options, network, at);
            }
            derive_values(with_nit ? done.network_id : stream.original_network_id, stream);
        }
        number_relative_ts(done);
        done.kind = kind_of_network(done);
        for (size_t at = 0; at < done.transport_streams.size(); ++at) {
            finish_stream(done.transport_streams[at], network.services[at]);
            network.services[at] = {};
        }
        std::sort(done.transport_streams.begin(), done.transport_streams.end(),
                  [](const catalog_transport_stream& a, const catalog_transport_stream& b) {
                      return std::pair(a.original_network_id, a.transport_stream_id) <
                             std::pair(b.original_network_id, b.transport_stream_id);
                  });
        built.networks.push_back(std::move(done));
    }
    account_for_missing(gatherer, built);
    built.recordings = gatherer.recordings;
    for (const catalog_recording& recording : built.recordings) {
        add_statistics(built.statistics, recording.statistics);
    }
    return built;
}
