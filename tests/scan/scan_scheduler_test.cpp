// The scheduler over a stand-in runner and clock: no processes and no sleeping. Which tuner gets
// which channel, what a tuner that gives no stream costs, the cuts at the timeouts and at an
// interrupt, and the verdicts on the tuners at the end.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "scan/scan_report.h"
#include "scan/scan_scheduler.h"
#include "scan/scan_search.h"

namespace {

using milliseconds = std::chrono::milliseconds;

// What a tuner does when it is given a channel.
struct fake_tuning {
    int64_t ends_after_ms = -1; // the command ends on its own then; -1: only when cut
    uint64_t bytes_per_ms = 0;  // 0: it writes nothing
    bool complete = false;      // its tables are complete when it ends
    int spawn_error = 0;
    int exit_status = 0;
    std::string message;
};

// A runner whose readings follow a script of (tuner, channel) and the fake clock.
struct fake_runner final : scan_runner {
    std::function<fake_tuning(size_t, const std::string&)> script;
    scan_clock* clock = nullptr;
    struct running {
        fake_tuning tuning;
        scan_time started;
        scan_cut cut = scan_cut::none;
    };
    std::map<int, running> by_tuner;
    std::vector<std::pair<size_t, std::string>> started; // every start, in order

    int64_t elapsed_ms(const running& reading) {
        return std::chrono::duration_cast<milliseconds>(clock->now() - reading.started).count();
    }
    void start(scan_job& job, milliseconds) override {
        started.emplace_back(static_cast<size_t>(job.tuner), job.channel_id);
        by_tuner[job.tuner] = {script(static_cast<size_t>(job.tuner), job.channel_id), clock->now(),
                               scan_cut::none};
    }
    bool collect(scan_job& job) override {
        running& reading = by_tuner.at(job.tuner);
        const fake_tuning& tuning = reading.tuning;
        const int64_t elapsed = elapsed_ms(reading);
        const bool ended = tuning.ends_after_ms >= 0 && elapsed >= tuning.ends_after_ms;
        if (tuning.spawn_error == 0 && !ended && reading.cut == scan_cut::none) {
            return false;
        }
        job.spawn_error = tuning.spawn_error;
        job.cut = reading.cut;
        job.bytes = tuning.bytes_per_ms * static_cast<uint64_t>(elapsed);
        job.packets = job.bytes / 188;
        job.complete = ended && tuning.complete;
        job.took_section = job.packets > 0;
        job.exit = {ended, ended ? tuning.exit_status : -1, 0};
        job.message = tuning.message;
        by_tuner.erase(job.tuner);
        return true;
    }
    uint64_t bytes(const scan_job& job) override {
        running& reading = by_tuner.at(job.tuner);
        return reading.tuning.bytes_per_ms * static_cast<uint64_t>(elapsed_ms(reading));
    }
    void cut(scan_job& job, scan_cut cut) override {
        running& reading = by_tuner.at(job.tuner);
        reading.cut = reading.cut == scan_cut::none ? cut : reading.cut;
    }
    bool stopping(const scan_job& job) override {
        return by_tuner.at(job.tuner).cut != scan_cut::none;
    }
    // Its streams carry no tables the scheduler could end them for.
    bool own_tables_only(const scan_job&) override { return false; }
    void kill(scan_job&) override {}
    bool end_left_behind(scan_job&) override { return false; }
};

// A clock that moves by each wait, and says an ending signal came at interrupt_at.
struct fake_clock final : scan_clock {
    scan_time at{};
    scan_time interrupt_at = scan_time::max();
    scan_time now() override { return at; }
    bool wait(milliseconds tick) override {
        const bool before = at < interrupt_at;
        at += tick;
        return before && at >= interrupt_at;
    }
};

// The tunings of a working tuner: the listed channels carry a station, the others no signal
// (recpt1 exits 1 a second after it was asked).
fake_tuning working(const std::string& channel, const std::vector<std::string>& stations) {
    for (const std::string& station : stations) {
        if (station == channel) {
            return {300, 1000, true, 0, 0, ""};
        }
    }
    return {1000, 0, false, 0, 1, "Cannot tune to the specified channel"};
}

// A scan of the terrestrial channels over tuners that script describes.
struct scheduled_scan {
    scan_options options;
    fake_clock clock;
    fake_runner runner;
    scan_report report;
    scan_search search;
    scan_scheduler scheduler;
    FILE* err = std::fopen("/dev/null", "w");

