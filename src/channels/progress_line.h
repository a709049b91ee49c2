// The progress line on standard error while a file is read: its name, the share read, the
// bytes, the rate, and the time left to the end of the file and to the time bound, redrawn in
// place a few times a second.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

struct progress_line {
    FILE* err = nullptr;                         // null while the line is off
    std::string path;                            // the file being read
    uint64_t total_bytes = 0;                    // its size, or 0 when it is not known
    std::chrono::steady_clock::time_point start; // when its reading began
    // When the reading ends by --timeout, if it has that bound.
    std::optional<std::chrono::steady_clock::time_point> deadline;
    std::chrono::steady_clock::time_point next_draw;
    bool drawn = false; // the line is on screen
};

// Turns the line on for the file at path of total_bytes (0 unknown) whose reading ends at
// deadline if not before, writing to err, and draws it.
void progress_line_start(progress_line& line, FILE* err, const std::string& path,
                         uint64_t total_bytes,
                         std::optional<std::chrono::steady_clock::time_point> deadline = {});

// What the line says after bytes_read at now, behind "satsi-channels: FILE: ".
std::string progress_line_text(const progress_line& line, uint64_t bytes_read,
                               std::chrono::steady_clock::time_point now);

// Redraws the line with bytes_read when it is on and its last drawing is old enough.
void progress_line_update(progress_line& line, uint64_t bytes_read);

// Blanks the line, so that what follows on standard error starts on a clean line, and turns it
// off.
void progress_line_finish(progress_line& line);
