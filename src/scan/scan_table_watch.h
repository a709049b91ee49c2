// What a channel's reading has shown of the tables still to come: the stream of its SDT actual,
// and whether any SDT other section came, so that a channel that carries none is not read to
// its timeout in wait for them.
#pragma once

#include <chrono>
#include <cstdint>

#include "catalog/catalog_gatherer.h"
#include "psi/section_buffer.h"
#include "ts/ts_packet.h"
#include "ts/ts_packet_checks.h"

// The longest repetition interval of the SDT other (and of the NIT): a channel that sent none
// in this time from its first byte carries none.
inline constexpr std::chrono::milliseconds sdt_other_interval{10000};

struct scan_table_watch {
    section_buffer sdt_buffer; // PID 0x0011, apart from the gatherer's
    int32_t own_original_network_id = -1;
    int32_t own_transport_stream_id = -1;
    bool sdt_other = false; // an SDT other section came
};

// Sets the watch up for a new reading.
void scan_table_watch_init(scan_table_watch& watch);

// Takes the SDT sections that the packet completes.
void scan_table_watch_push(scan_table_watch& watch, const ts_packet& packet,
                           const ts_packet_checks& checks);

// True when gatherer holds the NIT actual of the reading's own network and the SDT actual of its
// own stream complete while no SDT other section came: all the channel can still send is known.
bool scan_table_watch_own_tables_only(const scan_table_watch& watch,
                                      const catalog_gatherer& gatherer);
