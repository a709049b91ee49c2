// The network search through the scheduler, over a stand-in runner that serves builder-made
// streams by channel id and a clock that moves only when the scheduler waits: which channels are
// tuned, how long each is read, and what is listed and noted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "catalog/catalog_build.h"
#include "scan/scan_plan.h"
#include "scan/scan_report.h"
#include "scan/scan_scheduler.h"
#include "scan/scan_search.h"
#include "scan/scan_table_watch.h"
#include "scan_streams.h"

namespace {

namespace sb = stream_builder;
namespace ss = scan_streams;
using std::chrono::milliseconds;

struct fake_clock final : scan_clock {
    scan_time time{};
    scan_time now() override { return time; }
    bool wait(milliseconds tick) override {
        time += tick;
        return false;
    }
};

// A tuner that serves each channel id its stream at once and then goes on sending packets that
// carry nothing more, until the scheduler cuts it or its time limit passes; a channel it has no
// stream for ends at once without a byte.
struct fake_runner final : scan_runner {
    struct reading {
        scan_time started;
        milliseconds limit{0};
        scan_cut cut = scan_cut::none;
        bool served = false;
        bool ended = false; // its tables were complete
        scan_table_watch watch;
    };
    fake_clock* clock = nullptr;
    std::map<std::string, sb::bytes> streams; // by the channel id asked for
    std::map<const scan_job*, reading> readings;
    std::vector<std::string> tuned; // in the order started

    void start(scan_job& job, milliseconds time_limit) override {
        tuned.push_back(job.channel_id);
        reading& r = readings[&job];
        r.started = clock->time;
        r.limit = time_limit;
        scan_table_watch_init(r.watch);
        const auto found = streams.find(job.channel_id);
        r.served = found != streams.end();
        catalog_gatherer_begin_recording(*job.gatherer, job.channel_id);
        for (size_t at = 0; r.served && at + 188 <= found->second.size(); at += 188) {
            scan_stored_packet stored{};
            std::copy_n(found->second.begin() + static_cast<std::ptrdiff_t>(at), 188,
                        stored.bytes.begin());
            const ts_packet packet = ts_packet_parse(stored.bytes);
            ++job.packets;
            job.bytes += 188;
            if (packet.PID != 0x10 && packet.PID != 0x11) {
                continue;
            }
            job.table_packets.push_back(stored);
            if (catalog_gatherer_push(*job.gatherer, packet, stored.checks) ||
                catalog_gatherer_complete(*job.gatherer, catalog_scope::gathered)) {
                job.complete = true;
                r.ended = true;
                break;
            }
            scan_table_watch_push(r.watch, packet, stored.checks);
        }
        job.took_section = !job.table_packets.empty();
        job.packet_size = r.served ? 188 : -1;
        catalog_gatherer_end_recording(*job.gatherer, job.packet_size, job.packets, job.bytes);
    }
    bool collect(scan_job& job) override {
        const reading& r = readings[&job];
        if (!r.served || r.ended || r.cut != scan_cut::none || clock->time - r.started >= r.limit) {
            job.cut = r.cut;
            return true;
        }
        return false;
    }
    uint64_t bytes(const scan_job& job) override {
        const reading& r = readings[&job];
        // Packets keep coming: the channel is never silent.
        return r.served ? job.bytes + static_cast<uint64_t>((clock->time - r.started).count()) : 0;
    }
    void cut(scan_job& job, scan_cut cut) override {
        reading& r = readings[&job];
        r.cut = r.cut == scan_cut::none ? cut : r.cut;
    }
    bool stopping(const scan_job& job) override { return readings[&job].cut != scan_cut::none; }
    bool own_tables_only(const scan_job& job) override {
        return scan_table_watch_own_tables_only(readings[&job].watch, *job.gatherer);
    }
    void kill(scan_job&) override {}
    bool end_left_behind(scan_job&) override { return false; }
};

// One scan over the fake tuner and clock: its options, search and what it listed and noted.
struct fake_scan {
    scan_options options;
    fake_clock clock;
    fake_runner runner;
    scan_search search;
    catalog listed;
    std::vector<scan_relay> relays;

