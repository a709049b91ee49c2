// The shell completions: the bash ones sourced into bash with bash-completion, and completing
// options, their values and files with the real binaries; the zsh ones parsed by zsh.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "run_satsi.h"
#include "stream_builder.h"

namespace sb = stream_builder;

namespace {

// Sources bash-completion ($1) and the completion file $2, goes to folder $3, sets the words
// that follow as the command line typed so far ($4 is the line as typed, its words split as bash
// splits them, "=" a word of its own) and prints the function $5's replies, one a line.
constexpr const char* complete_script = R"(
source "$1" || exit 2
source "$2" || exit 2
cd "$3" || exit 2
COMP_LINE=$4
COMP_POINT=${#COMP_LINE}
function=$5
shift 5
COMP_WORDS=("$@")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMPREPLY=()
# compopt tells the shell how to show a reply; outside a completion it only complains.
compopt() { :; }
"$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
printf '%s\n' "${COMPREPLY[@]}"
)";

// The folder the completions run in, which holds a few files.
const std::string& completion_folder() {
    static const std::string folder = [] {
        const std::string dir = sb::temp_directory();
        for (const char* name : {"a.ts", "b.m2ts", "c.txt", "d.mts"}) {
            sb::write_file(dir + "/" + name, {});
        }
        std::filesystem::create_directory(dir + "/sub");
        return dir;
    }();
    return folder;
}

// The replies of the completion for words, typed as line, in the completion folder.
std::set<std::string> replies(const std::string& completion, const std::string& function,
                              const std::string& line, const std::vector<std::string>& words) {
    const std::string& folder = completion_folder();
    std::vector<std::string> args{"-c",       complete_script, "complete", SATSI_BASH_COMPLETION,
                                  completion, folder,          line,       function};
    args.insert(args.end(), words.begin(), words.end());
    const sb::run_output run = sb::run_program(SATSI_BASH, args);
    EXPECT_EQ(run.status, 0) << line << "\n" << run.err;
    std::set<std::string> out;
    std::istringstream lines(run.out);
    for (std::string reply; std::getline(lines, reply);) {
        if (!reply.empty()) {
            out.insert(reply);
        }
    }
    return out;
}

struct completion_case {
    std::string line;               // as typed, the program named by its path in the build
    std::vector<std::string> words; // its words as bash splits them, the program's first
    std::set<std::string> expected;
};

} // namespace

TEST(bash_completion, satsi_channels_completes_its_options_their_values_and_recordings) {
    if (std::string(SATSI_BASH_COMPLETION).empty()) {
        GTEST_SKIP() << "bash-completion not found (Debian package bash-completion)";
    }
    const std::string c = SATSI_CHANNELS_BINARY;
    const std::set<std::string> recordings{"a.ts", "b.m2ts", "d.mts", "sub"};
    const std::vector<completion_case> cases = {
        {c + " --for", {c, "--for"}, {"--format="}},
        {c + " --all", {c, "--all"}, {"--all-networks", "--allow-incomplete"}},
        {c + " --he", {c, "--he"}, {"--help"}},
        {c + " --format=j", {c, "--format", "=", "j"}, {"json"}},
        {c + " --format=",
         {c, "--format", "="},
         {"text", "json", "tsv", "mirakurun", "mirakc", "edcb", "dvbv5"}},
        {c + " --channel-style=", {c, "--channel-style", "="}, {"recpt1", "recisdb"}},
        {c + " -f t", {c, "-f", "t"}, {"text", "tsv"}},
        {c + " --format t", {c, "--format", "t"}, {"text", "tsv"}},
        {c + " --symbols=", {c, "--symbols", "="}, {"unicode", "brackets"}},
        {c + " --types=television,r", {c, "--types", "=", "television,r"}, {"television,radio"}},
        {c + " --timeout=", {c, "--timeout", "="}, {}},
        {c + " ", {c, ""}, recordings},
        {c + " --all-networks ", {c, "--all-networks", ""}, recordings},
        {c + " -q ", {c, "-q", ""}, recordings},
        {c + " --help ", {c, "--help", ""}, {}},
        {c + " a.ts ", {c, "a.ts", ""}, recordings},
    };
    for (const completion_case& test : cases) {
        EXPECT_EQ(replies(SATSI_COMPLETIONS_DIR "/bash/satsi-channels", "_satsi_channels",
                          test.line, test.words),
                  test.expected)
            << test.line;
    }
    // Every long option of --help is offered, read from the binary as it is.
    const std::set<std::string> options = replies(SATSI_COMPLETIONS_DIR "/bash/satsi-channels",
                                                  "_satsi_channels", c + " --", {c, "--"});
    const std::string help = sb::run_program(SATSI_CHANNELS_BINARY, {"--help"}).out;
    for (const std::string& option : options) {
        EXPECT_NE(help.find(option.back() == '=' ? option : option + " "), std::string::npos)
            << option;
    }
    for (const char* option : {"--format=", "--quiet", "--version", "--no-progress"}) {
        EXPECT_EQ(options.count(option), 1u) << option;
    }
}

