// PIDs of the generated recordings: the tables at their fixed PIDs (ISO/IEC 13818-1 and
// ARIB STD-B10) and the elementary streams of one programme.
#pragma once

inline constexpr int pat_pid = 0x0000;
inline constexpr int nit_pid = 0x0010;
inline constexpr int sdt_pid = 0x0011;
inline constexpr int eit_pid = 0x0012;
inline constexpr int pmt_pid = 0x01F0;
inline constexpr int video_pid = 0x0100;
inline constexpr int audio_pid = 0x0110;
inline constexpr int null_pid = 0x1FFF;
