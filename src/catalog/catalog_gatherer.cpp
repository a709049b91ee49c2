#include "catalog/catalog_gatherer.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "catalog/catalog_values.h"
#include "psi/section_crc32.h"
#include "si/nit_section.h"
#include "si/sdt_section.h"
#include "si/si_section.h"

namespace {

// The largest section the assembler holds whole.
constexpr int32_t max_section_size = section_buffer_capacity;

// The bytes of walks of NITs' streams allowed before any section came: far more than the NITs
// of real recordings, merged by the hundred, cost.
constexpr int64_t walk_allowance_at_start = int64_t{1} << 24;

// True for the table_ids gathered from the PID: the NIT actual, and the NIT other when asked for,
// on 0x0010; the SDT actual and other on 0x0011.
bool gathered_table(const catalog_options& options, bool nit_pid, int32_t table_id) {
    if (nit_pid) {
        return table_id == network_information_table_id ||
               (options.nit_other && table_id == network_information_other_table_id);
    }
    return sdt_table_id(table_id);
}

// True for the sub-table of a NIT, actual or other.
bool nit_table(const gathered_sub_table& table) {
    return table.key.table_id == network_information_table_id ||
           table.key.table_id == network_information_other_table_id;
}

// The key of the sub-table of a CRC-checked section in buffer, or nothing when the section is
// too short for its table's fixed fields or begins no walk.
std::optional<sub_table_key> walked_key(bool nit_pid, const section_buffer& buffer,
                                        std::span<const uint8_t> section) {
    if (nit_pid) {
        nit_walk walk{};
        if (buffer.section_length < nit_min_section_length ||
            !nit_walk_start(walk, gathered_section_view(section))) {
            return std::nullopt;
        }
        return sub_table_key_of_nit(buffer.table_id, buffer.table_id_extension);
    }
    sdt_walk walk{};
    if (buffer.section_length < sdt_min_section_length ||
        !sdt_walk_start(walk, gathered_section_view(section))) {
        return std::nullopt;
    }
    return sub_table_key_of_sdt(buffer.table_id, walk.original_network_id,
                                walk.transport_stream_id);
}

// The number of the recording being gathered, as gathered_sub_table::recording holds it.
uint64_t current_recording(const catalog_gatherer& gatherer) {
    return gatherer.recordings.size();
}

// The completeness rule of each kind of table, as far as the recording's verdict counts it: a
// chosen NIT met in the recording is owed settled, and then so is an SDT of each stream it
// lists; an SDT counts for the streams listed once it is settled.
gathered_counts counts_of(const catalog_gatherer& gatherer, const gathered_sub_table& table) {
    if (!nit_table(table)) {
        return {.settled_sdt = gathered_sub_table_settled(table)};
    }
    if (table.recording != current_recording(gatherer) ||
        !catalog_gatherer_nit_chosen(gatherer, table)) {
        return {};
    }
    const bool settled = gathered_sub_table_settled(table);
    return {
        .nit_actual = table.key.table_id == network_information_table_id,
        .unsettled = !settled,
        .listing = settled,
    };
}

// Adds (sign 1) or takes back (sign -1) what counts says the sub-table adds to the verdict.
// The streams of a NIT are those of its standing version: they are taken back before it changes.
void add_counts(catalog_gatherer& gatherer, const gathered_sub_table& table,
                const gathered_counts& counts, int32_t sign) {
    gatherer.nit_actuals += counts.nit_actual ? sign : 0;
    gatherer.unsettled_nits += counts.unsettled ? sign : 0;
    if (counts.listing) {
        gathered_version_each_stream(table.standing, [&](int32_t onid, int32_t tsid) {
            gathered_stream& stream = gatherer.streams[{onid, tsid}];
            stream.listings += sign;
            if (stream.settled_sdts == 0) {
                gatherer.unserved_listings += sign;
            }
        });
    }
    if (counts.settled_sdt) {
        gathered_stream& stream =
            gatherer.streams[{table.key.original_network_id, table.key.table_id_extension}];
        const bool served_before = stream.settled_sdts > 0;
        stream.settled_sdts += sign;
        if (served_before != (stream.settled_sdts > 0)) {
            gatherer.unserved_listings += served_before ? stream.listings : -stream.listings;
        }
    }
}

// Brings what the sub-table adds to the verdict up to date after a change to it. A NIT whose
// streams the verdict takes in is walked twice (in, and out again when it changes or the
// recording ends): the walks are taken from the allowance, else the NIT waits, deferred and
// counted as not settled, until enough sections have come.
void recount(catalog_gatherer& gatherer, gathered_sub_table& table) {
    gathered_counts counts = counts_of(gatherer, table);
    if (counts == table.counted) {
        return;
    }
    if (counts.listing && !table.counted.listing) {
        const int64_t cost = 2 * static_cast<int64_t>(table.standing.bytes);
        if (cost > gatherer.walk_allowance) {
            gatherer.deferred_nits.emplace(cost, table.key);
            counts.listing = false;
            counts.unsettled = true;
            if (counts == table.counted) {
                return;
            }
        } else {
            gatherer.walk_allowance -= cost;
        }
    }
    add_counts(gatherer, table, table.counted, -1);
    add_counts(gatherer, table, counts, 1);
    table.counted = counts;
}

// Empties the version for the version and section count of the section in buffer.
void restart_version(gathered_version& version, const section_buffer& buffer) {
    version.version_number = buffer.version_number;
    version.last_section_number = buffer.last_section_number;
    version.sections.clear();
    version.bytes = 0;
}

// True when the section in buffer belongs to the version.
bool of_version(const gathered_version& version, const section_buffer& buffer) {
    return version.version_number == buffer.version_number &&
           version.last_section_number == buffer.last_section_number;
}

// The version of the sub-table that the section in buffer goes into, started for it when new.
gathered_version& version_for(gathered_sub_table& table, const section_buffer& buffer,
                              catalog_statistics& statistics) {
    if (table.standing.version_number < 0) {
        restart_version(table.standing, buffer);
        return table.standing;
    }
    if (of_version(table.standing, buffer)) {
        return table.standing;
    }
    // A new version, or a new section count within one version (damage that the CRC_32 did not
    // catch, treated alike), replaces an incomplete standing version at once and a complete one
    // only once it is complete itself.
    gathered_version& version = gathered_sub_table_complete(table) ? table.pending : table.standing;
    if (!of_version(version, buffer)) {
        ++statistics.version_changes;
        restart_version(version, buffer);
    }
    return version;
}

// True when a section of the very bytes of the one in buffer was taken before, so that it
// passed its CRC_32 then.
bool taken_before(const catalog_gatherer& gatherer, const section_buffer& buffer, bool nit_pid,
                  std::span<const uint8_t> section) {
    const std::optional<sub_table_key> key = walked_key(nit_pid, buffer, section);
    const gathered_sub_table* table = key ? catalog_gatherer_find(gatherer, *key) : nullptr;
    if (table == nullptr) {
        return false;
    }
    for (const gathered_version* version : {&table->standing, &table->pending}) {
        if (!of_version(*version, buffer)) {
            continue;
        }
        const auto at = std::lower_bound(version->sections.begin(), version->sections.end(),
                                         buffer.section_number,
                                         [](const gathered_section& taken, int32_t number) {
                                             return taken.section_number < number;
                                         });
        if (at != version->sections.end() && at->section_number == buffer.section_number &&
            std::equal(section.begin(), section.end(), at->bytes.begin(), at->bytes.end())) {
            return true;
        }
    }
    return false;
}

// Takes the section into the version; false when it was taken already.
bool take_into(gathered_version& version, int32_t section_number,
               std::span<const uint8_t> section) {
    const auto at =
        std::lower_bound(version.sections.begin(), version.sections.end(), section_number,
                         [](const gathered_section& taken, int32_t number) {
                             return taken.section_number < number;
                         });
    if (at != version.sections.end() && at->section_number == section_number) {
        return false;
    }
    version.sections.insert(
        at, gathered_section{section_number, std::vector<uint8_t>(section.begin(), section.end())});
    version.bytes += section.size();
    return true;
}

// Takes the completed section in buffer into its sub-table, counting what became of it.
void take_section(catalog_gatherer& gatherer, const section_buffer& buffer, bool nit_pid) {
    catalog_statistics& statistics = gatherer.recordings.back().statistics;
    if (!gathered_table(gatherer.options, nit_pid, buffer.table_id) ||
        buffer.section_syntax_indicator != 1) {
        ++statistics.sections_other;
        return;
    }
    // A section longer than the assembler holds cannot be checked, and one that a new section cut
    // short fails its CRC_32 over the stale bytes behind it.
    const std::span<const uint8_t> section = section_buffer_section(buffer);
    // A repeat of a section taken before is not checked again: on a recording that repeats its
    // tables every few hundred milliseconds the CRC_32, a table look-up per byte, is most of the
    // catalogue's time, and a comparison with the bytes kept settles it.
    if (buffer.section_length + 3 > max_section_size ||
        (!taken_before(gatherer, buffer, nit_pid, section) && !section_crc32_ok(section))) {
        ++statistics.crc_failures;
        return;
    }
    if (buffer.current_next_indicator != 1) {
        ++statistics.sections_not_current;
        return;
    }
    const std::optional<sub_table_key> walked = buffer.section_number > buffer.last_section_number
                                                    ? std::nullopt
                                                    : walked_key(nit_pid, buffer, section);
    if (!walked) {
        ++statistics.sections_other;
        return;
    }
    const sub_table_key key = *walked;
    const auto [found, added] = gatherer.sub_tables.try_emplace(key);
    gathered_sub_table& table = found->second;
    table.key = key;
    gatherer.walk_allowance += static_cast<int64_t>(section.size());
    gathered_version& version = version_for(table, buffer, statistics);
    if (take_into(version, buffer.section_number, section)) {
        ++statistics.sections_taken;
    } else {
        ++statistics.sections_repeated;
    }
    if (&version == &table.pending && gathered_version_complete(table.pending)) {
        // What the old version counted is taken back while it still stands.
        add_counts(gatherer, table, table.counted, -1);
        table.counted = {};
        table.standing = std::move(table.pending);
        table.pending = {};
    }
    if (table.recording != current_recording(gatherer)) {
        table.recording = current_recording(gatherer);
        if (nit_pid) {
            gatherer.recording_nits.push_back(key);
        }
    }
    recount(gatherer, table);
    // A network's first NIT actual sets its NIT other aside.
    if (added && key.table_id == network_information_table_id) {
        const auto other = gatherer.sub_tables.find(
            sub_table_key_of_nit(network_information_other_table_id, key.table_id_extension));
        if (other != gatherer.sub_tables.end()) {
            recount(gatherer, other->second);
        }
    }
}

// Takes every section the packet completes on pid.
void push_pid(catalog_gatherer& gatherer, section_buffer& buffer, int32_t pid,
              const ts_packet& packet, const ts_packet_checks& checks) {
    section_buffer_take_sections(pid, buffer, packet, checks, [&] {
        take_section(gatherer, buffer, pid == network_information_pid);
        return true;
    });
}

// True when the NIT sub-table is chosen and met within scope, or settled.
bool met_or_settled(const catalog_gatherer& gatherer, const gathered_sub_table* table,
                    catalog_scope scope) {
    return table != nullptr && catalog_gatherer_nit_chosen(gatherer, *table) &&
           (scope == catalog_scope::gathered || table->recording == current_recording(gatherer) ||
            gathered_sub_table_settled(*table));
}

} // namespace