TEST(bash_completion, satsi_scan_completes_as_satsi_channels_does_from_its_own_help) {
    if (std::string(SATSI_BASH_COMPLETION).empty()) {
        GTEST_SKIP() << "bash-completion not found (Debian package bash-completion)";
    }
    const std::string s = SATSI_SCAN_BINARY;
    const std::set<std::string> every_file{"a.ts", "b.m2ts", "c.txt", "d.mts", "sub"};
    const std::vector<completion_case> cases = {
        {s + " --out", {s, "--out"}, {"--output=", "--output-dir="}},
        {s + " --types=tel", {s, "--types", "=", "tel"}, {"television"}},
        {s + " --tuner-types=GR,", {s, "--tuner-types", "=", "GR,"}, {"GR,GR", "GR,BS", "GR,CS"}},
        {s + " --log=", {s, "--log", "="}, {"json"}},
        {s + " --channel-timeout=", {s, "--channel-timeout", "="}, {}},
        {s + " -o ", {s, "-o", ""}, every_file},
        {s + " -d ", {s, "-d", ""}, {"sub"}},
        {s + " --output-dir=", {s, "--output-dir", "="}, {"sub"}},
        {s + " -q ", {s, "-q", ""}, {}}, // no operand
    };
    // The file of satsi-scan, which takes satsi-channels' function from the file beside it.
    for (const completion_case& test : cases) {
        EXPECT_EQ(replies(SATSI_COMPLETIONS_DIR "/bash/satsi-scan", "_satsi_channels", test.line,
                          test.words),
                  test.expected)
            << test.line;
    }
}

// A program with an option whose argument is a file, as --help shows it, and one with values;
// it notes every run but --help in a file "probed" of the folder it was run in.
constexpr const char* program_with_a_file_option = R"sh(#!/bin/sh
case $1 in
--help) printf '  -o, --output=FILE      write the list to FILE\n  -f, --format=FORMAT    text or json\n' ;;
*) echo "$1" >>probed; echo "satsi-channels: invalid value '?' for --format (text or json)" >&2; exit 1 ;;
esac
)sh";

TEST(bash_completion, an_option_taking_a_file_completes_files_without_running_the_program) {
    if (std::string(SATSI_BASH_COMPLETION).empty()) {
        GTEST_SKIP() << "bash-completion not found (Debian package bash-completion)";
    }
    const std::string fake = sb::temp_directory() + "/satsi-channels";
    sb::write_file(fake, std::span(reinterpret_cast<const uint8_t*>(program_with_a_file_option),
                                   std::char_traits<char>::length(program_with_a_file_option)));
    std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
    const std::set<std::string> every_file{"a.ts", "b.m2ts", "c.txt", "d.mts", "sub"};
    const std::vector<completion_case> cases = {
        {fake + " -o ", {fake, "-o", ""}, every_file},
        {fake + " --output=", {fake, "--output", "="}, every_file},
        {fake + " --output ", {fake, "--output", ""}, every_file},
        {fake + " -f ", {fake, "-f", ""}, {"text", "json"}},
    };
    for (const completion_case& test : cases) {
        EXPECT_EQ(replies(SATSI_COMPLETIONS_DIR "/bash/satsi-channels", "_satsi_channels",
                          test.line, test.words),
                  test.expected)
            << test.line;
        // Only -f's values were asked for. The case is told by its words: the line holds the
        // program's temporary path, which now and then holds "-f" as well.
        EXPECT_EQ(sb::read_file(completion_folder() + "/probed"),
                  test.words[1] == "-f" ? "--format=?\n" : "")
            << test.line;
    }
}

