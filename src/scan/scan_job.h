// One channel of a scan: what is tuned, on which tuner, where the scheduler has it, and what its
// reading gave.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/catalog_gatherer.h"
#include "scan/scan_options.h"
#include "scan/tuner_process.h"
#include "ts/ts_packet_checks.h"

// Where a channel stands, as the live view and the log show it. The outcomes between found and
// interrupted tell apart how far a reading came.
enum class scan_job_state {
    waiting,
    tuning,
    found,           // its tables (or its network's, for a satellite channel) are complete
    could_not_start, // the tuner command could not be started: spawn_error says why
    no_signal,       // the command exited or went silent before its first byte
    no_packets,      // bytes came, but no transport stream packets in them
    no_tables,       // packets came, but no NIT or SDT section passed its CRC_32
    timed_out,       // --channel-timeout passed while the tables came
    stopped,         // the stream stopped mid-way: the command exited or went silent
    interrupted,     // SIGINT or SIGTERM ended the scan
    skipped,         // never tuned: the scan ended first
};

// Why the scheduler ends a channel's tuner before its tables are complete.
// own_tables: the channel's NIT and own SDT are whole and it sent no SDT other in their longest
// repetition interval, so it carries none and nothing more can come.
enum class scan_cut { none, timeout, silence, interrupt, own_tables };

// The table packets a channel's reading keeps at the most: 12 MiB, hundreds of times what a
// network's NIT and SDTs take in a repetition interval.
inline constexpr size_t scan_job_table_packet_limit = size_t{1} << 16;

// A packet of PID 0x0010 or 0x0011 as read, with the checks the source made on it.
struct scan_stored_packet {
    std::array<uint8_t, 188> bytes;
    ts_packet_checks checks;
};

struct scan_job {
    // What is tuned.
    std::string channel_id; // as satsi-channels writes it
    scan_tuner_type type = scan_tuner_type::GR;
    int plan = -1;                        // the satellite network plan, or -1
    catalog_gatherer* gatherer = nullptr; // fed by the reading thread alone while it runs
    std::vector<std::string> command;     // the tuner command, expanded
    int tuner = -1;

    // The scheduler's.
    scan_job_state state = scan_job_state::waiting;
    std::chrono::steady_clock::time_point started;
    std::chrono::steady_clock::time_point finished_at;
    std::chrono::steady_clock::time_point last_progress;
    std::chrono::steady_clock::time_point cut_at;
    std::chrono::steady_clock::time_point first_byte_at; // when its first bytes were seen
    uint64_t last_bytes = 0;
    bool killed = false;        // SIGKILL sent after the grace of a cut
    bool left_behind = false;   // the command exited and what it left was sent SIGTERM
    std::vector<bool> tried_on; // by tuner: the channel has been tuned there
    // The outcome of the try before the last, for a channel tried again: it stands where the
    // last try gave no stream on a tuner that never delivered one and that one's tuner did.
    struct earlier_try {
        scan_job_state state = scan_job_state::waiting;
        int tuner = -1;
        int spawn_error = 0;
        tuner_exit exit;
        std::string message;
    } earlier;
    // Its stream was not proven missing: it is tried on another tuner once one of its type
    // delivers a stream, or stands as it is when none does.
    bool deferred = false;

    // The reading's, written by the runner until it hands the job back.
    scan_cut cut = scan_cut::none; // why it was ended before its tables were complete
    uint64_t bytes = 0;            // bytes read
    int spawn_error = 0;
    bool complete = false;
    bool took_section = false; // a NIT or SDT section of its stream passed its CRC_32
    tuner_exit exit;           // how the command ended
    std::string message;       // the last line of the command's standard error
    int32_t packet_size = -1;
    uint64_t packets = 0;         // taken before any cut
    int64_t transport_errors = 0; // transport_error_indicator and continuity errors
    std::vector<scan_stored_packet> table_packets;
};
