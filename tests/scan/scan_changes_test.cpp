// The earlier list read back from a folder's JSON listing, whatever the file holds, and what
// changed between two lists.
#include "scan/scan_changes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

// Each text goes through listed_channels_read, whose optional result keeps two outcomes apart: no
// value when the text is no listing at all, and an empty list when it is a listing without
// channels. An exception on any text would fail the test.
TEST(scan_changes, a_damaged_or_foreign_listing_is_read_as_far_as_it_goes_and_never_throws) {
    struct case_t {
        const char* text;
        int channels; // -1: not a listing
        int services;
    };
    // An object under "networks" is no listing, while an empty array is one with 0 channels. In
    // the last text, four stream entries yield one channel, BS01_0, and its three services yield
    // two: a service_name of the wrong type does not cost the service its place.
    const case_t cases[] = {
        {"", -1, 0},
        {"{\"networks\": [", -1, 0}, // cut short
        {"[1, 2]", -1, 0},
        {"{\"version\": 1}", -1, 0},
        {"{\"networks\": {}}", -1, 0},
        {"{\"networks\": []}", 0, 0},
        // Members of the wrong type, or missing, are passed over.
        {"{\"networks\": [1, {\"transport_streams\": 2}, {\"transport_streams\": [7, "
         "{\"channel_id\": 27}, {\"channel_id\": \"27\"}, "
         "{\"channel_id\": \"BS01_0\", \"original_network_id\": 4, \"services\": "
         "[{\"service_id\": \"101\"}, {\"service_id\": 101, \"service_name\": 5}, "
         "{\"service_id\": 102, \"service_name\": \"BS\"}]}]}]}",
         1, 2},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<listed_channels> read = listed_channels_read(c.text);
        // A negative channels count stands for no value, so the services count of those cases is
        // not looked at.
        ASSERT_EQ(read.has_value(), c.channels >= 0);
        if (read) {
            EXPECT_EQ(static_cast<int>(read->channel_ids.size()), c.channels);
            EXPECT_EQ(static_cast<int>(read->services.size()), c.services);
        }
    }
}

TEST(scan_changes, a_service_is_followed_by_its_ids_across_channels_and_names) {
    listed_channels before;
    before.channel_ids = {"BS01_0", "BS03_0"};
    // Each entry pairs a key, the network id and service id, with the channel and name that may
    // change under it.
    before.services = {{{4, 101}, {"BS01_0", "One"}},
                       {{4, 102}, {"BS01_0", "Two"}},
                       {{4, 103}, {"BS03_0", "Three"}}};
    listed_channels after;
    after.channel_ids = {"BS01_0", "BS05_0"};
    after.services = {{{4, 101}, {"BS01_0", "One"}},     // unchanged
                      {{4, 102}, {"BS05_0", "Two"}},     // moved
                      {{4, 103}, {"BS05_0", "Three 3"}}, // moved and renamed
                      {{4, 104}, {"BS05_0", "Four"}}};   // new: no move, no rename
    const scan_changes changes = scan_changes_between(before, after);
    EXPECT_EQ(changes.channels_added, std::vector<std::string>{"BS05_0"});
    EXPECT_EQ(changes.channels_gone, std::vector<std::string>{"BS03_0"});
    // Services 102 and 103 moved; the size is asserted first because the lines below index into
    // the list.
    ASSERT_EQ(changes.services_moved.size(), 2u);
    EXPECT_EQ(changes.services_moved[0].service_id, 102);
    EXPECT_EQ(changes.services_moved[1].before.channel_id, "BS03_0");
    // Service 103 counts both as moved and as renamed, since its channel and its name are compared
    // separately.
    ASSERT_EQ(changes.services_renamed.size(), 1u);
    EXPECT_EQ(changes.services_renamed[0].after.name, "Three 3");
    EXPECT_FALSE(scan_changes_none(changes));
    // A list compared with itself must report nothing, even when it holds channels and services.
    EXPECT_TRUE(scan_changes_none(scan_changes_between(after, after)));
}
