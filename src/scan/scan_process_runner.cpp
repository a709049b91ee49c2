#include "scan/scan_process_runner.h"

#include <algorithm>
#include <ctime>
#include <thread>

#include "scan/scan_read.h"

namespace {

// True when a section of the finished job's stream passed its CRC_32 into its gatherer: the
// recording it was read as (its gatherer's last) met a sub-table.
bool job_took_section(const scan_job& job) {
    const uint64_t recording = job.gatherer->recordings.size();
    return std::any_of(job.gatherer->sub_tables.begin(), job.gatherer->sub_tables.end(),
                       [&](const auto& entry) { return entry.second.recording == recording; });
}

} // namespace

void scan_process_runner::start(scan_job& job, std::chrono::milliseconds time_limit) {
    const auto tuner = static_cast<size_t>(job.tuner);
    if (readings.size() <= tuner) {
        readings.resize(tuner + 1);
    }
    readings[tuner] = std::make_unique<scan_reading>();
    scan_reading& reading = *readings[tuner];
    reading.thread =
        std::thread(scan_job_read, std::ref(job), std::ref(reading), grace, time_limit);
}

bool scan_process_runner::collect(scan_job& job) {
    std::unique_ptr<scan_reading>& reading = readings[static_cast<size_t>(job.tuner)];
    if (!reading->finished.load()) {
        return false;
    }
    reading->thread.join();
    job.cut = reading->cut;
    reading.reset();
    // Packets of which no table came add nothing to the listing: let go now, so that a scan of
    // many channels of such streams holds them for one channel at a time, not up to
    // scan_job_table_packet_limit for each.
    if (!job_took_section(job)) {
        std::vector<scan_stored_packet>().swap(job.table_packets);
    }
    return true;
}

uint64_t scan_process_runner::bytes(const scan_job& job) {
    return readings[static_cast<size_t>(job.tuner)]->bytes.load(std::memory_order_relaxed);
}

void scan_process_runner::cut(scan_job& job, scan_cut cut) {
    scan_reading_cut(*readings[static_cast<size_t>(job.tuner)], cut);
}

bool scan_process_runner::stopping(const scan_job& job) {
    return readings[static_cast<size_t>(job.tuner)]->stop.load();
}

bool scan_process_runner::own_tables_only(const scan_job& job) {
    return readings[static_cast<size_t>(job.tuner)]->own_tables_only.load();
}

void scan_process_runner::kill(scan_job& job) {
    scan_reading_kill(*readings[static_cast<size_t>(job.tuner)]);
}

bool scan_process_runner::end_left_behind(scan_job& job) {
    return scan_reading_end_left_behind(*readings[static_cast<size_t>(job.tuner)]);
}

scan_time scan_steady_clock::now() {
    return std::chrono::steady_clock::now();
}

bool scan_steady_clock::wait(std::chrono::milliseconds tick) {
    const timespec timeout{0, std::chrono::nanoseconds(tick).count()};
    return sigtimedwait(&ending, nullptr, &timeout) > 0;
}

sigset_t scan_ending_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}
