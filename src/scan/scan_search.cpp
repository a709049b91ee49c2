#include "scan/scan_search.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "catalog/catalog_build.h"
#include "catalog/catalog_reading.h"
#include "catalog/catalog_values.h"
#include "channels/channels_run.h"
#include "ts/broadcast_constants.h"

namespace {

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

// The catalogue of job's own reading alone; with nit_other, with the NITs of other networks.
catalog job_catalog(const scan_search& search, const scan_job& job, bool nit_other) {
    catalog_options options = search.gathering;
    options.nit_other = nit_other;
    catalog_gatherer gatherer;
    catalog_gatherer_init(gatherer, options);
    replay(gatherer, job);
    return catalog_build(gatherer);
}

// The channel id of a satellite stream carried at frequency (units of 10 kHz) in the band plan of
// type, its relative TS number for BS; empty when the frequency lies outside the plan.
std::string satellite_channel_at(scan_tuner_type type, int32_t frequency,
                                 int32_t relative_ts_number) {
    const int32_t transponder = satellite_transponder(type, frequency);
    if (transponder < 0 || (type == scan_tuner_type::BS && relative_ts_number < 0)) {
        return {};
    }
    char id[16];
    if (type == scan_tuner_type::BS) {
        std::snprintf(id, sizeof id, "BS%02d_%d", transponder, relative_ts_number);
    } else {
        std::snprintf(id, sizeof id, "CS%d", transponder);
    }
    return id;
}

// The channel ids that the delivery descriptor of stream names, for a tuner of type.
std::vector<std::string> delivery_channels(const catalog_transport_stream& stream,
                                           scan_tuner_type type) {
    std::vector<std::string> named;
    if (type == scan_tuner_type::GR) {
        if (stream.terrestrial_delivery_system_descriptor) {
            for (const int32_t frequency :
                 stream.terrestrial_delivery_system_descriptor->frequencies) {
                const int32_t channel = uhf_channel(frequency);
                const std::string id = std::to_string(channel);
                if (channel >= 0 && std::find(named.begin(), named.end(), id) == named.end()) {
                    named.push_back(id);
                }
            }
        }
        return named;
    }
    if (stream.satellite_delivery_system_descriptor) {
        // The stream's own network tells BS from CS; the tuner's type where it does not.
        const scan_tuner_type plan = stream.kind == network_kind::bs       ? scan_tuner_type::BS
                                     : stream.kind == network_kind::cs_110 ? scan_tuner_type::CS
                                                                           : type;
        std::string id =
            satellite_channel_at(plan, stream.satellite_delivery_system_descriptor->frequency,
                                 stream.relative_ts_number);
        if (!id.empty()) {
            named.push_back(std::move(id));
        }
    }
    return named;
}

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

// Queues a job for channel of the network search unless it was tried, lies outside the band plan
// or carries another network; true when one was queued.
bool queue_channel(scan_search& search, int index, const std::string& channel) {
    network_search& network = search.networks[static_cast<size_t>(index)];
    if (!scan_channel_in_plan(channel, network.plan.type) ||
        std::find(network.elsewhere.begin(), network.elsewhere.end(), channel) !=
            network.elsewhere.end() ||
        network.tried.size() >= network.plan.tuning_limit ||
        !network.tried.insert(channel).second) {
        return false;
    }
    add_job(search, channel, network.plan.type, index, network.gatherer.get());
    return true;
}

// Queues the next channel that may carry the network: one a NIT other named, else the next
// candidate of the plan; ends the search when none is left.
void search_next_candidate(scan_search& search, int index) {
    network_search& network = search.networks[static_cast<size_t>(index)];
    for (const std::string& channel : network.named) {
        if (queue_channel(search, index, channel)) {
            return;
        }
    }
    while (network.next_candidate < network.plan.candidates.size()) {
        if (queue_channel(search, index, network.plan.candidates[network.next_candidate++])) {
            return;
        }
    }
    network.done = true;
}

// The waiting job of the network search, or nullptr.
scan_job* waiting_job(scan_search& search, int index) {
    for (auto& job : search.jobs) {
        if (job->plan == index && job->state == scan_job_state::waiting) {
            return job.get();
        }
    }
    return nullptr;
}

// Adds channel to channels unless it is there.
void add_once(std::vector<std::string>& channels, const std::string& channel) {
    if (std::find(channels.begin(), channels.end(), channel) == channels.end()) {
        channels.push_back(channel);
    }
}

// Moves the waiting candidate of the network search, not yet tuned, to a channel a NIT other
// named for it, or past a channel that another network's NIT actual places in that network.
void move_waiting_candidate(scan_search& search, int index) {
    network_search& network = search.networks[static_cast<size_t>(index)];
    scan_job* waiting = waiting_job(search, index);
    if (waiting == nullptr) {
        return;
    }
    const auto listed = [](const std::vector<std::string>& channels, const std::string& channel) {
        return std::find(channels.begin(), channels.end(), channel) != channels.end();
    };
    const bool elsewhere = listed(network.elsewhere, waiting->channel_id);
    if (!elsewhere && (network.named.empty() || listed(network.named, waiting->channel_id))) {
        return;
    }
    // The candidate was never tuned: it may still be tried later, unless it is elsewhere.
    network.tried.erase(waiting->channel_id);
    const auto take = [&](const std::string& channel) {
        if (!scan_channel_in_plan(channel, network.plan.type) ||
            listed(network.elsewhere, channel) || !network.tried.insert(channel).second) {
            return false;
        }
        waiting->channel_id = channel;
        return true;
    };
    for (const std::string& channel : network.named) {
        if (take(channel)) {
            return;
        }
    }
    while (elsewhere && network.next_candidate < network.plan.candidates.size()) {
        if (take(network.plan.candidates[network.next_candidate++])) {
            return;
        }
    }
    // Nothing better is left: the candidate is tuned as it was.
    network.tried.insert(waiting->channel_id);
}

// Takes what job's reading says of the other networks searched for: the channels a NIT other
// names for one become its first choice, those a NIT actual places in another network are not
// tuned for it; its waiting candidate, not yet tuned, moves accordingly.
void take_other_networks(scan_search& search, const scan_job& job) {
    const catalog built = job_catalog(search, job, true);
    for (size_t index = 0; index < search.networks.size(); ++index) {
        network_search& network = search.networks[index];
        if (network.done || scan_search_network_found(*network.gatherer).network_id >= 0) {
            continue;
        }
        bool changed = false;
        for (const catalog_network& other : built.networks) {
            const bool announced = other.nit.table_id == network_information_other_table_id &&
                                   other.network_id == network.plan.network_id;
            const bool actual = other.nit.table_id == network_information_table_id &&
                                other.network_id != network.plan.network_id;
            if (!announced && !actual) {
                continue;
            }
            for (const catalog_transport_stream& stream : other.transport_streams) {
                for (const std::string& channel : delivery_channels(stream, network.plan.type)) {
                    if (scan_channel_in_plan(channel, network.plan.type)) {
                        add_once(announced ? network.named : network.elsewhere, channel);
                        changed = true;
                    }
                }
            }
        }
        if (changed) {
            move_waiting_candidate(search, static_cast<int>(index));
        }
    }
}

// Records where job's reading was tuned, and notes a satellite stream delivered from a channel
// that its delivery descriptor does not name; true when it was tuned as asked.
bool note_tuned(scan_search& search, const scan_job& job, const scan_tuned& tuned) {
    if (tuned.transport_stream_id < 0) {
        return true;
    }
    const bool as_asked = scan_tuned_as_asked(tuned, job.channel_id);
    bool& named = search.tuned_streams[{tuned.original_network_id, tuned.transport_stream_id}];
    named = named || as_asked;
    if (!as_asked && job.plan >= 0) {
        search.notes.push_back({scan_note_kind::delivered_elsewhere, tuned.network_id,
                                tuned.named.front(), job.channel_id, 0});
    }
    return as_asked;
}

// Notes once how many streams the network's NIT places outside the band plan: they are listed
// but never tuned.
void note_outside_plan(scan_search& search, network_search& network,
                       const catalog_network& listed) {
    if (network.outside_noted) {
        return;
    }
    network.outside_noted = true;
    size_t outside = 0;
    for (const catalog_transport_stream& stream : listed.transport_streams) {
        outside += stream.in_nit && !scan_channel_in_plan(stream.channel_id, network.plan.type);
    }
    if (outside > 0) {
        search.notes.push_back(
            {scan_note_kind::outside_plan, network.plan.network_id, {}, {}, outside});
    }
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
    std::set<std::pair<int32_t, int32_t>> owed;
    for (const catalog_missing_sdt& sdt : built.missing.sdts) {
        owed.insert({sdt.original_network_id, sdt.transport_stream_id});
    }
    for (const catalog_network& listed : built.networks) {
        if (listed.network_id != network.plan.network_id ||
            listed.nit.table_id != network_information_table_id) {
            continue;
        }
        note_outside_plan(search, network, listed);
        for (const catalog_transport_stream& stream : listed.transport_streams) {
            if (owed.count({stream.original_network_id, stream.transport_stream_id}) != 0 &&
                queue_channel(search, index, stream.channel_id)) {
                return;
            }
        }
    }
    network.done = true;
}

// The terrestrial jobs read into the listing: of those that found the same network, the one with
// the fewest transport errors; the others become relays. Where some of them were tuned on a
// channel that the stream's delivery descriptor names, the others were not where they were
// asked to be: the tuner delivered the named channel, and they are noted, not relays. Where none
// was, a relay station that the descriptor leaves out cannot be told from a tuner tuned
// elsewhere: they are kept as they were tuned, and noted.
std::vector<const scan_job*> choose_terrestrial(scan_search& search,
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
        std::vector<const scan_job*> as_asked;
        std::vector<const scan_job*> elsewhere;
        std::vector<std::string> named;
        for (const scan_job* job : group) {
            const scan_tuned tuned = scan_job_tuned(search, *job);
            (note_tuned(search, *job, tuned) ? as_asked : elsewhere).push_back(job);
            named = named.empty() ? tuned.named : named;
        }
        const bool contradicted = !as_asked.empty();
        std::vector<const scan_job*>& kept = contradicted ? as_asked : elsewhere;
        // A complete reading before a partial one, then the fewest errors, then the scan's order.
        const auto better = [](const scan_job* a, const scan_job* b) {
            if (a->complete != b->complete) {
                return a->complete;
            }
            return a->transport_errors < b->transport_errors;
        };
        std::stable_sort(kept.begin(), kept.end(), better);
        const scan_job& front = *kept.front();
        chosen.push_back(&front);
        const std::string& delivered = contradicted ? front.channel_id : named.front();
        for (const scan_job* job : elsewhere) {
            search.notes.push_back(
                {contradicted ? scan_note_kind::delivered_elsewhere : scan_note_kind::unnamed_relay,
                 network_id, delivered, job->channel_id, 0});
        }
        if (kept.size() > 1) {
            scan_relay relay{network_id, front.channel_id, front.transport_errors, {}, {}};
            for (size_t index = 1; index < kept.size(); ++index) {
                relay.other_channels.push_back(kept[index]->channel_id);
                relay.other_errors.push_back(kept[index]->transport_errors);
            }
            relays.push_back(relay);
        }
    }
    return chosen;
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
    if (job.plan < 0) {
        return;
    }
    if (!job.table_packets.empty()) {
        note_tuned(search, job, scan_job_tuned(search, job));
        take_other_networks(search, job);
    }
    search_continue(search, job.plan, job, interrupted);
}