void catalog_gatherer_init(catalog_gatherer& gatherer, const catalog_options& options) {
    gatherer.options = options;
    section_buffer_init(gatherer.nit_buffer);
    section_buffer_init(gatherer.sdt_buffer);
    gatherer.sub_tables.clear();
    gatherer.streams.clear();
    gatherer.nit_actuals = 0;
    gatherer.unsettled_nits = 0;
    gatherer.unserved_listings = 0;
    gatherer.recording_nits.clear();
    gatherer.walk_allowance = walk_allowance_at_start;
    gatherer.deferred_nits.clear();
    gatherer.recordings.clear();
    gatherer.recording_open = false;
}

void catalog_gatherer_begin_recording(catalog_gatherer& gatherer, const std::string& name) {
    section_buffer_init(gatherer.nit_buffer);
    section_buffer_init(gatherer.sdt_buffer);
    // The verdict starts afresh: what the last recording's NITs counted is taken back.
    for (const sub_table_key& key : gatherer.recording_nits) {
        gathered_sub_table& nit = gatherer.sub_tables.at(key);
        add_counts(gatherer, nit, nit.counted, -1);
        nit.counted = {};
    }
    gatherer.recording_nits.clear();
    gatherer.deferred_nits.clear();
    catalog_recording recording;
    recording.name = name;
    gatherer.recordings.push_back(std::move(recording));
    gatherer.recording_open = true;
}

