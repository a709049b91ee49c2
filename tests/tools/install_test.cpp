// The manual page renders, `cmake --install` lays out what a user gets, and `cpack -G DEB`
// packs the same files.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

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

// The text of a field of a Debian copyright file as written: the continuation lines without
// their leading space, the lone " ." lines that stand for empty ones as empty lines.
std::string copyright_field_text(const std::string& copyright, const std::string& field) {
    const std::string::size_type start = copyright.find("\n" + field + ":");
    if (start == std::string::npos) {
        return "";
    }
    std::string text;
    std::string::size_type line = copyright.find('\n', start + 1);
    while (line != std::string::npos && line + 1 < copyright.size() && copyright[line + 1] == ' ') {
        const std::string::size_type end = copyright.find('\n', line + 1);
        std::string content = copyright.substr(line + 2, end - line - 2);
        text += (content == "." ? "" : content) + "\n";
        line = end;
    }
    return text;
}

} // namespace

TEST(manual_page, both_pages_render_every_section_without_a_warning) {
    if (std::string(SATSI_GROFF).empty()) {
        GTEST_SKIP() << "groff not found (Debian package groff-base)";
    }
    struct page_t {
        const char* path;
        std::vector<const char*> headings;
    };
    const page_t pages[] = {
        {SATSI_MAN_PAGE, {"NAME", "SYNOPSIS", "DESCRIPTION", "MODES", "EXIT STATUS", "EXAMPLES"}},
        {SATSI_CHANNELS_MAN_PAGE,
         {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "FORMATS", "JSON DOCUMENT", "EXIT STATUS",
          "DIAGNOSTICS", "EXAMPLES"}},
        {SATSI_SCAN_MAN_PAGE,
         {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "LIVE VIEW", "SIGNALS", "EXIT STATUS",
          "EXAMPLES"}},
    };
    for (const page_t& manual : pages) {
        SCOPED_TRACE(manual.path);
        // -ww turns on every warning; -P-cbu asks grotty for plain text without emphasis.
        const sb::run_output page =
            sb::run_program(SATSI_GROFF, {"-man", "-Tutf8", "-ww", "-P-cbu", manual.path});
        EXPECT_EQ(page.status, 0);
        EXPECT_EQ(page.err, "");
        for (const char* heading : manual.headings) {
            EXPECT_NE(page.out.find(std::string("\n") + heading + "\n"), std::string::npos)
                << heading;
        }
    }
}

TEST(install, lays_out_the_binary_the_manual_page_the_readme_and_the_licence) {
    const std::string prefix = sb::temp_directory();
    const sb::run_output install =
        sb::run_program(SATSI_CMAKE, {"--install", SATSI_BUILD_DIR, "--prefix", prefix});
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    EXPECT_EQ(files_below(prefix),
              (std::set<std::string>{"bin/satsi", "bin/satsi-channels", "share/doc/satsi/README.md",
                                     "share/doc/satsi/copyright", "share/man/man1/satsi.1.gz",
                                     "share/man/man1/satsi-channels.1.gz", "bin/satsi-scan",
                                     "share/man/man1/satsi-scan.1.gz"}));

    const std::string binary = prefix + "/bin/satsi";
    const sb::run_output usage = sb::run_program(binary, {});
    EXPECT_EQ(usage.status, 1);
    EXPECT_EQ(usage.out.substr(0, usage.out.find('\n') + 1),
              "usage: " + binary + " <file> [mode]\n");

    const sb::run_output version = sb::run_program(prefix + "/bin/satsi-channels", {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("satsi-channels ", 0), 0u) << version.out;

    const sb::run_output scan_version = sb::run_program(prefix + "/bin/satsi-scan", {"--version"});
    EXPECT_EQ(scan_version.status, 0);
    EXPECT_EQ(scan_version.out.rfind("satsi-scan ", 0), 0u) << scan_version.out;

    if (!std::string(SATSI_GZIP).empty()) {
        for (const auto& [name, source] :
             {std::pair{"satsi.1.gz", SATSI_MAN_PAGE},
              std::pair{"satsi-channels.1.gz", SATSI_CHANNELS_MAN_PAGE},
              std::pair{"satsi-scan.1.gz", SATSI_SCAN_MAN_PAGE}}) {
            const sb::run_output page =
                sb::run_program(SATSI_GZIP, {"-dc", prefix + "/share/man/man1/" + name});
            EXPECT_EQ(page.status, 0) << name;
            EXPECT_EQ(page.out, sb::read_file(source)) << name;
        }
    }
}

TEST(install, copyright_file_is_machine_readable_and_holds_the_licence_text) {
    const std::string copyright = sb::read_file(SATSI_COPYRIGHT_FILE);
    EXPECT_EQ(copyright.substr(0, copyright.find('\n')),
              "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/");
    EXPECT_NE(copyright.find("\nFiles: *\nCopyright: 2026 satsi developers\nLicense: Expat\n"),
              std::string::npos)
        << copyright;
    // The licence text below the License field is LICENSE's, past its title and copyright line.
    const std::string license = sb::read_file(SATSI_LICENSE_FILE);
    const std::string text = copyright_field_text(copyright, "License");
    ASSERT_FALSE(text.empty()) << copyright;
    EXPECT_EQ(license.substr(license.find("Permission is hereby granted")), text);
    EXPECT_NE(license.find("Copyright (c) 2026 satsi developers\n"), std::string::npos);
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
    // The project, not a placeholder address: it has no mail address of its own.
    const sb::run_output maintainer =
        sb::run_program(SATSI_DPKG_DEB, {"--field", deb, "Maintainer"});
    EXPECT_EQ(maintainer.out, "satsi developers\n");

    const sb::run_output contents = sb::run_program(SATSI_DPKG_DEB, {"--contents", deb});
    for (const char* path :
         {"./usr/bin/satsi", "./usr/bin/satsi-channels", "./usr/share/man/man1/satsi.1.gz",
          "./usr/share/man/man1/satsi-channels.1.gz", "./usr/share/doc/satsi/copyright",
          "./usr/bin/satsi-scan", "./usr/share/man/man1/satsi-scan.1.gz"}) {
        EXPECT_NE(contents.out.find(path), std::string::npos) << path << "\n" << contents.out;
    }
    const std::string unpacked = sb::temp_directory();
    ASSERT_EQ(sb::run_program(SATSI_DPKG_DEB, {"--extract", deb, unpacked}).status, 0);
    EXPECT_EQ(sb::read_file(unpacked + "/usr/share/doc/satsi/copyright"),
              sb::read_file(SATSI_COPYRIGHT_FILE));
}
