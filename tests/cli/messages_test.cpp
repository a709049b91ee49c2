// Each manual page lists every message its program can write: each format of the program's
// table of messages, its arguments standing for any words, is found on one line of DIAGNOSTICS
// as groff renders it.
#include <gtest/gtest.h>

#include <regex>
#include <span>
#include <string>

#include "channels/channels_messages.h"
#include "run_satsi.h"
#include "scan/scan_messages.h"

namespace {

// A pattern for the text that format writes: its words as they are, each conversion any text.
std::string format_pattern(const std::string& format) {
    std::string pattern;
    for (size_t at = 0; at < format.size(); ++at) {
        const char c = format[at];
        if (c == '%') {
            // Flags, width and length, then the conversion's letter.
            at = format.find_first_not_of("0123456789.-+ #hljzt", at + 1);
            pattern += ".+";
            if (at == std::string::npos) {
                break;
            }
        } else if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) {
            pattern += std::string("\\") + c;
        } else {
            pattern += c;
        }
    }
    return pattern;
}

} // namespace

TEST(messages, every_message_is_in_the_diagnostics_of_the_manual_page) {
    if (std::string(SATSI_GROFF).empty()) {
        GTEST_SKIP() << "groff not found (Debian package groff-base)";
    }
    struct program {
        const char* man_page;
        std::span<const char* const> messages;
    };
    const program programs[] = {
        {SATSI_CHANNELS_MAN_PAGE, channels_messages},
        {SATSI_SCAN_MAN_PAGE, scan_messages},
    };
    for (const program& p : programs) {
        SCOPED_TRACE(p.man_page);
        // Lines long enough that no message is broken; plain text, no emphasis.
        const stream_builder::run_output page = stream_builder::run_program(
            SATSI_GROFF, {"-man", "-Tutf8", "-P-cbu", "-rLL=1000n", p.man_page});
        ASSERT_EQ(page.status, 0) << page.err;
        const size_t start = page.out.find("\nDIAGNOSTICS\n");
        const size_t end = page.out.find("\nEXAMPLES\n");
        ASSERT_NE(start, std::string::npos);
        ASSERT_NE(end, std::string::npos);
        const std::string diagnostics = page.out.substr(start, end - start);
        for (const std::span<const char* const> table :
             {p.messages, std::span<const char* const>(cli_usage_messages)}) {
            for (const char* format : table) {
                EXPECT_TRUE(std::regex_search(diagnostics, std::regex(format_pattern(format))))
                    << format << "\n"
                    << diagnostics;
            }
        }
    }
}
