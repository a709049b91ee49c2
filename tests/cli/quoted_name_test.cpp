// File names in messages: the forms coreutils gives them (checked by eye against
// ls --quoting-style=shell-escape in a UTF-8 locale), each read back by bash to the same bytes.
#include <gtest/gtest.h>

#include <string>

#include "cli/quoted_name.h"
#include "run_satsi.h"

namespace {

struct name_case {
    std::string name;
    std::string quoted;
};

const name_case name_cases[] = {
    {"rec.ts", "rec.ts"},
    {"/srv/tv/BS-1_2026-12-24.m2ts", "/srv/tv/BS-1_2026-12-24.m2ts"},
    {"-", "-"},
    {"@x", "@x"},
    {"a]b", "a]b"},
    {"a#", "a#"},
    {"a~", "a~"},
    {"a{", "a{"},
    {"録画.ts", "録画.ts"},
    {"", "''"},
    {"my rec.ts", "'my rec.ts'"},
    {"a=b", "'a=b'"},
    {"a\\b", "'a\\b'"},
    {"!x", "'!x'"},
    {"#a", "'#a'"},
    {"~", "'~'"},
    {"{", "'{'"},
    {"it's.ts", "\"it's.ts\""},
    {"it's $x", "'it'\\''s $x'"},
    // A line feed would split the message; an ESC would reach the terminal.
    {"a\nb", "'a'$'\\n''b'"},
    {"\n", "''$'\\n'"},
    {"a\tb", "'a'$'\\t''b'"},
    {"x\x1B[31m", "'x'$'\\033''[31m'"},
    {"\x7F", "''$'\\177'"},
    // Bytes that are not UTF-8, and the C1 controls and line separator that are.
    {"\xFF.ts", "''$'\\377''.ts'"},
    {"\xC2\x85", "''$'\\302\\205'"},
    {"\xE2\x80\xA8x", "''$'\\342\\200\\250''x'"},
    {"\xE3\x81", "''$'\\343\\201'"},
    {"a'b\n", "'a'\\''b'$'\\n'"},
};

} // namespace

TEST(quoted_name, plain_names_stay_and_others_are_quoted_as_coreutils_quotes_them) {
    for (const name_case& c : name_cases) {
        EXPECT_EQ(quoted_name(c.name), c.quoted) << c.name;
    }
}

TEST(quoted_name, every_form_is_read_back_by_bash_as_the_name) {
    for (const name_case& c : name_cases) {
        const stream_builder::run_output read =
            stream_builder::run_program("/bin/bash", {"-c", "printf %s " + quoted_name(c.name)});
        EXPECT_EQ(read.status, 0) << c.quoted;
        EXPECT_EQ(read.out, c.name) << c.quoted;
    }
}
