// The manual page renders, `cmake --install` lays out what a user gets, and `cpack -G DEB`
// packs the same files.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "run_satsi.h"
#include "stream_builder.h"

namespace sb = stream_builder;
namespace fs = std::filesystem;

namespace {

// The regular files below root, as paths relative to it.
std::set<std::string> files_below(const fs::path& root) {
    std::set<std::string> out;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            out.insert(fs::relative(entry.path(), root).string());
        }
    }
    return out;
}

} // namespace

TEST(manual_page, renders_every_section_without_a_warning) {
    if (std::string(SATSI_GROFF).empty()) {
        GTEST_SKIP() << "groff not found (Debian package groff-base)";
    }
    // -ww turns on every warning; -P-cbu asks grotty for plain text without emphasis.
    const sb::run_output page =
        sb::run_program(SATSI_GROFF, {"-man", "-Tutf8", "-ww", "-P-cbu", SATSI_MAN_PAGE});
    EXPECT_EQ(page.status, 0);
    EXPECT_EQ(page.err, "");
    for (const char* heading :
         {"NAME", "SYNOPSIS", "DESCRIPTION", "MODES", "EXIT STATUS", "EXAMPLES"}) {
        EXPECT_NE(page.out.find(std::string("\n") + heading + "\n"), std::string::npos) << heading;
    }
}

TEST(install, lays_out_the_binary_the_manual_page_and_the_readme) {
    const std::string prefix = sb::temp_directory();
    const sb::run_output install =
        sb::run_program(SATSI_CMAKE, {"--install", SATSI_BUILD_DIR, "--prefix", prefix});
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    EXPECT_EQ(files_below(prefix), (std::set<std::string>{"bin/satsi", "share/doc/satsi/README.md",
                                                          "share/man/man1/satsi.1.gz"}));

    const std::string binary = prefix + "/bin/satsi";
    const sb::run_output usage = sb::run_program(binary, {});
    EXPECT_EQ(usage.status, 1);
    EXPECT_EQ(usage.out.substr(0, usage.out.find('\n') + 1),
              "usage: " + binary + " <file> [mode]\n");

    if (!std::string(SATSI_GZIP).empty()) {
        const sb::run_output page =
            sb::run_program(SATSI_GZIP, {"-dc", prefix + "/share/man/man1/satsi.1.gz"});
        EXPECT_EQ(page.status, 0);
        EXPECT_EQ(page.out, sb::read_file(SATSI_MAN_PAGE));
    }
}

TEST(debian_package, holds_the_installed_files_and_its_control_fields) {
    if (std::string(SATSI_DPKG_DEB).empty()) {
        GTEST_SKIP() << "dpkg-deb not found";
    }
    const std::string dir = sb::temp_directory();
    const sb::run_output pack = sb::run_program(
        SATSI_CPACK, {"-G", "DEB", "--config", SATSI_BUILD_DIR "/CPackConfig.cmake", "-B", dir});
    ASSERT_EQ(pack.status, 0) << pack.out << pack.err;
    std::string deb;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() == ".deb") {
            deb = entry.path().string();
        }
    }
    ASSERT_FALSE(deb.empty()) << pack.out;

    const sb::run_output fields =
        sb::run_program(SATSI_DPKG_DEB, {"--field", deb, "Package", "Section", "Priority"});
    EXPECT_EQ(fields.out, "Package: satsi\nSection: utils\nPriority: optional\n");
    const sb::run_output depends = sb::run_program(SATSI_DPKG_DEB, {"--field", deb, "Depends"});
    EXPECT_NE(depends.out.find("libc6"), std::string::npos) << depends.out;
    const sb::run_output maintainer =
        sb::run_program(SATSI_DPKG_DEB, {"--field", deb, "Maintainer"});
    EXPECT_NE(maintainer.out.find('@'), std::string::npos) << maintainer.out;

    const sb::run_output contents = sb::run_program(SATSI_DPKG_DEB, {"--contents", deb});
    for (const char* path : {"./usr/bin/satsi", "./usr/share/man/man1/satsi.1.gz"}) {
        EXPECT_NE(contents.out.find(path), std::string::npos) << path << "\n" << contents.out;
    }
}
