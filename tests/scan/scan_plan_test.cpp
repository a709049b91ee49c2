// The pieces of satsi-scan that need no tuner: the channel lists and types of the command line,
// the channel ids in each style and the tuner command's expansion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/scan_options.h"
#include "scan/scan_plan.h"

namespace {

TEST(terrestrial_channels, lists_and_ranges_in_order_once_each_and_refuses_the_rest) {
    struct case_t {
        const char* text;
        bool valid;
        std::vector<int32_t> channels;
    };
    // "30,20-21,21" must give 30, 20, 21: the order of first mention is kept, not sorted, and the
    // second 21 is dropped. 12 and 63 sit just outside the accepted range of 13 to 62.
    const case_t cases[] = {
        {"27", true, {27}},
        {"20-22,30", true, {20, 21, 22, 30}},
        {"30,20-21,21", true, {30, 20, 21}},
        {"13-13", true, {13}},
        {"62", true, {62}},
        {"12", false, {}},
        {"63", false, {}},
        {"22-20", false, {}},
        {"20-", false, {}},
        {"", false, {}},
        {"20,,21", false, {}},
        {"2a", false, {}},
        {"-5", false, {}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.text);
        // 99 is no accepted channel, so a refused text that cleared or partly filled the list
        // would show up in the comparison below.
        std::vector<int32_t> out = {99};
        EXPECT_EQ(terrestrial_channels_parse(c.text, out), c.valid);
        if (c.valid) {
            EXPECT_EQ(out, c.channels);
        } else {
            EXPECT_EQ(out, std::vector<int32_t>{99}); // left as it was
        }
    }
    // Both ends of a range count: 62 - 13 + 1 = 50.
    std::vector<int32_t> all;
    ASSERT_TRUE(terrestrial_channels_parse("13-62", all));
    EXPECT_EQ(all.size(), 50u);
}

TEST(tuner_types, names_the_types_a_tuner_receives) {
    // All three start true, so parsing "GR" passes only if it also clears the types that are not
    // named.
    bool receives[3] = {true, true, true};
    ASSERT_TRUE(tuner_types_parse("GR", receives));
    EXPECT_TRUE(receives[0]);
    EXPECT_FALSE(receives[1]);
    EXPECT_FALSE(receives[2]);
    // The same array goes in again, still holding the result of "GR". Element 0 must fall back to
    // false, which shows that each successful parse replaces the earlier selection instead of
    // adding to it.
    ASSERT_TRUE(tuner_types_parse("BS,CS", receives));
    EXPECT_FALSE(receives[0]);
    EXPECT_TRUE(receives[1]);
    EXPECT_TRUE(receives[2]);
    // Names match in upper case only, a comma is the only separator, and one empty or unknown item
    // refuses the whole text.
    for (const char* bad : {"", "gr", "BS,", "SKY", "BS CS"}) {
        EXPECT_FALSE(tuner_types_parse(bad, receives)) << bad;
    }
}

TEST(scan_channel_id_styled, spells_the_channel_as_each_tuner_command_wants_it) {
    struct case_t {
        const char* id;
        scan_tuner_type type;
        channel_style style;
        const char* expected;
    };
    // recisdb puts a T before a terrestrial number and pads the CS number to two digits, so CS2
    // becomes CS02 while CS24 stays.
    const case_t cases[] = {
        {"27", scan_tuner_type::GR, channel_style::recpt1, "27"},
        {"27", scan_tuner_type::GR, channel_style::recisdb, "T27"},
        {"BS01_0", scan_tuner_type::BS, channel_style::recisdb, "BS01_0"},
        {"CS2", scan_tuner_type::CS, channel_style::recpt1, "CS2"},
        {"CS2", scan_tuner_type::CS, channel_style::recisdb, "CS02"},
        {"CS24", scan_tuner_type::CS, channel_style::recisdb, "CS24"},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(scan_channel_id_styled(c.id, c.type, c.style), c.expected) << c.id;
    }
}

TEST(tuner_command, replaces_every_place_holder_in_every_argument_and_nothing_else) {
    // The last two arguments must come through untouched: one has an unknown name in braces, the
    // other lacks its closing brace.
    const std::vector<std::string> arguments = {
        "curl",    "-sf",     "http://h/api/channels/{type}/{channel}/stream", "{channel}{channel}",
        "{other}", "{channel"};
    EXPECT_EQ(tuner_command_expand(arguments, "BS15_0", scan_tuner_type::BS),
              (std::vector<std::string>{"curl", "-sf", "http://h/api/channels/BS/BS15_0/stream",
                                        "BS15_0BS15_0", "{other}", "{channel"}));
}

TEST(satellite_plans, begin_each_network_with_its_likeliest_channel_once_each) {
    const std::vector<satellite_network_plan> plans = satellite_network_plans();
    // Stops the test on a wrong count, since the lines below index up to plans[2].
    ASSERT_EQ(plans.size(), 3u);
    EXPECT_EQ(plans[0].candidates.front(), "BS15_0");
    EXPECT_EQ(plans[0].candidates.size(), 12u);
    EXPECT_EQ(plans[1].network_id, 6);
    EXPECT_EQ(plans[1].candidates.front(), "CS2");
    EXPECT_EQ(plans[2].network_id, 7);
    EXPECT_EQ(plans[2].candidates.front(), "CS4");
}

} // namespace
