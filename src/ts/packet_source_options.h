// What a packet source checks and how much input it may take, chosen once when it is opened.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

struct packet_source_options {
    // The PIDs whose packets get the duplicate test and the continuity check; every other
    // packet is delivered with both results 0.
    std::vector<int32_t> checked_pids;
    // Bytes to take from the input at the most; 0 takes all of it.
    uint64_t max_bytes = 0;
    // Wall-clock time from the open after which no further packet is delivered, and for which a
    // read waits at the most; zero sets no bound.
    std::chrono::milliseconds time_limit{0};
    // The bytes of one read(2) and of the buffer: 0 for packet_source_read_size, else at least
    // packet_source_least_read_size (smaller sizes are raised to it).
    uint32_t read_size = 0;
};
