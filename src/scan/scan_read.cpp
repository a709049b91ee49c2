#include "scan/scan_read.h"

#include <csignal>

#include "scan/scan_table_watch.h"
#include "scan/tuner_process.h"
#include "ts/broadcast_constants.h"
#include "ts/packet_source.h"

namespace {

// The packet source's set-up for a tuner's stream: every PID but the null packets checked, so
// that the continuity errors of the whole stream tell a good reception from a poor one.
packet_source_options tuner_source_options() {
    packet_source_options options;
    options.checked_pids.reserve(ts_null_pid);
    for (int32_t pid = 0; pid < ts_null_pid; ++pid) {
        options.checked_pids.push_back(pid);
    }
    return options;
}

} // namespace

void scan_job_read(scan_job& job, scan_reading& reading, std::chrono::milliseconds grace,
                   std::chrono::milliseconds time_limit) {
    tuner_process process;
    if (!tuner_process_start(process, job.command)) {
        job.spawn_error = process.spawn_error;
        reading.finished.store(true);
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(reading.mutex);
        reading.pid = process.pid;
        if (reading.cut != scan_cut::none) {
            kill(-process.pid, SIGTERM);
        }
    }
    static const packet_source_options checked = tuner_source_options();
    // The scheduler ends the command long before this bound; the bound ends the reading even
    // when a process that left the command's group still holds the pipe open.
    packet_source_options options = checked;
    options.time_limit = time_limit;
    packet_source source;
    catalog_gatherer& gatherer = *job.gatherer;
    catalog_gatherer_begin_recording(gatherer, job.channel_id);
    scan_table_watch watch;
    scan_table_watch_init(watch);
    if (packet_source_attach(source, process.output_fd, job.channel_id, options)) {
        while (!reading.stop.load(std::memory_order_relaxed) && packet_source_next(source) > 0) {
            // What the end of the input gives after a cut is not the channel's any more.
            if (reading.stop.load(std::memory_order_relaxed)) {
                break;
            }
            ++job.packets;
            reading.bytes.store(source.bytes_read, std::memory_order_relaxed);
            const ts_packet& packet = source.packet;
            job.transport_errors +=
                packet.transport_error_indicator + source.checks.continuity_error;
            if (packet.PID != network_information_pid && packet.PID != service_description_pid) {
                continue;
            }
            if (job.table_packets.size() >= scan_job_table_packet_limit) {
                // No broadcast needs so many: the channel is given up as at its timeout (the
                // stream did not stop), and the memory it holds stays bounded.
                const std::lock_guard<std::mutex> lock(reading.mutex);
                if (reading.cut == scan_cut::none) {
                    reading.cut = scan_cut::timeout;
                }
                break;
            }
            scan_stored_packet stored;
            const auto bytes = ts_packet_bytes(packet);
            std::copy(bytes.begin(), bytes.end(), stored.bytes.begin());
            stored.checks = source.checks;
            job.table_packets.push_back(stored);
            // A satellite channel also completes what its network's earlier channels left open.
            const bool recording_complete = catalog_gatherer_push(gatherer, packet, source.checks);
            if (recording_complete || catalog_gatherer_complete(gatherer, false)) {
                job.complete = true;
                break;
            }
            scan_table_watch_push(watch, packet, source.checks);
            reading.own_tables_only.store(scan_table_watch_own_tables_only(watch, gatherer));
        }
    }
    reading.bytes.store(source.bytes_read);
    job.bytes = source.bytes_read;
    job.packet_size = source.packet_size;
    catalog_gatherer_end_recording(gatherer, source.packet_size, source.packets_delivered,
                                   source.bytes_read);
    {
        // From here on the scheduler leaves the command alone: this thread ends and reaps it.
        const std::lock_guard<std::mutex> lock(reading.mutex);
        reading.pid = -1;
    }
    const bool ended = source.end_reason == packet_source_end::end_of_input;
    job.exit_status = tuner_process_end(process, grace, ended);
    reading.finished.store(true);
}

void scan_reading_cut(scan_reading& reading, scan_cut cut) {
    const std::lock_guard<std::mutex> lock(reading.mutex);
    if (reading.cut != scan_cut::none) {
        return;
    }
    reading.cut = cut;
    reading.stop.store(true);
    if (reading.pid > 0) {
        kill(-reading.pid, SIGTERM);
    }
}

void scan_reading_kill(scan_reading& reading) {
    const std::lock_guard<std::mutex> lock(reading.mutex);
    if (reading.pid > 0) {
        kill(-reading.pid, SIGKILL);
    }
}

bool scan_reading_end_left_behind(scan_reading& reading) {
    const std::lock_guard<std::mutex> lock(reading.mutex);
    tuner_process command;
    command.pid = reading.pid;
    if (!tuner_process_exited(command)) {
        return false;
    }
    // The group's id is still the command's: the thread reaps it only after setting pid to -1.
    kill(-reading.pid, SIGTERM);
    return true;
}
