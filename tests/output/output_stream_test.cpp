// The standard-output writer's first failed write is its last: a descriptor that fails (a full
// device) and is then made writable again behind the stream's back gets nothing more.
#include "output/output_stream.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "run_satsi.h"

namespace {

// The whole content of the file at path.
std::string file_text(const std::string& path) {
    std::string text;
    FILE* file = std::fopen(path.c_str(), "rb");
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        text.push_back(static_cast<char>(c));
    }
    std::fclose(file);
    return text;
}

TEST(output_stream, writes_nothing_after_its_first_failed_write) {
    for (const bool first_write_fails : {true, false}) {
        SCOPED_TRACE(first_write_fails ? "the first write fails" : "a later write fails");
        const std::string path = stream_builder::temp_file({});
        const int file = open(path.c_str(), O_WRONLY | O_TRUNC);
        const int full = open("/dev/full", O_WRONLY);
        ASSERT_GE(file, 0);
        ASSERT_GE(full, 0);
        // The stream's descriptor: a copy of the file or of the full device, swapped under it.
        const int fd = dup(first_write_fails ? full : file);
        char buffer[16];
        output_stream stream{fd, 0};
        FILE* out = output_stream_open(stream, buffer, output_buffering::whole_buffer);
        ASSERT_NE(out, nullptr);
        std::fputs("before\n", out);
        if (!first_write_fails) {
            EXPECT_EQ(std::fflush(out), 0);
            dup2(full, fd);
            std::fputs("lost\n", out);
        }
        EXPECT_NE(std::fflush(out), 0);
        EXPECT_EQ(stream.error, ENOSPC);
        dup2(file, fd); // writable again: a write that were still made would land in the file
        std::fputs("after, longer than the stream's buffer of sixteen bytes\n", out);
        std::fflush(out);
        EXPECT_NE(std::ferror(out), 0);
        std::fclose(out);
        EXPECT_EQ(file_text(path), first_write_fails ? "" : "before\n");
        EXPECT_EQ(stream.error, ENOSPC);
        close(fd);
        close(full);
        close(file);
    }
}

} // namespace
