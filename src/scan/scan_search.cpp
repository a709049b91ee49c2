#include "scan/scan_search.h"

#include <algorithm>
#include <cstdlib>

#include "catalog/catalog_build.h"
#include "catalog/catalog_reading.h"
#include "channels/channels_run.h"
#include "ts/broadcast_constants.h"

namespace {

// A new job for channel, waiting.
scan_job& add_job(scan_search& search, const std::string& channel_id, scan_tuner_type type,
                  int plan, catalog_gatherer* gatherer) {
    auto job = std::make_unique<scan_job>();
    job->channel_id = channel_id;
    job->type = type;
    job->plan = plan;
    job->gatherer = gatherer;
    search.jobs.push_back(std::move(job));
    return *search.jobs.back();
}

found_network network_in(const catalog& built) {
    found_network found;
    for (const catalog_network& network : built.networks) {
        if (network.nit.table_id == network_information_table_id) {
            found.network_id = network.network_id;
            found.name = network.network_name ? network.network_name->text : "";
            for (const catalog_transport_stream& stream : network.transport_streams) {
                found.services += stream.services.size();
            }
            break;
        }
    }
    return found;
}

// Queues the next candidate of the network search, or ends it when none is left.
void search_next_candidate(scan_search& search, int index) {
    network_search& network = search.networks[static_cast<size_t>(index)];
    while (network.next_candidate < network.plan.candidates.size()) {
        const std::string& channel = network.plan.candidates[network.next_candidate++];
        if (network.tried.insert(channel).second) {
            add_job(search, channel, network.plan.type, index, network.gatherer.get());
            return;
        }
    }
    network.done = true;
}

// After a channel of a satellite network: done when its tables are complete; else, when no whole
// NIT actual has come, the next candidate; else a channel of a stream whose SDT has not come.
void search_continue(scan_search& search, int index, const scan_job& job, bool interrupted) {
    network_search& network = search.networks[static_cast<size_t>(index)];
    if (interrupted) {
        network.done = true;
        return;
    }
    const catalog built = catalog_build(*network.gatherer);
    // A candidate that carries another network (the band was reorganised): what it gave is
    // kept with its channel for the listing, and the search starts again on the next one.
    const found_network found = network_in(built);
    if (found.network_id >= 0 && found.network_id != network.plan.network_id) {
        search.retired_gatherers.push_back(std::move(network.gatherer));
        network.gatherer = std::make_unique<catalog_gatherer>();
        catalog_gatherer_init(*network.gatherer, search.gathering);
        search_next_candidate(search, index);
        return;
    }
    if (job.complete) {
        network.done = true;
        return;
    }
    // A follow-up channel without signal does not end the search: the streams still missing
    // are tried in turn, and the next candidate only while no whole NIT actual has come.
    if (built.missing.nit_actual || !built.missing.nit_sections.empty()) {
        search_next_candidate(search, index);
        return;
    }
    for (const catalog_missing_sdt& sdt : built.missing.sdts) {
        for (const catalog_network& listed : built.networks) {
            for (const catalog_transport_stream& stream : listed.transport_streams) {
                if (stream.transport_stream_id == sdt.transport_stream_id &&
                    !stream.channel_id.empty() && network.tried.insert(stream.channel_id).second) {
                    add_job(search, stream.channel_id, network.plan.type, index,
                            network.gatherer.get());
                    return;
                }
            }
        }
    }
    network.done = true;
}

// The terrestrial jobs read into the listing: of those that found the same network, the one with
// the fewest transport errors; the others become relays.
std::vector<const scan_job*> choose_terrestrial(const scan_search& search,
                                                std::vector<scan_relay>& relays) {
    std::vector<const scan_job*> chosen;
    std::vector<std::pair<int32_t, std::vector<const scan_job*>>> by_network;
    for (const auto& job : search.jobs) {
        if (job->plan >= 0 || job->table_packets.empty()) {
            continue;
        }
        const found_network found = scan_search_network_found(*job->gatherer);
        if (found.network_id < 0) {
            chosen.push_back(job.get());
            continue;
        }
        auto group = std::find_if(by_network.begin(), by_network.end(), [&](const auto& entry) {
            return entry.first == found.network_id;
        });
        if (group == by_network.end()) {
            by_network.push_back({found.network_id, {}});
            group = by_network.end() - 1;
        }
        group->second.push_back(job.get());
    }
    for (auto& [network_id, group] : by_network) {
        // A complete reading before a partial one, then the fewest errors, then the scan's order.
        const auto better = [](const scan_job* a, const scan_job* b) {
            if (a->complete != b->complete) {
                return a->complete;
            }
            return a->transport_errors < b->transport_errors;
        };
        std::stable_sort(group.begin(), group.end(), better);
        chosen.push_back(group.front());
        if (group.size() > 1) {
            scan_relay relay{
                network_id, group.front()->channel_id, group.front()->transport_errors, {}, {}};
            for (size_t index = 1; index < group.size(); ++index) {
                relay.other_channels.push_back(group[index]->channel_id);
                relay.other_errors.push_back(group[index]->transport_errors);
            }
            relays.push_back(relay);
        }
    }
    return chosen;
}

// Feeds the table packets that job stored to gatherer as one recording named after its channel.
void replay(catalog_gatherer& gatherer, const scan_job& job) {
    catalog_gatherer_begin_recording(gatherer, job.channel_id);
    // The checks stored are those of the whole stream, which the stored packets alone, without
    // the other PIDs' packets between them, would not give again.
    auto stored = job.table_packets.begin();
    ts_packet parsed{};
    const auto next = [&](const ts_packet*& packet, const ts_packet_checks*& checks) {
        if (stored == job.table_packets.end()) {
            return false;
        }
        parsed = ts_packet_parse(stored->bytes);
        packet = &parsed;
        checks = &stored->checks;
        ++stored;
        return true;
    };
    // Every packet stored is fed, those behind the one that completes the recording too: with
    // the channels replayed before, the gatherer may find it complete sooner than its reading
    // did.
    while (catalog_gatherer_feed(gatherer, catalog_scope::recording, next)) {
    }
    catalog_gatherer_end_recording(gatherer, job.packet_size, job.packets, job.bytes);
}

// Gives the terrestrial streams the channel they were tuned on: a relay station's NIT may name
// another station's frequency first, but the tuner found the network where it was tuned.
void set_tuned_channels(catalog& listed, const std::vector<const scan_job*>& terrestrial) {
    for (const scan_job* job : terrestrial) {
        const found_network found = scan_search_network_found(*job->gatherer);
        for (catalog_network& network : listed.networks) {
            if (network.network_id != found.network_id ||
                network.nit.table_id != network_information_table_id ||
                network.kind != network_kind::terrestrial) {
                continue;
            }
            for (catalog_transport_stream& stream : network.transport_streams) {
                stream.channel_id = job->channel_id;
                stream.physical_channel = std::atoi(job->channel_id.c_str());
            }
        }
    }
}

} // namespace

