// The manual page renders, `cmake --install` lays out what a user gets, and `cpack -G DEB`
// packs the same files.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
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

// Every file the install lays out, relative to its prefix: the completion files of the source
// tree among them, one per command and shell, as many as completions/ holds.
std::set<std::string> installed_files() {
    std::set<std::string> out{"bin/satsi",
                              "bin/satsi-channels",
                              "bin/satsi-scan",
                              "share/doc/satsi/README.md",
                              "share/doc/satsi/copyright",
                              "share/doc/satsi/changelog.Debian.gz",
                              "share/lintian/overrides/satsi",
                              "share/man/man1/satsi.1.gz",
                              "share/man/man1/satsi-channels.1.gz",
                              "share/man/man1/satsi-scan.1.gz"};
    for (const auto& [folder, destination] :
         {std::pair{"bash", "share/bash-completion/completions/"},
          std::pair{"zsh", "share/zsh/vendor-completions/"}}) {
        for (const fs::directory_entry& entry :
             fs::directory_iterator(fs::path(SATSI_COMPLETIONS_DIR) / folder)) {
            out.insert(destination + entry.path().filename().string());
        }
    }
    return out;
}

// Builds the Debian package from the build's install rules into a fresh folder, as the build's
// package target does (cpack with its own generator); its path, or empty when cpack failed.
std::string debian_package() {
    const std::string dir = sb::temp_directory();
    const sb::run_output pack =
        sb::run_program(SATSI_CPACK, {"--config", SATSI_BUILD_DIR "/CPackConfig.cmake", "-B", dir});
    EXPECT_EQ(pack.status, 0) << pack.out << pack.err;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() == ".deb") {
            return entry.path().string();
        }
    }
    return "";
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
        // ASCII is what man renders for under LC_ALL=C, with tty-char's fallbacks (<degree>):
        // a character without one there, a CJK one, is a warning.
        const std::vector<std::string> renderings[] = {{"-Tutf8"}, {"-Tascii", "-mtty-char"}};
        for (const std::vector<std::string>& device : renderings) {
            SCOPED_TRACE(device[0]);
            std::vector<std::string> args{"-man", "-ww", "-P-cbu"};
            args.insert(args.end(), device.begin(), device.end());
            args.emplace_back(manual.path);
            const sb::run_output page = sb::run_program(SATSI_GROFF, args);
            EXPECT_EQ(page.status, 0);
            EXPECT_EQ(page.err, "");
            for (const char* heading : manual.headings) {
                EXPECT_NE(page.out.find(std::string("\n") + heading + "\n"), std::string::npos)
                    << heading;
            }
        }
    }
}

TEST(install, lays_out_the_binary_the_manual_page_the_readme_and_the_licence) {
    const std::string prefix = sb::temp_directory();
    const sb::run_output install =
        sb::run_program(SATSI_CMAKE, {"--install", SATSI_BUILD_DIR, "--prefix", prefix});
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    const std::set<std::string> expected = installed_files();
    for (const char* name :
         {"share/bash-completion/completions/satsi",
          "share/bash-completion/completions/satsi-channels", "share/zsh/vendor-completions/_satsi",
          "share/zsh/vendor-completions/_satsi-channels",
          "share/bash-completion/completions/satsi-scan",
          "share/zsh/vendor-completions/_satsi-scan"}) {
        EXPECT_EQ(expected.count(name), 1u) << name;
    }
    EXPECT_EQ(files_below(prefix), expected);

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
    const std::string deb = debian_package();
    ASSERT_FALSE(deb.empty());

    const sb::run_output fields =
        sb::run_program(SATSI_DPKG_DEB, {"--field", deb, "Package", "Section", "Priority"});
    EXPECT_EQ(fields.out, "Package: satsi\nSection: utils\nPriority: optional\n");
    const sb::run_output depends = sb::run_program(SATSI_DPKG_DEB, {"--field", deb, "Depends"});
    EXPECT_NE(depends.out.find("libc6"), std::string::npos) << depends.out;
    // The project, not a placeholder address: it has no mail address of its own.
    const sb::run_output maintainer =
        sb::run_program(SATSI_DPKG_DEB, {"--field", deb, "Maintainer"});
    EXPECT_EQ(maintainer.out, "satsi developers\n");

    // Lintian wants the extended description's lines within 80 columns.
    const sb::run_output description =
        sb::run_program(SATSI_DPKG_DEB, {"--field", deb, "Description"});
    std::istringstream lines(description.out);
    int line_count = 0;
    for (std::string line; std::getline(lines, line); ++line_count) {
        EXPECT_LE(line.size(), 80u) << line;
    }
    EXPECT_GT(line_count, 2);

    const std::string unpacked = sb::temp_directory();
    ASSERT_EQ(sb::run_program(SATSI_DPKG_DEB, {"--extract", deb, unpacked}).status, 0);
    EXPECT_EQ(files_below(unpacked + "/usr"), installed_files());
    EXPECT_EQ(sb::read_file(unpacked + "/usr/share/doc/satsi/copyright"),
              sb::read_file(SATSI_COPYRIGHT_FILE));

    // The changelog as written, its first entry naming the package's version.
    const std::string changelog = sb::read_file(SATSI_DEBIAN_CHANGELOG);
    const sb::run_output version = sb::run_program(SATSI_DPKG_DEB, {"--field", deb, "Version"});
    EXPECT_EQ(changelog.rfind("satsi (" + version.out.substr(0, version.out.find('\n')) + ") ", 0),
              0u)
        << version.out << changelog;
    if (!std::string(SATSI_GZIP).empty()) {
        const sb::run_output shipped = sb::run_program(
            SATSI_GZIP, {"-dc", unpacked + "/usr/share/doc/satsi/changelog.Debian.gz"});
        EXPECT_EQ(shipped.out, changelog);
    }
}

