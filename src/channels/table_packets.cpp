/*
 * Condenses the state of a finished packet source into a few facts and, when they show something
 * lacking, writes one message about it.
 */
#include "channels/table_packets.h"

#include "channels/channels_messages.h"
#include "cli/quoted_name.h"
#include "ts/broadcast_constants.h"

table_packets table_packets_of(const packet_source& source) {
    // The values fill table_packets by position, so their order must follow its fields.
    return {source.packets_delivered, packet_source_pid_seen(source, network_information_pid),
            packet_source_pid_seen(source, service_description_pid),
            source.end_reason == packet_source_end::end_of_input};
}

bool table_packets_lacking(const table_packets& found) {
    return found.read_to_end && (found.packets == 0 || !found.nit || !found.sdt);
}

void table_packets_report(FILE* err, const std::string& path, const table_packets& found) {
    if (!table_packets_lacking(found)) {
        return;
    }
    if (found.packets == 0) {
        channels_message_put(err, message_no_packets, quoted_name(path).c_str());
        return;
    }
    // The last case needs no test: past both returns at least one PID is lacking, so with the NIT
    // seen it is the SDT.
    const char* lacking = !found.nit && !found.sdt ? message_no_nit_or_sdt_pid
                          : !found.nit             ? message_no_nit_pid
                                                   : message_no_sdt_pid;
    channels_message_put(err, message_no_table_packets, quoted_name(path).c_str(),
                         static_cast<unsigned long long>(found.packets),
                         found.packets == 1 ? "" : "s", lacking);
}
