/*
 * Checks how the optional mode argument is read, first by calling the parser and range check
 * directly, then by running the built program. The direct tests pin the number parsed from a text
 * and which numbers are accepted. The process tests compare standard output, standard error and
 * exit status, with error texts expected on standard output and standard error always empty.
 */
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_satsi.h"

namespace sb = stream_builder;

namespace {

std::string usage_for(const std::string& program) {
    return "usage: " + program +
           " <file> [mode]\n"
           "  mode: default is 1\n"
           "    1: NIT only output\n"
           "    2: NIT only numeric output\n"
           "    3: SDT only output\n"
           "    4: NIT & SDT output\n"
           "    5: NIT & SDT numeric output\n";
}

std::string empty_file() {
    return sb::temp_file({});
}

} // namespace

TEST(run_mode_argument, reads_like_scanf_decimal) {
    struct case_t {
        const char* text;
        long long value;
    };
    // Reading stops at the first character that cannot continue a decimal number, so "5.9" gives 5
    // and "0x5" gives 0. Text without a digit, such as "+" or "abc", gives the default passed as
    // second argument, here 1.
    const case_t cases[] = {
        {"3", 3}, {"abc", 1}, {"", 1},    {" 2", 2},     {"2x", 2}, {"+4", 4}, {"5.9", 5}, {"0", 0},
        {"6", 6}, {"-1", -1}, {"0x5", 0}, {"\t\n 5", 5}, {"+", 1},  {"-", 1},  {" ", 1},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(run_mode_argument_value(c.text, 1), c.value) << '"' << c.text << '"';
    }
}

TEST(run_mode_argument, numbers_beyond_32_bits_stay_out_of_range) {
    // Truncated to 32 bits, 4294967297 would read as 1 and 4294967300 as 4.
    for (const char* text :
         {"4294967297", "4294967300", "-4294967295", "99999999999999999999999"}) {
        // Only rejection is checked, not the value: the last text does not fit in 64 bits either.
        EXPECT_FALSE(run_mode_accepted(run_mode_argument_value(text, 1))) << text;
    }
    for (long long mode : {1, 2, 3, 4, 5}) {
        EXPECT_TRUE(run_mode_accepted(mode));
    }
}

TEST(satsi_command_line, no_argument_writes_the_usage_text) {
    const sb::run_output run = sb::run_program(SATSI_BINARY, {});
    EXPECT_EQ(run.out, usage_for(SATSI_BINARY));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
}

TEST(satsi_command_line, messages_and_statuses) {
    const std::string file = empty_file();
    const std::string missing = sb::temp_directory() + "/missing.ts";
    struct case_t {
        std::vector<std::string> args;
        std::string out;
        int status;
    };
    // A missing file with mode 9 reports the open error, so that error takes precedence over a bad
    // mode. The 187-byte file is one byte short of a transport stream packet and must end quietly
    // with status 0.
    const std::vector<case_t> cases = {
        {{missing, "9"}, "file open error.\n", 1},
        {{missing}, "file open error.\n", 1},
        {{sb::temp_directory()}, "file open error.\n", 1},
        {{file}, "", 0},
        {{file, "3", "extra", "more"}, "", 0},
        {{file, "abc"}, "", 0},
        {{file, ""}, "", 0},
        {{file, " 2"}, "", 0},
        {{file, "5.9"}, "", 0},
        {{file, "0"}, "mode error.\n", 1},
        {{file, "6"}, "mode error.\n", 1},
        {{file, "-1"}, "mode error.\n", 1},
        {{file, "0x5"}, "mode error.\n", 1},
        {{file, "4294967297"}, "mode error.\n", 1},
        {{sb::temp_file(std::vector<uint8_t>(187, 0x47))}, "", 0},
        // Reading a process's own memory from address 0 fails with EIO: a read error, not an end.
        {{"/proc/self/mem"}, "file read error.\n", 1},
    };
    for (const case_t& c : cases) {
        const sb::run_output run = sb::run_program(SATSI_BINARY, c.args);
        // Quotes keep empty and blank arguments visible in a failure.
        std::string label;
        for (const std::string& arg : c.args) {
            label += "'" + arg + "' ";
        }
        EXPECT_EQ(run.out, c.out) << label;
        EXPECT_EQ(run.status, c.status) << label;
        EXPECT_EQ(run.err, "") << label;
    }
}
