// satsi on the bundled sample recording, end to end: every mode byte for byte against the
// expected Shift_JIS output, and the recording itself the same on every run of its writer.
#include <gtest/gtest.h>

#include <string>

#include "run_satsi.h"
#include "stream_builder.h"

namespace sb = stream_builder;

TEST(sample_recording, every_mode_prints_the_expected_bytes) {
    // The CS recording's NIT and SDT actual come in two sections; satsi shows section 0 of each.
    const struct {
        const char* recording;
        const char* expected;
    } samples[] = {{SATSI_SAMPLE_RECORDING, "sample"}, {SATSI_SAMPLE_CS, "sample-cs"}};
    for (const auto& sample : samples) {
        for (const char* mode : {"1", "2", "3", "4", "5"}) {
            SCOPED_TRACE(std::string(sample.expected) + " mode " + mode);
            const std::string expected = sb::read_file(std::string(SATSI_EXPECTED_DIR) + "/" +
                                                       sample.expected + "-mode" + mode + ".txt");
            ASSERT_FALSE(expected.empty());
            const sb::run_output run = sb::run_program(SATSI_BINARY, {sample.recording, mode});
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.out, expected);
        }
    }
}

TEST(sample_recording, is_written_the_same_on_every_run) {
    const std::string path = sb::temp_directory() + "/sample.ts";
    const sb::run_output write = sb::run_program(SATSI_SAMPLE_WRITER, {path});
    ASSERT_EQ(write.status, 0) << write.err;
    const std::string again = sb::read_file(path);
    EXPECT_GT(again.size(), 2'000'000u);
    EXPECT_EQ(again.size() % 188, 0u);
    EXPECT_TRUE(again == sb::read_file(SATSI_SAMPLE_RECORDING)); // 4 MB: no dump on failure
}
