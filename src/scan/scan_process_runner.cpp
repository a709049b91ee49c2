#include "scan/scan_process_runner.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include "scan/scan_read.h"

void scan_process_runner::start(scan_job& job, std::chrono::milliseconds time_limit) {
    const auto tuner = static_cast<size_t>(job.tuner);
    if (readings.size() <= tuner) {
        readings.resize(tuner + 1);
    }
    readings[tuner] = std::make_unique<scan_reading>();
    scan_reading& reading = *readings[tuner];
    // The command's standard error is kept, its tail told where the channel gave no stream; a
    // scan short of descriptors cannot start the command either.
    int error_fds[2];
    if (pipe2(error_fds, O_CLOEXEC) != 0) {
        job.spawn_error = errno;
        reading.finished.store(true);
        return;
    }
    fcntl(error_fds[0], F_SETFL, O_NONBLOCK);
    reading.error_read_fd = error_fds[0];
    reading.error_write_fd = error_fds[1];
    reading.thread =
        std::thread(scan_job_read, std::ref(job), std::ref(reading), grace, time_limit);
}

bool scan_process_runner::collect(scan_job& job) {
    std::unique_ptr<scan_reading>& reading = readings[static_cast<size_t>(job.tuner)];
    if (reading->error_read_fd >= 0) {
        // Drained at every look, so that a command that writes much on it never blocks.
        tuner_message_tail_drain(reading->messages, reading->error_read_fd);
    }
    if (!reading->finished.load()) {
        return false;
    }
    if (reading->thread.joinable()) {
        reading->thread.join();
    }
    if (reading->error_read_fd >= 0) {
        tuner_message_tail_drain(reading->messages, reading->error_read_fd);
        close(reading->error_read_fd);
    }
    job.message = tuner_message_tail_last_line(reading->messages);
    job.cut = reading->cut;
    reading.reset();
    job.took_section = job.bytes > 0 && catalog_gatherer_recording_took_section(*job.gatherer);
    // Packets of which no table came add nothing to the listing: let go now, so that a scan of
    // many channels of such streams holds them for one channel at a time, not up to
    // scan_job_table_packet_limit for each.
    if (!job.took_section) {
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
