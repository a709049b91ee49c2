#include "channels/progress_line.h"

#include "channels/output_escapes.h"

namespace {

// A redraw a tenth of a second apart: smooth to read, negligible beside the scan.
constexpr std::chrono::milliseconds redraw_interval{100};

} // namespace

void progress_line_start(progress_line& line, FILE* err, const std::string& path,
                         uint64_t total_bytes) {
    line.err = err;
    line.path = path;
    line.total_bytes = total_bytes;
    line.next_draw = std::chrono::steady_clock::now();
    line.drawn = false;
    progress_line_update(line, 0);
}

void progress_line_update(progress_line& line, uint64_t bytes_read) {
    if (line.err == nullptr) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now < line.next_draw) {
        return;
    }
    line.next_draw = now + redraw_interval;
    const double mib = static_cast<double>(bytes_read) / (1 << 20);
    char text[64];
    if (line.total_bytes > 0) {
        const double share =
            100.0 * static_cast<double>(bytes_read) / static_cast<double>(line.total_bytes);
        std::snprintf(text, sizeof text, "%3.0f%% (%.1f of %.1f MiB)", share, mib,
                      static_cast<double>(line.total_bytes) / (1 << 20));
    } else {
        std::snprintf(text, sizeof text, "%.1f MiB", mib);
    }
    // Erasing to the end of the line (ECMA-48 EL) rather than writing blanks: a shorter line
    // leaves nothing behind, and a name too long for the terminal cannot push blanks onto the
    // next row.
    std::fprintf(line.err, "\rsatsi-channels: %s: %s\x1B[K", terminal_text(line.path).c_str(),
                 text);
    std::fflush(line.err);
    line.drawn = true;
}

void progress_line_finish(progress_line& line) {
    if (line.err == nullptr) {
        return;
    }
    if (line.drawn) {
        std::fputs("\r\x1B[K", line.err);
        std::fflush(line.err);
    }
    line.err = nullptr;
}
