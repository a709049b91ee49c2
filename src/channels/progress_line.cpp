#include "channels/progress_line.h"

#include <algorithm>
#include <cmath>

#include "channels/channels_messages.h"
#include "cli/quoted_name.h"

namespace {

// A redraw a tenth of a second apart: smooth to read, negligible beside the scan.
constexpr std::chrono::milliseconds redraw_interval{100};

// The reading time below which a rate says more about the start than about the input.
constexpr std::chrono::milliseconds rate_after{100};

constexpr double mebibyte = 1 << 20;

// "42 s", "3:07", "1:02:09": seconds, rounded up, as a clock shows them.
std::string duration_words(double seconds) {
    const auto whole = static_cast<int64_t>(std::ceil(std::max(seconds, 0.0)));
    char text[32];
    if (whole < 60) {
        std::snprintf(text, sizeof text, "%lld s", static_cast<long long>(whole));
    } else if (whole < 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(whole / 60),
                      static_cast<long long>(whole % 60));
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(whole / 3600),
                      static_cast<long long>(whole / 60 % 60), static_cast<long long>(whole % 60));
    }
    return text;
}

} // namespace

void progress_line_start(progress_line& line, FILE* err, const std::string& path,
                         uint64_t total_bytes,
                         std::optional<std::chrono::steady_clock::time_point> deadline) {
    line.err = err;
    line.path = path;
    line.total_bytes = total_bytes;
    line.start = std::chrono::steady_clock::now();
    line.deadline = deadline;
    line.next_draw = line.start;
    line.drawn = false;
    progress_line_update(line, 0);
}

std::string progress_line_text(const progress_line& line, uint64_t bytes_read,
                               std::chrono::steady_clock::time_point now) {
    using seconds = std::chrono::duration<double>;
    const double mib = static_cast<double>(bytes_read) / mebibyte;
    char text[64];
    std::string details;
    if (line.total_bytes > 0) {
        std::snprintf(text, sizeof text, "%.1f of %.1f MiB", mib,
                      static_cast<double>(line.total_bytes) / mebibyte);
    } else {
        std::snprintf(text, sizeof text, "%.1f MiB", mib);
    }
    details = text;
    const auto elapsed = now - line.start;
    if (elapsed >= rate_after && bytes_read > 0) {
        const double rate = mib / seconds(elapsed).count();
        std::snprintf(text, sizeof text, ", %.1f MiB/s", rate);
        details += text;
        if (line.total_bytes > bytes_read) {
            const double left = static_cast<double>(line.total_bytes - bytes_read) / mebibyte;
            details += ", " + duration_words(left / rate) + " left";
        }
    }
    if (line.deadline) {
        details += ", timeout in " + duration_words(seconds(*line.deadline - now).count());
    }
    if (line.total_bytes == 0) {
        return details;
    }
    const double share =
        100.0 * static_cast<double>(bytes_read) / static_cast<double>(line.total_bytes);
    std::snprintf(text, sizeof text, "%3.0f%% (", share);
    return text + details + ")";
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
    // Erasing to the end of the line (ECMA-48 EL) rather than writing blanks: a shorter line
    // leaves nothing behind, and a name too long for the terminal cannot push blanks onto the
    // next row.
    std::fprintf(line.err, "\r%s: %s: %s\x1B[K", channels_program_name,
                 quoted_name(line.path).c_str(), progress_line_text(line, bytes_read, now).c_str());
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
