// The benchmark's recording: a BS-like network whose NIT lists one transport stream that no
// SDT section ever describes, so that run modes 3 to 5 read the recording to its end; between
// the tables, the packet mix of a broadcast (video with PCR, audio, EIT, PAT/PMT, null packets).
#pragma once

#include <cstdint>

#include "stream_builder.h"

// The recording as it is written, block after block; continuity counters run on across blocks.
struct worst_case_stream {
    stream_builder::stream stream;
    uint64_t block_serial = 0;
    uint64_t random_state = 0x9E3779B97F4A7C15; // xorshift state for payload bytes
};

// Packets in one block: four of them carry the NIT and the SDT sections.
inline constexpr int worst_case_block_packets = 4000;

// Replaces recording.stream.data with the next block of the recording.
void worst_case_stream_next_block(worst_case_stream& recording);