    // A scan with one tuner of the types receives, of the terrestrial channels asked for and,
    // with satellite, of the satellite networks.
    fake_scan(std::vector<bool> receives, std::vector<int32_t> terrestrial, bool satellite) {
        scan_tuner tuner;
        tuner.arguments = {"tuner", "{channel}"};
        for (size_t type = 0; type < 3; ++type) {
            tuner.receives[type] = receives[type];
        }
        options.tuners = {tuner};
        options.terrestrial = !terrestrial.empty();
        options.terrestrial_channels = terrestrial;
        options.satellite = satellite;
        options.quiet = true;
        runner.clock = &clock;
    }

    void run() {
        FILE* err = std::fopen("/dev/null", "w");
        scan_report report;
        scan_report_init(report, options, err, clock.now());
        scan_search_plan(search, options);
        scan_scheduler scheduler;
        scan_scheduler_init(scheduler, options, runner, clock, search, report);
        scan_scheduler_run(scheduler);
        listed = scan_search_listing(search, relays);
        std::fclose(err);
    }

    const scan_job* job(const std::string& channel) const {
        for (const auto& each : search.jobs) {
            if (each->channel_id == channel) {
                return each.get();
            }
        }
        return nullptr;
    }

    // The channel ids the listing gives the streams of network_id.
    std::vector<std::string> channels_of(int32_t network_id) const {
        std::vector<std::string> channels;
        for (const catalog_network& network : listed.networks) {
            for (const catalog_transport_stream& stream : network.transport_streams) {
                if (network.network_id == network_id) {
                    channels.push_back(stream.channel_id);
                }
            }
        }
        return channels;
    }
};

const std::vector<bool> gr_only = {true, false, false};
const std::vector<bool> bs_only = {false, true, false};
const std::vector<bool> cs_only = {false, false, true};

TEST(band_plan, holds_the_channels_a_tuner_can_be_asked_for_and_nothing_else) {
    struct case_t {
        const char* id;
        scan_tuner_type type;
        bool in_plan;
    };
    const case_t cases[] = {
        {"BS01_0", scan_tuner_type::BS, true},  {"BS23_7", scan_tuner_type::BS, true},
        {"BS15_1", scan_tuner_type::BS, true},  {"BS00_1", scan_tuner_type::BS, false},
        {"BS14_0", scan_tuner_type::BS, false}, {"BS25_0", scan_tuner_type::BS, false},
        {"BS01_8", scan_tuner_type::BS, false}, {"BS15_63", scan_tuner_type::BS, false},
        {"BS1_0", scan_tuner_type::BS, false},  {"CS2", scan_tuner_type::CS, true},
        {"CS24", scan_tuner_type::CS, true},    {"CS3", scan_tuner_type::CS, false},
        {"CS26", scan_tuner_type::CS, false},   {"CS02", scan_tuner_type::CS, false},
        {"CS0", scan_tuner_type::CS, false},    {"13", scan_tuner_type::GR, true},
        {"62", scan_tuner_type::GR, true},      {"12", scan_tuner_type::GR, false},
        {"63", scan_tuner_type::GR, false},     {"27a", scan_tuner_type::GR, false},
        {"", scan_tuner_type::GR, false},       {"BS15_0", scan_tuner_type::CS, false},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(scan_channel_in_plan(c.id, c.type), c.in_plan) << c.id;
    }
}

TEST(band_plan, finds_the_transponder_of_each_published_centre_frequency_and_back) {
    // The centre frequencies of the BS and 110 degrees CS channel plans, in MHz as published.
    struct case_t {
        scan_tuner_type type;
        double megahertz;
        int32_t transponder;
    };
    const case_t cases[] = {
        {scan_tuner_type::BS, 11727.48, 1},  {scan_tuner_type::BS, 11765.84, 3},
        {scan_tuner_type::BS, 11996.00, 15}, {scan_tuner_type::BS, 12149.44, 23},
        {scan_tuner_type::CS, 12291.00, 2},  {scan_tuner_type::CS, 12331.00, 4},
        {scan_tuner_type::CS, 12731.00, 24}, {scan_tuner_type::BS, 11700.00, -1},
        {scan_tuner_type::BS, 12291.00, -1}, {scan_tuner_type::CS, 12149.44, -1},
        {scan_tuner_type::CS, 12760.00, -1}, {scan_tuner_type::GR, 11727.48, -1},
    };
    for (const case_t& c : cases) {
        const auto frequency = static_cast<int32_t>(c.megahertz * 100 + 0.5);
        EXPECT_EQ(satellite_transponder(c.type, frequency), c.transponder) << c.megahertz;
        if (c.transponder > 0) {
            // A little off the centre is still that transponder.
            EXPECT_EQ(satellite_transponder(c.type, frequency + 500), c.transponder);
            EXPECT_EQ(satellite_transponder(c.type, frequency - 500), c.transponder);
            EXPECT_EQ(satellite_transponder_centre(c.type, c.transponder), frequency);
        }
    }
}

// A BS NIT of 2,000 streams with transport_stream_ids from 0x4000 on, in sections of 150, whose
// BS15_0 carries the NIT and its own SDT alone.
sb::bytes hostile_bs_stream() {
    std::vector<sb::nit_entry> entries;
    for (int k = 0; k < 2000; ++k) {
        entries.push_back({0x4000 + k, 4, {}});
    }
    sb::stream out;
    const int per_section = 150;
    const int sections = (2000 + per_section - 1) / per_section;
    for (int section = 0; section < sections; ++section) {
        sb::section_fields fields;
        fields.table_id = 0x40;
        fields.table_id_extension = 4;
        fields.section_number = section;
        fields.last_section_number = sections - 1;
        const auto first = entries.begin() + section * per_section;
        const auto last = section == sections - 1 ? entries.end() : first + per_section;
        out.add_section(0x10, sb::nit_section(4, std::vector<sb::nit_entry>(first, last), fields));
    }
    sb::section_fields sdt;
    sdt.table_id = 0x42;
    sdt.table_id_extension = 0x40F0;
    sb::sdt_service service;
    service.service_id = 101;
    const std::vector<sb::sdt_service> services = {service};
    out.add_section(0x11, sb::sdt_section(sdt, 4, services));
    return out.data;
}

TEST(network_search, tunes_a_hostile_nit_only_on_channels_of_the_band_plan_each_once) {
    fake_scan scan(bs_only, {}, true);
    scan.runner.streams["BS15_0"] = hostile_bs_stream();
    scan.run();
    const std::vector<std::string>& tuned = scan.runner.tuned;
    EXPECT_LE(tuned.size(), 12u * 8u);
    EXPECT_EQ(std::set<std::string>(tuned.begin(), tuned.end()).size(), tuned.size());
    for (const std::string& channel : tuned) {
        EXPECT_TRUE(scan_channel_in_plan(channel, scan_tuner_type::BS)) << channel;
    }
    // Every stream is listed all the same, and those outside the plan are noted once.
    EXPECT_EQ(scan.channels_of(4).size(), 2000u);
    const auto outside = std::count_if(
        scan.search.notes.begin(), scan.search.notes.end(),
        [](const scan_note& note) { return note.kind == scan_note_kind::outside_plan; });
    EXPECT_EQ(outside, 1);
}

// The streams of a CS network on the transponders given.
std::vector<ss::satellite_stream> cs_streams(int network_id, const std::vector<int>& transponders) {
    std::vector<ss::satellite_stream> streams;
    for (const int transponder : transponders) {
        streams.push_back({ss::cs_transport_stream_id(network_id, transponder),
                           {network_id * 100 + transponder}});
    }
    return streams;
}

TEST(network_search, tunes_no_channel_of_the_wrong_cs_network_once_one_nit_says_where_they_are) {
    // Network 6 where the fixed candidates of network 7 begin (CS4, CS6, CS12, CS14), as seen on
    // the air; network 7 on the rest.
    const std::vector<ss::satellite_stream> six = cs_streams(6, {2, 4, 6, 12, 14});
    const std::vector<ss::satellite_stream> seven = cs_streams(7, {18, 20, 22});
    struct case_t {
        const char* name;
        bool nit_other;
        std::vector<std::string> tuned;
    };
    const case_t cases[] = {
        // The NIT other names network 7's channels.
        {"NIT other", true, {"CS2", "CS18"}},
        // Without one, the NIT actual of network 6 still says which channels are its own: the
        // candidates left are tried, CS16 without signal.
        {"NIT actual alone", false, {"CS2", "CS16", "CS18"}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ss::announced_network> six_announces;
        std::vector<ss::announced_network> seven_announces;
        if (c.nit_other) {
            six_announces = {{7, seven}};
            seven_announces = {{6, six}};
        }
        fake_scan scan(cs_only, {}, true);
        for (size_t index = 0; index < six.size(); ++index) {
            const int transponder = (six[index].transport_stream_id >> 4) & 0x1F;
            scan.runner.streams["CS" + std::to_string(transponder)] =
                ss::satellite(6, "CS", six, index, {}, six_announces);
        }
        scan.runner.streams["CS18"] = ss::satellite(7, "CS", seven, 0, {}, seven_announces);
        scan.run();
        EXPECT_EQ(scan.runner.tuned, c.tuned);
        EXPECT_TRUE(scan.listed.complete);
        EXPECT_EQ(scan.channels_of(7), (std::vector<std::string>{"CS18", "CS20", "CS22"}));
    }
}

TEST(network_search, ends_a_channel_that_sends_no_sdt_other_after_its_repetition_interval) {
    // Each BS stream served on its own channel with its NIT and own SDT only.
    const std::vector<ss::satellite_stream> bs = ss::bs_streams();
    std::vector<int> others;
    for (const ss::satellite_stream& stream : bs) {
        others.push_back(stream.transport_stream_id);
    }
    fake_scan scan(bs_only, {}, true);
    const char* channels[] = {"BS15_0", "BS15_1", "BS01_0", "BS03_0"};
    for (size_t index = 0; index < bs.size(); ++index) {
        scan.runner.streams[channels[index]] = ss::satellite(4, "BS", bs, index, others);
    }
    scan.run();
    EXPECT_TRUE(scan.listed.complete);
    for (const char* channel : channels) {
        SCOPED_TRACE(channel);
        const scan_job* job = scan.job(channel);
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->state, scan_job_state::found);
        // The last of them completes the network's tables, and so ends at once.
        const auto read = job->finished_at - job->started;
        EXPECT_GE(read, job->complete ? milliseconds(0) : sdt_other_interval);
        EXPECT_LT(read, (job->complete ? milliseconds(0) : sdt_other_interval) + milliseconds(100));
    }
    EXPECT_LT(scan.clock.time - scan_time{}, 3 * sdt_other_interval + milliseconds(500));
    // A channel that sends an SDT other is read on for the rest: here to its timeout.
    fake_scan partial(bs_only, {}, true);
    partial.runner.streams["BS15_0"] = ss::satellite(4, "BS", bs, 0, {others[2], others[3]});
    partial.run();
    EXPECT_EQ(partial.job("BS15_0")->state, scan_job_state::timed_out);
}

const int32_t network_a = 0x7FE8;

// The notes of kind the search made, as "asked>channel".
std::vector<std::string> notes_of(const fake_scan& scan, scan_note_kind kind) {
    std::vector<std::string> out;
    for (const scan_note& note : scan.search.notes) {
        if (note.kind == kind) {
            out.push_back(note.asked + ">" + note.channel);
        }
    }
    return out;
}

TEST(network_search, lists_a_terrestrial_stream_where_its_descriptor_says_it_is_carried) {
    struct case_t {
        const char* name;
        std::map<std::string, sb::bytes> streams;
        std::vector<std::string> listed;
        std::vector<std::string> delivered_elsewhere;
        std::vector<std::string> unnamed_relays;
        bool elsewhere_only;
        bool unscanned; // a channel asked for was not where the tuner went
    };
    const sb::bytes on_27 = ss::terrestrial(27, network_a, "A", 2);
    const case_t cases[] = {
        // A tuner that delivers 27 whatever it is asked for: listed on 27 alone.
        {"tuned elsewhere",
         {{"25", on_27}, {"26", on_27}, {"27", on_27}},
         {"27"},
         {"25>27", "26>27"},
         {},
         false,
         true},
        // Relays whose descriptor names 27 alone, where 27 itself gave nothing: kept as
        // received, noted, and the scan is not complete.
        {"relays unnamed",
         {{"25", on_27}, {"26", on_27}},
         {"25"},
         {},
         {"25>27", "26>27"},
         true,
         false},
        // A relay that the descriptor names.
        {"relay named",
         {{"26", ss::terrestrial(27, network_a, "A", 2, 0, {26})},
          {"27", ss::terrestrial(27, network_a, "A", 2, 3, {26})}},
         {"26"},
         {},
         {},
         false,
         false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        fake_scan scan(gr_only, {25, 26, 27}, false);
        scan.runner.streams = c.streams;
        scan.run();
        EXPECT_EQ(scan.channels_of(network_a), c.listed);
        EXPECT_EQ(notes_of(scan, scan_note_kind::delivered_elsewhere), c.delivered_elsewhere);
        EXPECT_EQ(notes_of(scan, scan_note_kind::unnamed_relay), c.unnamed_relays);
        EXPECT_EQ(scan_search_found_elsewhere_only(scan.search), c.elsewhere_only);
        EXPECT_EQ(scan_search_channels_unscanned(scan.search), c.unscanned);
    }
}

TEST(network_search, notes_a_satellite_channel_that_delivered_another_stream) {
    const std::vector<ss::satellite_stream> bs = ss::bs_streams();
    const int bs15_1 = bs[1].transport_stream_id;
    struct case_t {
        const char* name;
        std::map<std::string, sb::bytes> streams;
        std::vector<std::string> delivered_elsewhere;
        bool elsewhere_only; // BS01_0 came from no channel that names it
    };
    const sb::bytes bs15_0 = ss::satellite(4, "BS", bs, 0);
    const case_t cases[] = {
        // Asked for BS15_0, the tuner delivers the stream of BS01_0 (another frequency).
        {"transponder", {{"BS15_0", ss::satellite(4, "BS", bs, 2)}}, {"BS15_0>BS01_0"}, true},
        // Asked for BS15_1, whose SDT BS15_0 left out, the tuner delivers BS15_0 again: it
        // does not select the slot.
        {"slot",
         {{"BS15_0", ss::satellite(4, "BS", bs, 0, {bs15_1})},
          {"BS15_1", ss::satellite(4, "BS", bs, 0, {bs15_1})}},
         {"BS15_1>BS15_0"},
         false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        fake_scan scan(bs_only, {}, true);
        scan.runner.streams = c.streams;
        scan.run();
        EXPECT_EQ(notes_of(scan, scan_note_kind::delivered_elsewhere), c.delivered_elsewhere);
        EXPECT_EQ(scan_search_found_elsewhere_only(scan.search),
                  std::string(c.name) == "transponder");
        // The BS network was found: its own NIT lists its streams, wherever the tuner went.
        EXPECT_FALSE(scan_search_channels_unscanned(scan.search));
    }
    // A tuner that delivers BS15_0 whatever it is asked for: the CS networks were never
    // looked for where they are, though every stream that came was tuned as its channel names.
    fake_scan anywhere({false, true, true}, {}, true);
    for (const satellite_network_plan& plan : satellite_network_plans()) {
        for (const std::string& channel : plan.candidates) {
            anywhere.runner.streams[channel] = bs15_0;
        }
    }
    anywhere.run();
    EXPECT_FALSE(anywhere.channels_of(4).empty());
    EXPECT_TRUE(anywhere.channels_of(6).empty());
    EXPECT_FALSE(scan_search_found_elsewhere_only(anywhere.search));
    EXPECT_TRUE(scan_search_channels_unscanned(anywhere.search));
}

} // namespace