    scheduled_scan(size_t tuners, const std::vector<int32_t>& channels,
                   std::function<fake_tuning(size_t, const std::string&)> script) {
        options.tuners.assign(tuners, scan_tuner{{"tuner", "{channel}"}, {true, true, true}});
        options.satellite = false;
        options.terrestrial_channels = channels;
        runner.script = std::move(script);
        runner.clock = &clock;
    }
    ~scheduled_scan() { std::fclose(err); }
    void run() {
        scan_report_init(report, options, err, clock.now());
        scan_search_plan(search, options);
        scan_scheduler_init(scheduler, options, runner, clock, search, report);
        scan_scheduler_run(scheduler);
    }
    const scan_job& job(const std::string& channel) const {
        for (const auto& entry : search.jobs) {
            if (entry->channel_id == channel) {
                return *entry;
            }
        }
        throw std::out_of_range(channel);
    }
    size_t starts_of(const std::string& channel) const {
        size_t count = 0;
        for (const auto& [tuner, started] : runner.started) {
            count += started == channel ? 1 : 0;
        }
        return count;
    }
};

const std::vector<int32_t> channels = {20, 21, 22, 23, 24, 25, 26, 27};
const std::vector<std::string> stations = {"22", "25", "27"};

TEST(scan_scheduler, a_tuner_that_gives_no_stream_hands_every_channel_to_one_that_works) {
    struct case_t {
        const char* name;
        fake_tuning failing; // what the first tuner does with every channel
    };
    const case_t cases[] = {
        {"busy: exits 1 at once", {0, 0, false, 0, 1, "Cannot open tuner device"}},
        {"cannot be started", {0, 0, false, ENOENT, 0, ""}},
        {"bytes but no packets", {100, 1, false, 0, 0, ""}},
        {"silent until cut", {-1, 0, false, 0, 0, ""}},
    };
    // The first tuner is given a station first: what it fails on is proven elsewhere.
    const std::vector<int32_t> station_first = {22, 20, 21, 23, 24, 25, 26, 27};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        scheduled_scan scan(2, station_first, [&](size_t tuner, const std::string& channel) {
            return tuner == 0 ? c.failing : working(channel, stations);
        });
        scan.run();
        for (const int32_t channel : channels) {
            const std::string id = std::to_string(channel);
            const scan_job& job = scan.job(id);
            const bool station = id == "22" || id == "25" || id == "27";
            EXPECT_EQ(job.state, station ? scan_job_state::found : scan_job_state::no_signal) << id;
            ASSERT_EQ(job.tried_on.size(), 2u) << id;
            EXPECT_TRUE(job.tried_on[1]) << id;
        }
        EXPECT_FALSE(scan_scheduler_lost_channels(scan.scheduler));
        EXPECT_EQ(scan_scheduler_tuner_verdict(scan.scheduler, 0), scan_tuner_verdict::failing);
        EXPECT_TRUE(scan_scheduler_tuner_covered(scan.scheduler, 0));
        EXPECT_EQ(scan_scheduler_tuner_verdict(scan.scheduler, 1), scan_tuner_verdict::working);
        EXPECT_EQ(scan.scheduler.tuners[0].last_message, c.failing.message);
    }
}

TEST(scan_scheduler, a_tuner_given_only_channels_without_signal_anywhere_is_not_blamed) {
    // Both tuners work, but the second is given no station: what it found nothing on, the
    // first found nothing on either.
    scheduled_scan scan(2, {22, 20, 24}, [&](size_t tuner, const std::string& channel) {
        return tuner == 0 ? working(channel, {"22"})
                          : fake_tuning{5000, 0, false, 0, 1, "Cannot tune"};
    });
    scan.run();
    EXPECT_EQ(scan.job("20").state, scan_job_state::no_signal);
    EXPECT_TRUE(scan.job("20").tried_on[0]);
    EXPECT_FALSE(scan_scheduler_lost_channels(scan.scheduler));
    EXPECT_EQ(scan_scheduler_tuner_verdict(scan.scheduler, 1), scan_tuner_verdict::working);
}