TEST(bash_completion, satsi_completes_a_recording_then_a_mode) {
    if (std::string(SATSI_BASH_COMPLETION).empty()) {
        GTEST_SKIP() << "bash-completion not found (Debian package bash-completion)";
    }
    const std::string s = SATSI_BINARY;
    const std::vector<completion_case> cases = {
        {s + " ", {s, ""}, {"a.ts", "sub"}},
        {s + " a.ts ", {s, "a.ts", ""}, {"1", "2", "3", "4", "5"}},
        {s + " a.ts 4", {s, "a.ts", "4"}, {"4"}},
        {s + " a.ts 4 ", {s, "a.ts", "4", ""}, {}},
    };
    for (const completion_case& test : cases) {
        EXPECT_EQ(replies(SATSI_COMPLETIONS_DIR "/bash/satsi", "_satsi", test.line, test.words),
                  test.expected)
            << test.line;
    }
}

TEST(bash_completion, every_file_registers_the_command_it_is_named_after) {
    if (std::string(SATSI_BASH_COMPLETION).empty()) {
        GTEST_SKIP() << "bash-completion not found (Debian package bash-completion)";
    }
    // bash-completion loads completions/NAME on the first completion of the command NAME.
    for (const auto& entry : std::filesystem::directory_iterator(SATSI_COMPLETIONS_DIR "/bash")) {
        const std::string name = entry.path().filename().string();
        const sb::run_output registered = sb::run_program(
            SATSI_BASH, {"-c", "source \"$1\" && source \"$2\" && complete -p \"$3\"", "register",
                         SATSI_BASH_COMPLETION, entry.path().string(), name});
        EXPECT_EQ(registered.status, 0) << name << "\n" << registered.err;
        EXPECT_NE(registered.out.find(" " + name + "\n"), std::string::npos) << registered.out;
    }
}

TEST(zsh_completion, every_file_parses_and_names_its_command) {
    if (std::string(SATSI_ZSH).empty()) {
        GTEST_SKIP() << "zsh not found (Debian package zsh)";
    }
    for (const auto& entry : std::filesystem::directory_iterator(SATSI_COMPLETIONS_DIR "/zsh")) {
        const std::string path = entry.path().string();
        const sb::run_output parsed = sb::run_program(SATSI_ZSH, {"-n", path});
        EXPECT_EQ(parsed.status, 0) << path << "\n" << parsed.err;
        // zsh's compinit binds a file to the commands its first line names.
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(sb::read_file(path).rfind("#compdef " + name.substr(1) + "\n", 0), 0u) << path;
    }
}

TEST(zsh_completion, both_commands_know_every_short_option_of_their_help) {
    // zsh's _arguments reads only the long options from --help; each short one needs its own
    // line of _arguments, such as '-o+[...]', or the word after it completes as a recording.
    // satsi-scan's file calls satsi-channels', which holds the lines of both.
    const std::string completion = sb::read_file(SATSI_COMPLETIONS_DIR "/zsh/_satsi-channels");
    for (const char* binary : {SATSI_CHANNELS_BINARY, SATSI_SCAN_BINARY}) {
        SCOPED_TRACE(binary);
        std::istringstream help(sb::run_program(binary, {"--help"}).out);
        int short_options = 0;
        for (std::string line; std::getline(help, line);) {
            if (line.size() > 5 && line.rfind("  -", 0) == 0 && line[4] == ',') {
                ++short_options;
                const std::string option = line.substr(2, 2);
                EXPECT_TRUE(completion.find("'" + option + "[") != std::string::npos ||
                            completion.find("'" + option + "+[") != std::string::npos ||
                            completion.find(")" + option + "[") != std::string::npos)
                    << option;
            }
        }
        EXPECT_GT(short_options, 0);
    }
}
