#include "satsi/scan_loop.h"

#include <array>

namespace {

// True when the packet can change the record of a stage that reads pid: a packet of its PID,
// or any packet while the record awaits the next one.
bool record_takes(const section_buffer& record, int32_t pid, const ts_packet& packet) {
    return packet.PID == pid || section_buffer_wants_any_packet(record);
}

} // namespace

void scan_loop_run(ts_reader& reader, FILE* file, network_stage& network, service_stage& service) {
    // No stage reads the checks of a packet of another PID.
    constexpr std::array<int32_t, 2> stage_pids{network_information_pid, service_description_pid};
    ts_reader_check_only(reader, stage_pids);
    // Nearly every packet of a recording is of a PID that no stage reads, and then no record
    // waits: the reader passes over those packets itself. A record's state changes only when
    // its stage is offered a packet, so whether one waits is asked again only after that.
    bool record_waits = false;
    while ((record_waits ? ts_reader_next(reader, file) : ts_reader_next_checked(reader, file)) >=
           ts_packet_size) {
        const ts_packet& packet = reader.current_packet;
        const ts_packet_checks checks = ts_reader_checks(reader);
        // A stage that is not offered the packet keeps its state and so its last answer,
        // scan_continue: the network stage fills the table with pending entries only, so that
        // the service stage's answer, all done, does not turn with a NIT packet. Once one stage
        // ends the scan, the other does not see the packet.
        if (record_takes(network.nit_section, network_information_pid, packet) &&
            network_stage_process_packet(network, packet, checks) == scan_result::scan_end) {
            return;
        }
        if (record_takes(service.sdt_section, service_description_pid, packet) &&
            service_stage_process_packet(service, packet, checks) == scan_result::scan_end) {
            return;
        }
        record_waits = section_buffer_wants_any_packet(network.nit_section) ||
                       section_buffer_wants_any_packet(service.sdt_section);
    }
}
