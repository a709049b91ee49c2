// PIDs of the generated recordings: the tables at their fixed PIDs (ts/broadcast_constants.h) and
// the PMT and elementary streams of one programme, which the recordings choose.
#pragma once

#include "ts/broadcast_constants.h"

inline constexpr int pmt_pid = 0x01F0;
inline constexpr int video_pid = 0x0100;
inline constexpr int audio_pid = 0x0110;