bool catalog_gatherer_push(catalog_gatherer& gatherer, const ts_packet& packet,
                           const ts_packet_checks& checks) {
    if (!gatherer.recording_open) {
        catalog_gatherer_begin_recording(gatherer, {});
    }
    // Both records are offered every packet: either may wait to be made idle by any packet.
    push_pid(gatherer, gatherer.nit_buffer, network_information_pid, packet, checks);
    push_pid(gatherer, gatherer.sdt_buffer, service_description_pid, packet, checks);
    while (!gatherer.deferred_nits.empty() &&
           gatherer.deferred_nits.begin()->first <= gatherer.walk_allowance) {
        const sub_table_key key = gatherer.deferred_nits.begin()->second;
        gatherer.deferred_nits.erase(gatherer.deferred_nits.begin());
        recount(gatherer, gatherer.sub_tables.at(key));
    }
    catalog_recording& recording = gatherer.recordings.back();
    recording.complete = catalog_gatherer_complete(gatherer, catalog_scope::recording);
    return recording.complete;
}

void catalog_gatherer_end_recording(catalog_gatherer& gatherer, int32_t packet_size,
                                    uint64_t packets, uint64_t bytes) {
    if (!gatherer.recording_open) {
        return;
    }
    catalog_recording& recording = gatherer.recordings.back();
    recording.packet_size = packet_size;
    recording.packets = packets;
    recording.bytes = bytes;
    gatherer.recording_open = false;
}

