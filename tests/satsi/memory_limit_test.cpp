// satsi in an address space barely larger than its libraries: it allocates nothing of its own
// (no operator new, no libstdc++) but the input stream, so that a run that can start at all
// either says it has no memory for that or scans to the end and writes what it writes without a
// limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_satsi.h"
#include "stream_builder.h"

namespace sb = stream_builder;

TEST(satsi_memory, any_address_space_it_starts_in_gives_the_whole_output) {
    if (sb::built_with_address_sanitizer()) {
        GTEST_SKIP() << "the sanitizer's shadow memory does not fit a small address space";
    }
    const std::vector<sb::nit_entry> entries{
        {0x4010, 4, sb::satellite_delivery_descriptor({})},
    };
    sb::section_fields sdt;
    sdt.table_id = 0x42;
    sdt.table_id_extension = 0x4010;
    const std::vector<sb::sdt_service> services{
        {.service_id = 101,
         .descriptors =
             sb::service_descriptor(1, sb::bytes{0x0E, 'B', 'S'}, sb::bytes{0x0E, 'O', 'n', 'e'})}};
    sb::stream stream;
    stream.add_section(0x10, sb::nit_section(4, entries));
    stream.add_section(0x11, sb::sdt_section(sdt, 4, services));
    const std::string path = sb::temp_file(stream.data);
    const sb::run_output unlimited = sb::run_program(SATSI_BINARY, {path, "4"});
    ASSERT_EQ(unlimited.status, 0);
    ASSERT_NE(unlimited.out, "");

    int whole = 0;
    bool refused = false;
    for (int kib = 1024; kib < 65536 && whole < 4; kib += 16) {
        const sb::run_output run =
            sb::run_program("/usr/bin/prlimit",
                            {"--as=" + std::to_string(kib * 1024), "--", SATSI_BINARY, path, "4"});
        if (run.status == 127) {
            continue; // the loader could not map the C library
        }
        SCOPED_TRACE(kib);
        EXPECT_EQ(run.err, "");
        if (run.status == 1 && whole == 0) {
            EXPECT_EQ(run.out, "memory allocation error.\n");
            refused = true;
            continue;
        }
        ++whole;
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, unlimited.out);
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(whole, 4);
}
