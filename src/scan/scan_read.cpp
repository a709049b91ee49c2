#include "scan/scan_read.h"

#include <csignal>
#include <unistd.h>

#include "catalog/catalog_reading.h"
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
    const bool started = tuner_process_start(process, job.command, reading.error_write_fd);
    if (reading.error_write_fd >= 0) {
        close(reading.error_write_fd);
        reading.error_write_fd = -1;
    }
    if (!started) {
        job.spawn_error = process.spawn_error;
        reading.finished.store(true);
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(reading.mutex);
        reading.pid = process.pid;
        reading.output_fd = process.output_fd;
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
    // A source that could not be attached delivers nothing: the channel is read as an empty
    // recording.
    packet_source_attach(source, process.output_fd, job.channel_id, options);
    scan_table_watch watch;
    scan_table_watch_init(watch);
    bool table_offered = false; // the packet before this one went to the gatherer
    // A satellite channel also completes what its network's earlier channels left open.
    const catalog_reading_end end = catalog_gatherer_read(
        *job.gatherer, source, job.channel_id, catalog_scope::gathered,
        catalog_reading_packets::every_packet, [&](const packet_source& at) {
            // What the end of the input gives after a cut is not the channel's any more.
            if (reading.stop.load(std::memory_order_relaxed)) {
                return catalog_look::stop;
            }
            // The gatherer takes a packet after this look: what it made of the last one offered
            // is asked here.
            if (table_offered) {
                reading.own_tables_only.store(
                    scan_table_watch_own_tables_only(watch, *job.gatherer));
                table_offered = false;
            }
            ++job.packets;
            reading.bytes.store(at.bytes_read, std::memory_order_relaxed);
            const ts_packet& packet = at.packet;
            job.transport_errors += packet.transport_error_indicator + at.checks.continuity_error;
            if (packet.PID != network_information_pid && packet.PID != service_description_pid) {
                return catalog_look::pass;
            }
            if (job.table_packets.size() >= scan_job_table_packet_limit) {
                // No broadcast needs so many: the channel is given up as at its timeout (the
                // stream did not stop), and the memory it holds stays bounded.
                const std::lock_guard<std::mutex> lock(reading.mutex);
                if (reading.cut == scan_cut::none) {
                    reading.cut = scan_cut::timeout;
                }
                return catalog_look::stop;
            }
            scan_stored_packet stored;
            const auto bytes = ts_packet_bytes(packet);
            std::copy(bytes.begin(), bytes.end(), stored.bytes.begin());
            stored.checks = at.checks;
            job.table_packets.push_back(stored);
            scan_table_watch_push(watch, packet, at.checks);
            table_offered = true;
            return catalog_look::offer;
        });
    job.complete = end == catalog_reading_end::complete;
    reading.bytes.store(source.bytes_read);
    job.bytes = source.bytes_read;
    job.packet_size = source.packet_size;
    {
        // From here on the scheduler leaves the command alone: this thread ends and reaps it.
        const std::lock_guard<std::mutex> lock(reading.mutex);
        reading.pid = -1;
        reading.output_fd = -1;
    }
    const bool ended = source.end_reason == packet_source_end::end_of_input;
    job.exit = tuner_process_end(process, grace, ended);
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
    // The thread closes the socket only after clearing output_fd under the mutex: the number is
    // still the socket's here.
    if (reading.output_fd >= 0) {
        tuner_process_shut_output(reading.output_fd);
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