found_network scan_search_network_found(const catalog_gatherer& gatherer) {
    return network_in(catalog_build(gatherer));
}

bool scan_tuner_for(const scan_options& options, scan_tuner_type type) {
    for (const scan_tuner& tuner : options.tuners) {
        if (tuner.receives[static_cast<int>(type)]) {
            return true;
        }
    }
    return false;
}

void scan_search_plan(scan_search& search, const scan_options& options) {
    search.gathering = channels_gatherer_options(options);
    if (options.satellite) {
        for (satellite_network_plan& plan : satellite_network_plans()) {
            if (!scan_tuner_for(options, plan.type)) {
                continue;
            }
            network_search network;
            network.plan = plan;
            network.gatherer = std::make_unique<catalog_gatherer>();
            catalog_gatherer_init(*network.gatherer, search.gathering);
            search.networks.push_back(std::move(network));
        }
        for (size_t index = 0; index < search.networks.size(); ++index) {
            search_next_candidate(search, static_cast<int>(index));
        }
    }
    if (options.terrestrial && scan_tuner_for(options, scan_tuner_type::GR)) {
        for (const int32_t channel : options.terrestrial_channels) {
            auto gatherer = std::make_unique<catalog_gatherer>();
            catalog_gatherer_init(*gatherer, search.gathering);
            add_job(search, std::to_string(channel), scan_tuner_type::GR, -1, gatherer.get());
            search.terrestrial_gatherers.push_back(std::move(gatherer));
        }
    }
}

void scan_search_finished(scan_search& search, const scan_job& job, bool interrupted) {
    if (job.plan >= 0) {
        search_continue(search, job.plan, job, interrupted);
    }
}

catalog scan_search_listing(const scan_search& search, std::vector<scan_relay>& relays) {
    const std::vector<const scan_job*> terrestrial = choose_terrestrial(search, relays);
    catalog_gatherer master;
    catalog_gatherer_init(master, search.gathering);
    for (const auto& job : search.jobs) {
        if (job->plan >= 0 && !job->table_packets.empty()) {
            replay(master, *job);
        }
    }
    for (const scan_job* job : terrestrial) {
        replay(master, *job);
    }
    catalog listed = catalog_build(master);
    set_tuned_channels(listed, terrestrial);
    return listed;
}