TEST(debian_package, binaries_are_hardened_and_stripped) {
    if (std::string(SATSI_DPKG_DEB).empty() || std::string(SATSI_READELF).empty()) {
        GTEST_SKIP() << "dpkg-deb or readelf not found";
    }
    const std::string deb = debian_package();
    ASSERT_FALSE(deb.empty());
    const std::string unpacked = sb::temp_directory();
    ASSERT_EQ(sb::run_program(SATSI_DPKG_DEB, {"--extract", deb, unpacked}).status, 0);
    for (const char* name : {"satsi", "satsi-channels", "satsi-scan"}) {
        SCOPED_TRACE(name);
        const std::string binary = unpacked + "/usr/bin/" + name;
        const std::string elf =
            sb::run_program(SATSI_READELF, {"--wide", "--file-header", "--program-headers",
                                            "--dynamic", "--section-headers", binary})
                .out;
        if (SATSI_HARDENED) {
            // A position-independent executable: of type DYN, with the PIE flag in FLAGS_1.
            EXPECT_NE(elf.find("Type:                              DYN"), std::string::npos);
            const std::string::size_type flags = elf.find("(FLAGS_1)");
            ASSERT_NE(flags, std::string::npos);
            EXPECT_NE(elf.substr(flags, elf.find('\n', flags) - flags).find(" PIE"),
                      std::string::npos);
            EXPECT_NE(elf.find("GNU_RELRO"), std::string::npos);
            EXPECT_NE(elf.find("BIND_NOW"), std::string::npos);
            const std::string symbols =
                sb::run_program(SATSI_READELF, {"--wide", "--dyn-syms", binary}).out;
            EXPECT_NE(symbols.find("__stack_chk_fail"), std::string::npos);
            // glibc routes the printf family to its checking variants under g++ only, which
            // builds Debian's packages; clang's fortified calls leave no mark to look for.
            if (SATSI_FORTIFIED) {
                EXPECT_NE(symbols.find("printf_chk"), std::string::npos);
            }
        }
        // Stripped as Debian strips: no symbol table, no debugging information, no .comment.
        for (const char* section : {" .symtab ", " .debug_info ", " .comment ", " .note "}) {
            EXPECT_EQ(elf.find(section), std::string::npos) << section;
        }
        EXPECT_NE(elf.find(" .dynsym "), std::string::npos);
    }
}

TEST(debian_package, lintian_names_only_the_maintainer_without_a_mail_address) {
    if (std::string(SATSI_LINTIAN).empty() || !SATSI_FORTIFIED) {
        // Lintian rightly finds unfortified calls in the other builds.
        GTEST_SKIP() << "lintian not found (Debian package lintian), or a build without "
                        "fortified calls";
    }
    const std::string deb = debian_package();
    ASSERT_FALSE(deb.empty());
    const sb::run_output run = sb::run_program(SATSI_LINTIAN, {"--pedantic", "-E", "-I", deb});
    // Every tag it reports, one a line as "E: satsi: tag ...", but the notice about root.
    std::istringstream lines(run.out + run.err);
    std::vector<std::string> tags;
    for (std::string line; std::getline(lines, line);) {
        if (line.size() > 3 && line[1] == ':' && line[2] == ' ') {
            tags.push_back(line.substr(0, line.find(' ', line.find(": ", 3) + 2)));
        }
    }
    EXPECT_EQ(tags, std::vector<std::string>{"E: satsi: malformed-contact"}) << run.out << run.err;
}