scan_tuned scan_job_tuned(const scan_search& search, const scan_job& job) {
    scan_tuned tuned;
    if (job.table_packets.empty()) {
        return tuned;
    }
    const catalog built = job_catalog(search, job, false);
    for (const catalog_network& network : built.networks) {
        if (network.nit.table_id != network_information_table_id) {
            continue;
        }
        const catalog_transport_stream* own = nullptr;
        for (const catalog_transport_stream& stream : network.transport_streams) {
            if (stream.sdt.table_id == service_description_table_id) {
                own = &stream;
                break;
            }
        }
        // A terrestrial station's NIT lists its own stream alone.
        if (own == nullptr && network.transport_streams.size() == 1) {
            own = &network.transport_streams.front();
        }
        if (own != nullptr) {
            tuned.network_id = network.network_id;
            tuned.original_network_id = own->original_network_id;
            tuned.transport_stream_id = own->transport_stream_id;
            tuned.named = delivery_channels(*own, job.type);
        }
        break;
    }
    // A satellite network's streams are numbered on their transponder by its whole NIT, which
    // the channels read before may have completed: the stream's entry there names its slot.
    if (job.type != scan_tuner_type::GR && job.gatherer != nullptr &&
        tuned.transport_stream_id >= 0) {
        const catalog network = catalog_build(*job.gatherer);
        for (const catalog_network& listed : network.networks) {
            for (const catalog_transport_stream& stream : listed.transport_streams) {
                if (listed.nit.table_id == network_information_table_id &&
                    stream.original_network_id == tuned.original_network_id &&
                    stream.transport_stream_id == tuned.transport_stream_id) {
                    tuned.named = delivery_channels(stream, job.type);
                }
            }
        }
    }
    tuned.checked = !tuned.named.empty();
    return tuned;
}

bool scan_tuned_as_asked(const scan_tuned& tuned, const std::string& asked) {
    return !tuned.checked ||
           std::find(tuned.named.begin(), tuned.named.end(), asked) != tuned.named.end();
}

bool scan_search_found_elsewhere_only(const scan_search& search) {
    return std::any_of(search.tuned_streams.begin(), search.tuned_streams.end(),
                       [](const auto& entry) { return !entry.second; });
}

catalog scan_search_listing(scan_search& search, std::vector<scan_relay>& relays) {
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