TEST(scan_scheduler, a_channel_without_signal_on_a_tuner_that_delivered_is_not_tuned_again) {
    // Both tuners work; the first station comes first, so that every later no-signal channel
    // met a tuner that had delivered already.
    const std::vector<int32_t> ordered = {22, 23, 24, 25, 26, 27};
    scheduled_scan scan(2, ordered, [&](size_t, const std::string& channel) {
        return working(channel, {"22", "23", "25", "27"});
    });
    scan.run();
    EXPECT_EQ(scan.starts_of("24"), 1u);
    EXPECT_EQ(scan.starts_of("26"), 1u);
    EXPECT_EQ(scan.job("26").state, scan_job_state::no_signal);
    EXPECT_FALSE(scan_scheduler_lost_channels(scan.scheduler));
    for (size_t tuner = 0; tuner < 2; ++tuner) {
        EXPECT_EQ(scan_scheduler_tuner_verdict(scan.scheduler, tuner), scan_tuner_verdict::working);
    }
}

TEST(scan_scheduler, tuners_that_never_deliver_lose_their_channels_and_say_so) {
    // One tuner of the type: nothing to compare it with. Two that both fail: the same.
    for (const size_t tuners : {size_t{1}, size_t{2}}) {
        SCOPED_TRACE(tuners);
        scheduled_scan scan(tuners, channels, [](size_t, const std::string&) {
            return fake_tuning{0, 0, false, 0, 1, "The tuner device is busy."};
        });
        scan.run();
        EXPECT_TRUE(scan_scheduler_lost_channels(scan.scheduler));
        for (size_t tuner = 0; tuner < tuners; ++tuner) {
            EXPECT_EQ(scan_scheduler_tuner_verdict(scan.scheduler, tuner),
                      scan_tuner_verdict::type_dead);
            EXPECT_EQ(scan.scheduler.tuners[tuner].last_message, "The tuner device is busy.");
        }
        // Each channel is tried once on each tuner and no more.
        for (const int32_t channel : channels) {
            EXPECT_EQ(scan.starts_of(std::to_string(channel)), tuners) << channel;
        }
    }
}

TEST(scan_scheduler, a_start_short_of_descriptors_waits_for_a_running_tuner_to_end) {
    // Three tuners, and room for one command at a time: a start while another command runs
    // fails with EMFILE.
    scheduled_scan scan(3, channels, [](size_t, const std::string&) { return fake_tuning{}; });
    scan.runner.script = [&](size_t, const std::string& channel) {
        return scan.runner.by_tuner.empty() ? working(channel, stations)
                                            : fake_tuning{0, 0, false, EMFILE, 0, ""};
    };
    scan.run();
    for (const int32_t channel : channels) {
        const std::string id = std::to_string(channel);
        const bool station = id == "22" || id == "25" || id == "27";
        EXPECT_EQ(scan.job(id).state, station ? scan_job_state::found : scan_job_state::no_signal)
            << id;
    }
    EXPECT_EQ(scan.scheduler.running_limit, 1u);
    EXPECT_FALSE(scan_scheduler_lost_channels(scan.scheduler));
    // A tuner the scan could not start a command on for want of descriptors is not blamed.
    for (size_t tuner = 0; tuner < 3; ++tuner) {
        EXPECT_EQ(scan_scheduler_tuner_verdict(scan.scheduler, tuner), scan_tuner_verdict::working);
    }
}

TEST(scan_scheduler, cuts_at_the_timeouts_and_at_an_interrupt_and_skips_what_waits) {
    scheduled_scan scan(1, {20, 21, 22, 23}, [](size_t, const std::string& channel) {
        if (channel == "20") {
            return fake_tuning{-1, 0, false, 0, 0, ""}; // silent
        }
        if (channel == "21") {
            return fake_tuning{-1, 1000, false, 0, 0, ""}; // streams, never completes
        }
        return fake_tuning{-1, 0, false, 0, 0, ""};
    });
    scan.options.no_signal_timeout_ms = 5000;
    scan.options.channel_timeout_ms = 20000;
    scan.clock.interrupt_at = scan_time{} + milliseconds(27000); // while 22 is tuned
    scan.run();
    const auto seconds = [](const scan_job& job) {
        return std::chrono::duration<double>(job.finished_at - job.started).count();
    };
    EXPECT_EQ(scan.job("20").state, scan_job_state::no_signal);
    EXPECT_NEAR(seconds(scan.job("20")), 5.0, 0.05);
    EXPECT_EQ(scan.job("21").state, scan_job_state::timed_out);
    EXPECT_NEAR(seconds(scan.job("21")), 20.0, 0.05);
    EXPECT_EQ(scan.job("22").state, scan_job_state::interrupted);
    EXPECT_EQ(scan.job("23").state, scan_job_state::skipped);
    EXPECT_TRUE(scan.scheduler.interrupted);
}

} // namespace
