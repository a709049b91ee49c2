// The progress line's words at given moments of a reading: the share, the rate once there is
// one, the time left of a regular file, and the time left of the time bound.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "channels/progress_line.h"

TEST(progress_line, says_the_rate_and_the_time_left_of_the_file_and_of_the_bound) {
    using std::chrono::milliseconds;
    constexpr uint64_t mib = 1 << 20;
    struct case_t {
        uint64_t total_bytes;
        uint64_t bytes_read;
        milliseconds elapsed;
        std::optional<milliseconds> time_limit;
        const char* text;
    };
    const case_t cases[] = {
        {100 * mib, 0, milliseconds(0), std::nullopt, "  0% (0.0 of 100.0 MiB)"},
        // Too early for a rate that means anything.
        {100 * mib, mib, milliseconds(50), std::nullopt, "  1% (1.0 of 100.0 MiB)"},
        {100 * mib, 25 * mib, milliseconds(1000), std::nullopt,
         " 25% (25.0 of 100.0 MiB, 25.0 MiB/s, 3 s left)"},
        {100 * mib, 10 * mib, milliseconds(10000), std::nullopt,
         " 10% (10.0 of 100.0 MiB, 1.0 MiB/s, 1:30 left)"},
        {8000 * mib, 1 * mib, milliseconds(2000), std::nullopt,
         "  0% (1.0 of 8000.0 MiB, 0.5 MiB/s, 4:26:38 left)"},
        {100 * mib, 100 * mib, milliseconds(2000), std::nullopt,
         "100% (100.0 of 100.0 MiB, 50.0 MiB/s)"},
        // A pipe: no size, so no share and no time left of its own.
        {0, 3 * mib, milliseconds(1500), std::nullopt, "3.0 MiB, 2.0 MiB/s"},
        {0, 0, milliseconds(0), milliseconds(30000), "0.0 MiB, timeout in 30 s"},
        {0, 3 * mib, milliseconds(1500), milliseconds(30000),
         "3.0 MiB, 2.0 MiB/s, timeout in 29 s"},
        {100 * mib, 25 * mib, milliseconds(1000), milliseconds(120000),
         " 25% (25.0 of 100.0 MiB, 25.0 MiB/s, 3 s left, timeout in 1:59)"},
        // Past the bound, before the source has looked at the clock.
        {0, mib, milliseconds(3000), milliseconds(2000), "1.0 MiB, 0.3 MiB/s, timeout in 0 s"},
    };
    for (const case_t& c : cases) {
        progress_line line;
        line.total_bytes = c.total_bytes;
        line.start = std::chrono::steady_clock::now();
        if (c.time_limit) {
            line.deadline = line.start + *c.time_limit;
        }
        EXPECT_EQ(progress_line_text(line, c.bytes_read, line.start + c.elapsed), c.text);
    }
}