const gathered_sub_table* catalog_gatherer_find(const catalog_gatherer& gatherer,
                                                const sub_table_key& key) {
    const auto found = gatherer.sub_tables.find(key);
    return found == gatherer.sub_tables.end() ? nullptr : &found->second;
}

const gathered_sub_table* catalog_gatherer_find_sdt(const catalog_gatherer& gatherer,
                                                    int32_t original_network_id,
                                                    int32_t transport_stream_id) {
    const gathered_sub_table* actual = catalog_gatherer_find(
        gatherer, sub_table_key_of_sdt(service_description_table_id, original_network_id,
                                       transport_stream_id));
    const gathered_sub_table* other = catalog_gatherer_find(
        gatherer, sub_table_key_of_sdt(service_description_other_table_id, original_network_id,
                                       transport_stream_id));
    // Ranked: complete actual, complete other, actual, other.
    if (actual == nullptr || (other != nullptr && gathered_sub_table_complete(*other) &&
                              !gathered_sub_table_complete(*actual))) {
        return other;
    }
    return actual;
}

bool catalog_gatherer_nit_chosen(const catalog_gatherer& gatherer,
                                 const gathered_sub_table& table) {
    if (table.key.table_id == network_information_table_id) {
        return true;
    }
    return table.key.table_id == network_information_other_table_id && gatherer.options.nit_other &&
           catalog_gatherer_find(gatherer, sub_table_key_of_nit(network_information_table_id,
                                                                table.key.table_id_extension)) ==
               nullptr;
}

bool catalog_gatherer_nit_other_owed(const catalog_gatherer& gatherer, catalog_scope scope) {
    if (!gatherer.options.nit_other) {
        return false;
    }
    for (const int32_t network_id : cs_110_network_ids) {
        const gathered_sub_table* actual = catalog_gatherer_find(
            gatherer, sub_table_key_of_nit(network_information_table_id, network_id));
        if (actual == nullptr || (scope == catalog_scope::recording &&
                                  actual->recording != current_recording(gatherer))) {
            continue;
        }
        const int32_t announced = announced_network_id(network_id);
        const bool known =
            met_or_settled(
                gatherer,
                catalog_gatherer_find(
                    gatherer, sub_table_key_of_nit(network_information_table_id, announced)),
                scope) ||
            met_or_settled(
                gatherer,
                catalog_gatherer_find(
                    gatherer, sub_table_key_of_nit(network_information_other_table_id, announced)),
                scope);
        if (!known) {
            return true;
        }
    }
    return false;
}

bool catalog_gatherer_complete(const catalog_gatherer& gatherer, catalog_scope scope) {
    if (scope == catalog_scope::recording) {
        return gatherer.nit_actuals > 0 && gatherer.unsettled_nits == 0 &&
               gatherer.unserved_listings == 0 &&
               !catalog_gatherer_nit_other_owed(gatherer, catalog_scope::recording);
    }
    bool nit_actual = false;
    for (const auto& [key, table] : gatherer.sub_tables) {
        if (key.table_id > network_information_other_table_id) {
            break; // the SDTs, behind every NIT
        }
        if (!catalog_gatherer_nit_chosen(gatherer, table)) {
            continue;
        }
        nit_actual = nit_actual || key.table_id == network_information_table_id;
        if (!gathered_sub_table_complete(table)) {
            return false;
        }
        bool every_sdt = true;
        gathered_version_each_stream(table.standing, [&](int32_t onid, int32_t tsid) {
            const gathered_sub_table* sdt = catalog_gatherer_find_sdt(gatherer, onid, tsid);
            every_sdt = every_sdt && sdt != nullptr && gathered_sub_table_complete(*sdt);
        });
        if (!every_sdt) {
            return false;
        }
    }
    return nit_actual && !catalog_gatherer_nit_other_owed(gatherer, catalog_scope::gathered);
}

bool catalog_gatherer_recording_took_section(const catalog_gatherer& gatherer) {
    // A section counts as taken or repeated only once it passed every check into its sub-table.
    if (gatherer.recordings.empty()) {
        return false;
    }
    const catalog_statistics& statistics = gatherer.recordings.back().statistics;
    return statistics.sections_taken + statistics.sections_repeated > 0;
}
