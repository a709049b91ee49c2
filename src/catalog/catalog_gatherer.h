// The gathering of a catalogue from the packets of one or more recordings: every section of the
// NIT and SDT sub-tables, CRC-checked, kept by sub-table until the catalogue is built from them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "catalog/catalog_options.h"
#include "catalog/catalog_recording.h"
#include "catalog/gathered_stream.h"
#include "catalog/gathered_sub_table.h"
#include "catalog/sub_table_key.h"
#include "psi/section_buffer.h"
#include "ts/broadcast_constants.h"
#include "ts/ts_packet.h"
#include "ts/ts_packet_checks.h"

// What a verdict of completeness is about.
enum class catalog_scope {
    recording, // the tables that the recording being gathered met
    gathered,  // every table gathered from every recording, as the catalogue is built from them
};

struct catalog_gatherer {
    catalog_options options;
    section_buffer nit_buffer; // PID 0x0010
    section_buffer sdt_buffer; // PID 0x0011
    std::map<sub_table_key, gathered_sub_table> sub_tables;
    // By (original_network_id, transport_stream_id): what the verdict counts of each stream
    // that a settled NIT lists or that has a settled SDT.
    std::map<std::pair<int32_t, int32_t>, gathered_stream> streams;
    // The recording's verdict, kept up to date section by section: the chosen NIT actuals met
    // in it, those of its chosen NITs that are not settled, and the entries of its settled chosen
    // NITs whose stream has no settled SDT.
    int32_t nit_actuals;
    int32_t unsettled_nits;
    int64_t unserved_listings;
    std::vector<sub_table_key> recording_nits; // the NITs the recording met, to count off
    // The bytes that walks of NITs' streams for the verdict may still read: the sections taken
    // add their bytes, so that recordings that each meet a big settled NIT again with a packet
    // cost in proportion to their bytes, not to the NIT's streams times the recordings.
    int64_t walk_allowance;
    // The settled NITs whose walk waits for the allowance to reach its cost, by that cost: they
    // count as not settled in the recording until then.
    std::multimap<int64_t, sub_table_key> deferred_nits;
    // The recordings begun so far; the last one is being gathered while recording_open.
    std::vector<catalog_recording> recordings;
    bool recording_open;
};

// Sets the gatherer up, empty, with the options it gathers and converts names with.
void catalog_gatherer_init(catalog_gatherer& gatherer, const catalog_options& options);

// Begins the next recording: its packets are assembled afresh, while the sub-tables already
// gathered stay, so that its tables add to theirs.
void catalog_gatherer_begin_recording(catalog_gatherer& gatherer, const std::string& name);

// Takes the sections that the packet completes on PIDs 0x0010 and 0x0011; true when, with them,
// the tables of the recording being gathered are complete, so that the scan can stop here.
bool catalog_gatherer_push(catalog_gatherer& gatherer, const ts_packet& packet,
                           const ts_packet_checks& checks);

// Ends the recording being gathered, with what reading it took.
void catalog_gatherer_end_recording(catalog_gatherer& gatherer, int32_t packet_size,
                                    uint64_t packets, uint64_t bytes);

// The gathered sub-table with this key, or nullptr.
const gathered_sub_table* catalog_gatherer_find(const catalog_gatherer& gatherer,
                                                const sub_table_key& key);

// The SDT sub-table that describes the transport stream: a complete one before an incomplete
// one, the actual before the other; nullptr when no section of one was taken.
const gathered_sub_table* catalog_gatherer_find_sdt(const catalog_gatherer& gatherer,
                                                    int32_t original_network_id,
                                                    int32_t transport_stream_id);

// True when the NIT sub-table is one the catalogue is built from: a NIT actual, or, when asked
// for, a NIT other of a network without a NIT actual.
bool catalog_gatherer_nit_chosen(const catalog_gatherer& gatherer, const gathered_sub_table& table);

// True when a NIT other is asked for and a network that announces another one (the two 110
// degrees CS networks announce each other) has a NIT actual within scope, while no chosen NIT of
// the other network was met (in the recording, or settled before, for catalog_scope::recording).
bool catalog_gatherer_nit_other_owed(const catalog_gatherer& gatherer, catalog_scope scope);

// True when every chosen NIT sub-table within scope is complete, every transport stream they
// list has a complete SDT, there is a NIT actual, and no NIT other is owed. For the recording,
// of the NITs it met, each of them and of the SDTs is settled: a new version met is waited for.
bool catalog_gatherer_complete(const catalog_gatherer& gatherer, catalog_scope scope);

// True when the recording gathered last took a section, CRC_32 checked, into a sub-table.
bool catalog_gatherer_recording_took_section(const catalog_gatherer& gatherer);
