// The channel file of every channel the scan may tune, read back by libdvbv5: every name once,
// the scan's own channel ids among them, and frequencies that agree with what real broadcasts'
// delivery descriptors say, as satsi-channels lists them.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "config_readers.h"
#include "run_satsi.h"
#include "scan/dvbv5_plan.h"
#include "scan/scan_plan.h"

namespace sb = stream_builder;

namespace {

// The entries of the plan in style by name; fails the test when libdvbv5 refuses it.
std::map<std::string, dvbv5_entry> plan_entries(channel_style style) {
    const auto entries = dvbv5_read(dvbv5_plan_file(style));
    EXPECT_TRUE(entries.has_value());
    std::map<std::string, dvbv5_entry> out;
    for (const dvbv5_entry& entry : entries.value_or(std::vector<dvbv5_entry>{})) {
        EXPECT_TRUE(out.emplace(entry.channel, entry).second) << entry.channel << " twice";
    }
    return out;
}

TEST(dvbv5_plan, names_every_channel_the_scan_tunes_once_in_its_style) {
    // The DVB API's delivery systems (linux/dvb/frontend.h).
    constexpr int64_t isdbt = 8;
    constexpr int64_t isdbs = 9;
    for (const channel_style style : {channel_style::recpt1, channel_style::recisdb}) {
        const std::map<std::string, dvbv5_entry> plan = plan_entries(style);
        // UHF 13 to 62, eight slots of the twelve BS transponders, the twelve CS transponders.
        EXPECT_EQ(plan.size(), 50u + 12 * 8 + 12);
        for (const satellite_network_plan& network : satellite_network_plans()) {
            for (const std::string& candidate : network.candidates) {
                const std::string id = scan_channel_id_styled(candidate, network.type, style);
                ASSERT_TRUE(plan.contains(id)) << id;
                EXPECT_EQ(plan.at(id).delivery_system, isdbs);
                EXPECT_EQ(plan.at(id).lnb, "110BS");
            }
        }
        const std::string uhf = style == channel_style::recpt1 ? "13" : "T13";
        ASSERT_TRUE(plan.contains(uhf));
        EXPECT_EQ(plan.at(uhf).delivery_system, isdbt);
        EXPECT_EQ(plan.at(uhf).bandwidth_hz, 6000000);
        // A BS slot is the stream id; a CS transponder carries one stream and names none,
        // which libdvbv5 reads as 0.
        EXPECT_EQ(plan.at("BS23_7").stream_id, 7);
        EXPECT_EQ(plan.at("CS24").stream_id, 0);
    }
    // The check of the check: an entry of an unknown delivery system is refused.
    EXPECT_FALSE(dvbv5_read("[27]\n\tDELIVERY_SYSTEM = ISDBX\n\tFREQUENCY = 1\n").has_value());
}

TEST(dvbv5_plan, frequencies_agree_with_the_delivery_descriptors_of_real_broadcasts) {
    const std::map<std::string, dvbv5_entry> plan = plan_entries(channel_style::recpt1);
    size_t compared = 0;
    for (const char* sample :
         {"bs-nit-26ts.ts", "isdbt-nit-1.ts", "isdbt-nit-2.ts", "isdbt-nit-sdt-six-services.ts"}) {
        SCOPED_TRACE(sample);
        const sb::run_output run =
            sb::run_program(SATSI_CHANNELS_BINARY, {"-f", "dvbv5", "--types=all", "-q",
                                                    std::string(SATSI_SAMPLES_DIR) + "/" + sample});
        const auto listed = dvbv5_read(run.out);
        ASSERT_TRUE(listed.has_value()) << run.out << run.err;
        for (const dvbv5_entry& entry : *listed) {
            SCOPED_TRACE(entry.channel);
            ASSERT_TRUE(plan.contains(entry.channel));
            EXPECT_EQ(plan.at(entry.channel).frequency, entry.frequency);
            EXPECT_EQ(plan.at(entry.channel).delivery_system, entry.delivery_system);
            ++compared;
        }
    }
    EXPECT_GT(compared, 12u); // the BS capture's transponders and the terrestrial channels
}

} // namespace
