/*
 * Checks how satsi turns its command line into a run mode, first by calling the parsing functions
 * directly and then by running the built binary. The direct tests pass the number that
 * run_mode_argument_value reads from text on to run_mode_of_number, which gives nullopt for a
 * number that names no mode. The binary tests compare output and exit status on temporary files;
 * the one holding a small network prints differently in each mode, so its output reveals which
 * mode was chosen.
 */
#include "satsi/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "run_satsi.h"
#include "stream_builder.h"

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

// A readable file with nothing to scan, so the cases using it turn on the mode argument alone.
std::string empty_file() {
    return sb::temp_file({});
}

// One transport stream on BS-1 with one television service, so that each mode prints
// differently.
std::string one_service_network() {
    const std::vector<sb::nit_entry> entries{{0x4010, 4, sb::satellite_delivery_descriptor({})}};
    // The expected lines show this letter as 82 60, the full-width A of Shift_JIS.
    const uint8_t name[] = {0x0E, 0x41}; // LS1, Alphanumeric "A"
    sb::sdt_service service;
    service.service_id = 257;
    service.EIT_schedule_flag = 1;
    service.EIT_present_following_flag = 1;
    service.descriptors = sb::service_descriptor(0x01, {}, name);
    sb::section_fields nit;
    nit.table_id = 0x40;
    sb::section_fields sdt;
    sdt.table_id = 0x42;
    // Must equal the transport stream id in the NIT entry: mode 5 prints the service and its
    // transponder on one line.
    sdt.table_id_extension = 0x4010;
    sb::stream s;
    s.add_section(0x10, sb::nit_section(4, entries, nit));
    s.add_section(0x11, sb::sdt_section(sdt, 4, std::vector<sb::sdt_service>{service}));
    return sb::temp_file(s.data);
}

} // namespace

TEST(run_mode_argument, reads_like_scanf_decimal) {
    struct case_t {
        const char* text;
        long long value;
    };
    // Leading white space and one sign are accepted and reading stops at the first character that
    // is no digit, so "5.9" gives 5 and "0x5" gives 0. Text without digits gives the second
    // argument, here 1. Range is not judged at this stage: 0, 6 and -1 come back unchanged.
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
        // -4294967295 would also wrap to 1, and the last number exceeds even 64 bits. Only the
        // rejection is checked, not the value read.
        EXPECT_EQ(run_mode_of_number(run_mode_argument_value(text, 1)), std::nullopt) << text;
    }
    for (long long number : {1, 2, 3, 4, 5}) {
        EXPECT_EQ(run_mode_number(run_mode_of_number(number).value()), number);
    }
    for (long long number : {0, 6, -1}) {
        EXPECT_EQ(run_mode_of_number(number), std::nullopt) << number;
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
    // The missing file with mode 9 shows that a failed open is reported ahead of a bad mode. The
    // 187 bytes are one short of a packet, which counts as an empty scan and not as an error.
    const std::vector<case_t> cases = {
        {{missing, "9"}, "file open error.\n", 1},
        {{missing}, "file open error.\n", 1},
        {{sb::temp_directory()}, "file open error.\n", 1},
        {{file}, "", 0},
        {{file, "5"}, "", 0},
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
        std::string label;
        for (const std::string& arg : c.args) {
            label += "'" + arg + "' ";
        }
        EXPECT_EQ(run.out, c.out) << label;
        EXPECT_EQ(run.status, c.status) << label;
        EXPECT_EQ(run.err, "") << label;
    }
}

TEST(satsi_command_line, the_mode_argument_selects_what_is_printed) {
    const std::string nit_text = "nid=    4, tsid=16400, onid=    4, f= 1172748, op=1100, wef=1, "
                                 "p=1, m= 8, sr= 288600, fi= 8\n";
    // The frequency 1172748 appears here times ten, and 11727480 - 10678000 = 1049480 gives the
    // next column.
    const std::string nit_numeric = "01\t0\t11727480\t1049480\t16400\t0x4010\n";
    const std::string sdt_text = "tsid=16400, onid=    4, sid=  257, eudf=0, esf=1, epff=1, rs=4, "
                                 "fcm=0, st=0x01, spn=, sn=\x82\x60\n";
    const std::string sdt_numeric = "01\t0\t11727480\t1049480\t16400\t0x4010\t257\t\x82\x60\n";
    const std::string file = one_service_network();
    struct case_t {
        std::vector<std::string> mode_args;
        std::string out;
    };
    // Arguments after the mode are ignored, and mode 4 prints the NIT line before the SDT line.
    const std::vector<case_t> cases = {
        {{}, nit_text},
        {{"abc"}, nit_text},
        {{""}, nit_text},
        {{"1"}, nit_text},
        {{" 2"}, nit_numeric},
        {{"2x"}, nit_numeric},
        {{"3", "extra", "more"}, sdt_text},
        {{"+4"}, nit_text + sdt_text},
        {{"5.9"}, sdt_numeric},
    };
    for (const case_t& c : cases) {
        std::vector<std::string> args{file};
        args.insert(args.end(), c.mode_args.begin(), c.mode_args.end());
        const sb::run_output run = sb::run_program(SATSI_BINARY, args);
        // The empty case is named separately because mode_args[0] does not exist there.
        EXPECT_EQ(run.out, c.out) << (c.mode_args.empty() ? "(no mode)" : c.mode_args[0]);
        EXPECT_EQ(run.status, 0);
    }
}
