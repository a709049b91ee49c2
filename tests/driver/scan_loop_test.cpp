#include "driver/scan_loop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "stream_builder.h"

namespace sb = stream_builder;

namespace {

// A stage that notes the packets it is offered and ends the scan at a chosen one.
class counting_stage final : public scan_stage {
  public:
    explicit counting_stage(uint64_t end_at = 0) : end_at_(end_at) {}
    scan_result process_packet(const ts_reader& reader, int32_t run_mode) override {
        seen.push_back(reader.delivered_packets);
        modes.push_back(run_mode);
        return reader.delivered_packets == end_at_ ? scan_result::scan_end
                                                   : scan_result::scan_continue;
    }
    std::vector<uint64_t> seen;
    std::vector<int32_t> modes;

  private:
    uint64_t end_at_;
};

// Ten packets of one PID, counted on from 0.
std::vector<uint8_t> ten_packets() {
    sb::stream s;
    for (int i = 0; i < 10; ++i) {
        sb::packet_fields f;
        f.pid = 0x100;
        f.continuity_counter = i;
        s.add(sb::build_packet(f));
    }
    return s.data;
}

// Runs the loop over bytes with the stages in order; returns the packets the reader delivered.
uint64_t run_loop(std::vector<uint8_t> bytes, std::initializer_list<scan_stage*> stages) {
    FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    scan_stage_list list;
    for (scan_stage* stage : stages) {
        EXPECT_TRUE(scan_stage_list_append(list, *stage));
    }
    ts_reader reader;
    ts_reader_init(reader);
    scan_loop_run(reader, file, list, 3);
    std::fclose(file);
    return reader.delivered_packets;
}

} // namespace

TEST(scan_loop, offers_every_packet_to_every_stage_in_order) {
    counting_stage first;
    counting_stage second;
    EXPECT_EQ(run_loop(ten_packets(), {&first, &second}), 10u);
    const std::vector<uint64_t> all{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(first.seen, all);
    EXPECT_EQ(second.seen, all);
    EXPECT_EQ(second.modes, std::vector<int32_t>(10, 3));
}

TEST(scan_loop, scan_end_stops_at_once) {
    // The first stage ends the scan with packet 4: the second never sees packet 4, and no
    // further packet is read.
    counting_stage first(4);
    counting_stage second;
    EXPECT_EQ(run_loop(ten_packets(), {&first, &second}), 4u);
    EXPECT_EQ(first.seen, (std::vector<uint64_t>{1, 2, 3, 4}));
    EXPECT_EQ(second.seen, (std::vector<uint64_t>{1, 2, 3}));
}

TEST(scan_loop, without_stages_reads_to_the_end) {
    EXPECT_EQ(run_loop(ten_packets(), {}), 10u);
}

TEST(scan_loop, list_is_bounded) {
    counting_stage stage;
    scan_stage_list list;
    for (int32_t i = 0; i < scan_stage_list_capacity; ++i) {
        EXPECT_TRUE(scan_stage_list_append(list, stage));
    }
    EXPECT_FALSE(scan_stage_list_append(list, stage));
    EXPECT_EQ(list.count, scan_stage_list_capacity);
}
