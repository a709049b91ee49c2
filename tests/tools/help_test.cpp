// The help texts of satsi-channels and satsi-scan on a terminal of 80 columns: every line fits.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "run_satsi.h"

namespace sb = stream_builder;

namespace {

// The terminal columns of a line of UTF-8 text that has no wide character: its code points.
size_t columns_of(const std::string& line) {
    size_t count = 0;
    for (const char byte : line) {
        count += (static_cast<unsigned char>(byte) & 0xC0u) != 0x80u ? 1 : 0;
    }
    return count;
}

} // namespace

TEST(help_text, every_line_fits_80_columns) {
    for (const char* binary : {SATSI_CHANNELS_BINARY, SATSI_SCAN_BINARY}) {
        SCOPED_TRACE(binary);
        const sb::run_output help = sb::run_program(binary, {"--help"});
        ASSERT_EQ(help.status, 0);
        std::istringstream lines(help.out);
        int count = 0;
        for (std::string line; std::getline(lines, line); ++count) {
            EXPECT_LE(columns_of(line), 80u) << line;
        }
        EXPECT_GT(count, 10);
    }
}
