#include "catalog/catalog_gatherer.h"

#include <utility>

#include "psi/section_crc32.h"
#include "si/nit_section.h"
#include "si/sdt_section.h"
#include "si/si_section.h"

namespace {

// The largest section the assembler holds whole.
constexpr int32_t max_section_size = section_buffer_capacity;

// True for the table_ids gathered from the PID: the NIT actual, and the NIT other when asked for,
// on 0x0010; the SDT actual and other on 0x0011.
bool gathered_table(const catalog_options& options, bool nit_pid, int32_t table_id) {
    if (nit_pid) {
        return table_id == network_information_table_id ||
               (options.nit_other && table_id == network_information_other_table_id);
    }
    return sdt_table_id(table_id);
}

// True when a CRC-checked section of the table has its fixed fields and begins a walk.
bool walkable(bool nit_pid, std::span<const uint8_t> section, int32_t section_length) {
    if (nit_pid) {
        nit_walk walk{};
        return section_length >= nit_min_section_length &&
               nit_walk_start(walk, gathered_section_view(section));
    }
    sdt_walk walk{};
    return section_length >= sdt_min_section_length &&
           sdt_walk_start(walk, gathered_section_view(section));
}

// The sub-table with these ids, or nullptr.
gathered_sub_table* find_sub_table(catalog_gatherer& gatherer, int32_t table_id,
                                   int32_t table_id_extension, int32_t original_network_id) {
    for (gathered_sub_table& table : gatherer.sub_tables) {
        if (table.table_id == table_id && table.table_id_extension == table_id_extension &&
            table.original_network_id == original_network_id) {
            return &table;
        }
    }
    return nullptr;
}

// Empties the sub-table for the version and section count of the section in buffer.
void restart_sub_table(gathered_sub_table& table, const section_buffer& buffer) {
    table.version_number = buffer.version_number;
    table.last_section_number = buffer.last_section_number;
    table.sections.assign(static_cast<size_t>(buffer.last_section_number) + 1, {});
    table.sections_taken = 0;
}

// Takes the completed section in buffer into its sub-table, counting what became of it; true
// when the gathered tables changed in a way that can change the verdict.
bool take_section(catalog_gatherer& gatherer, const section_buffer& buffer, bool nit_pid) {
    catalog_statistics& statistics = gatherer.recordings.back().statistics;
    if (!gathered_table(gatherer.options, nit_pid, buffer.table_id) ||
        buffer.section_syntax_indicator != 1) {
        ++statistics.sections_other;
        return false;
    }
    // A section longer than the assembler holds cannot be checked, and one that a new section cut
    // short fails its CRC_32 over the stale bytes behind it.
    const std::span<const uint8_t> section = section_buffer_section(buffer);
    if (buffer.section_length + 3 > max_section_size || !section_crc32_ok(section)) {
        ++statistics.crc_failures;
        return false;
    }
    if (buffer.current_next_indicator != 1) {
        ++statistics.sections_not_current;
        return false;
    }
    if (buffer.section_number > buffer.last_section_number ||
        !walkable(nit_pid, section, buffer.section_length)) {
        ++statistics.sections_other;
        return false;
    }
    const int32_t original_network_id =
        nit_pid ? -1
                : static_cast<int32_t>(byte_view_u16(byte_view{section}, si_section_body_offset));
    gathered_sub_table* table =
        find_sub_table(gatherer, buffer.table_id, buffer.table_id_extension, original_network_id);
    bool changed = false;
    if (table == nullptr) {
        gatherer.sub_tables.push_back(gathered_sub_table{
            .table_id = buffer.table_id,
            .table_id_extension = buffer.table_id_extension,
            .original_network_id = original_network_id,
            .version_number = -1,
            .last_section_number = -1,
            .sections = {},
            .sections_taken = 0,
            .in_recording = false,
        });
        table = &gatherer.sub_tables.back();
        restart_sub_table(*table, buffer);
    } else if (table->version_number != buffer.version_number ||
               table->last_section_number != buffer.last_section_number) {
        // A new version replaces the old one whole; a new section count within one version is
        // damage that the CRC_32 did not catch, and is treated alike.
        ++statistics.version_changes;
        restart_sub_table(*table, buffer);
        changed = true;
    }
    if (!table->in_recording) {
        table->in_recording = true;
        changed = true;
    }
    std::vector<uint8_t>& taken = table->sections[static_cast<size_t>(buffer.section_number)];
    if (!taken.empty()) {
        ++statistics.sections_repeated;
        return changed;
    }
    taken.assign(section.begin(), section.end());
    ++table->sections_taken;
    ++statistics.sections_taken;
    return true;
}

// Takes every section the packet completes on pid; true when the verdict was asked again.
bool push_pid(catalog_gatherer& gatherer, section_buffer& buffer, int32_t pid,
              const ts_packet& packet, const ts_packet_checks& checks) {
    bool changed = false;
    section_buffer_take_sections(pid, buffer, packet, checks, [&] {
        changed = take_section(gatherer, buffer, pid == network_information_pid) || changed;
        return true;
    });
    return changed;
}

// Calls visit with each transport stream (original_network_id, transport_stream_id) that the
// sections of the NIT sub-table list; stops and returns false as soon as visit does.
template <typename Visit> bool each_listed_stream(const gathered_sub_table& nit, Visit visit) {
    for (const std::vector<uint8_t>& section : nit.sections) {
        nit_walk walk{};
        if (section.empty() || !nit_walk_start(walk, gathered_section_view(section))) {
            continue;
        }
        nit_transport_stream stream{};
        while (nit_walk_next(walk, stream)) {
            if (!visit(stream.original_network_id, stream.transport_stream_id)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

void catalog_gatherer_init(catalog_gatherer& gatherer, const catalog_options& options) {
    gatherer.options = options;
    section_buffer_init(gatherer.nit_buffer);
    section_buffer_init(gatherer.sdt_buffer);
    gatherer.sub_tables.clear();
    gatherer.recordings.clear();
    gatherer.recording_open = false;
}

void catalog_gatherer_begin_recording(catalog_gatherer& gatherer, const std::string& name) {
    section_buffer_init(gatherer.nit_buffer);
    section_buffer_init(gatherer.sdt_buffer);
    for (gathered_sub_table& table : gatherer.sub_tables) {
        table.in_recording = false;
    }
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
    const bool nit_changed =
        push_pid(gatherer, gatherer.nit_buffer, network_information_pid, packet, checks);
    const bool sdt_changed =
        push_pid(gatherer, gatherer.sdt_buffer, service_description_pid, packet, checks);
    catalog_recording& recording = gatherer.recordings.back();
    if (nit_changed || sdt_changed) {
        recording.complete = catalog_gatherer_complete(gatherer, true);
    }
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

const gathered_sub_table* catalog_gatherer_find_sdt(const catalog_gatherer& gatherer,
                                                    int32_t original_network_id,
                                                    int32_t transport_stream_id) {
    const gathered_sub_table* found = nullptr;
    // Ranked: complete actual, complete other, actual, other.
    const auto rank = [](const gathered_sub_table& table) {
        return (gathered_sub_table_complete(table) ? 2 : 0) +
               (table.table_id == service_description_table_id ? 1 : 0);
    };
    for (const gathered_sub_table& table : gatherer.sub_tables) {
        if (!sdt_table_id(table.table_id) || table.table_id_extension != transport_stream_id ||
            table.original_network_id != original_network_id) {
            continue;
        }
        if (found == nullptr || rank(table) > rank(*found)) {
            found = &table;
        }
    }
    return found;
}

bool catalog_gatherer_nit_chosen(const catalog_gatherer& gatherer,
                                 const gathered_sub_table& table) {
    if (table.table_id == network_information_table_id) {
        return true;
    }
    if (table.table_id != network_information_other_table_id || !gatherer.options.nit_other) {
        return false;
    }
    for (const gathered_sub_table& other : gatherer.sub_tables) {
        if (other.table_id == network_information_table_id &&
            other.table_id_extension == table.table_id_extension) {
            return false;
        }
    }
    return true;
}

bool catalog_gatherer_complete(const catalog_gatherer& gatherer, bool this_recording) {
    bool nit_actual = false;
    bool nit_other = false;
    for (const gathered_sub_table& table : gatherer.sub_tables) {
        if (!catalog_gatherer_nit_chosen(gatherer, table) ||
            (this_recording && !table.in_recording)) {
            continue;
        }
        (table.table_id == network_information_table_id ? nit_actual : nit_other) = true;
        if (!gathered_sub_table_complete(table)) {
            return false;
        }
        const bool every_sdt = each_listed_stream(table, [&](int32_t onid, int32_t tsid) {
            const gathered_sub_table* sdt = catalog_gatherer_find_sdt(gatherer, onid, tsid);
            return sdt != nullptr && gathered_sub_table_complete(*sdt);
        });
        if (!every_sdt) {
            return false;
        }
    }
    return nit_actual && (nit_other || !gatherer.options.nit_other);
}
