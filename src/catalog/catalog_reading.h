// The one loop that feeds a gatherer: the packets of one recording offered to it in turn until
// the tables waited for are complete, from a packet source or from packets kept by an earlier
// reading.
#pragma once

#include <string>

#include "catalog/catalog_gatherer.h"
#include "ts/packet_source.h"
#include "ts/ts_packet.h"
#include "ts/ts_packet_checks.h"

// How a reading of one recording ended.
enum class catalog_reading_end {
    complete, // the tables waited for were complete
    input,    // the packets ran out: the source's end_reason says why
    stopped,  // the caller's look at a packet stopped it
};

// What the caller's look at a delivered packet decides.
enum class catalog_look {
    offer, // the gatherer is offered the packet
    pass,  // the packet is passed over
    stop,  // the reading ends before the packet
};

// Which packets of the source the caller looks at.
enum class catalog_reading_packets {
    // Only those of the source's checked PIDs, the tables' own: the others are passed over by
    // their PID, which costs the least.
    checked_pids,
    // Every packet, for a caller that counts or reports on the whole stream.
    every_packet,
};

// Offers each packet that next(packet, checks) delivers (pointing both at it) to the gatherer
// until one makes the tables within goal complete (true) or next returns false (false).
template <typename Next>
bool catalog_gatherer_feed(catalog_gatherer& gatherer, catalog_scope goal, Next&& next) {
    const ts_packet* packet = nullptr;
    const ts_packet_checks* checks = nullptr;
    while (next(packet, checks)) {
        // The push tells the recording's verdict; everything gathered is asked only when wanted,
        // since that verdict walks the sub-tables.
        if (catalog_gatherer_push(gatherer, *packet, *checks) ||
            (goal == catalog_scope::gathered &&
             catalog_gatherer_complete(gatherer, catalog_scope::gathered))) {
            return true;
        }
    }
    return false;
}

// Reads source into the gatherer as one recording under name: begun, fed through
// catalog_gatherer_feed with look(source) deciding about each packet of those `packets` names,
// and ended with the packet size, packets and bytes the source read.
template <typename Look>
catalog_reading_end catalog_gatherer_read(catalog_gatherer& gatherer, packet_source& source,
                                          const std::string& name, catalog_scope goal,
                                          catalog_reading_packets packets, Look&& look) {
    catalog_gatherer_begin_recording(gatherer, name);
    bool stopped = false;
    const bool complete = catalog_gatherer_feed(
        gatherer, goal, [&](const ts_packet*& packet, const ts_packet_checks*& checks) {
            for (;;) {
                const bool got = packets == catalog_reading_packets::checked_pids
                                     ? packet_source_next_checked(source)
                                     : packet_source_next(source);
                if (!got) {
                    return false;
                }
                const catalog_look verdict = look(static_cast<const packet_source&>(source));
                if (verdict == catalog_look::stop) {
                    stopped = true;
                    return false;
                }
                if (verdict == catalog_look::offer) {
                    packet = &source.packet;
                    checks = &source.checks;
                    return true;
                }
            }
        });
    // A source that found no packet size has 0 for it; the catalogue has -1 for unknown.
    catalog_gatherer_end_recording(gatherer, source.packet_size > 0 ? source.packet_size : -1,
                                   source.packets_delivered, source.bytes_read);
    return complete  ? catalog_reading_end::complete
           : stopped ? catalog_reading_end::stopped
                     : catalog_reading_end::input;
}

// The look of a caller that offers every packet it is shown.
inline catalog_look catalog_look_offer(const packet_source&) {
    return catalog_look::offer;
}
