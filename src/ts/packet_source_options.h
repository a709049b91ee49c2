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
    // Wall-clock time from the open after which no further read is made, and for which a read
    // waits at the most; zero sets no bound.
    std::chrono::milliseconds time_limit{0};
    // Regular files are read through a read-only mapping when true, else by read(2) like pipes.
    bool allow_mapping = true;
};
