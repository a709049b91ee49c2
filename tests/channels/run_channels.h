// Runs the real satsi-channels binary with standard input fed through a pipe and standard
// output captured, written to a file, or a pipe that nobody reads; the outcome with a death by
// signal told apart from an exit.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct channels_outcome {
    std::string out; // standard output, byte for byte (empty when it went elsewhere)
    std::string err; // standard error
    int status = -1; // exit status, or -1 when the process was ended by a signal
    int signal = 0;  // the signal that ended it, or 0
};

enum class channels_stdout { captured, closed_pipe };

struct channels_io {
    // Written into a pipe on standard input, which is then closed; without it standard input
    // is /dev/null.
    std::optional<std::string> stdin_data;
    channels_stdout out = channels_stdout::captured;
    // With out captured: a path standard output is opened on instead, such as /dev/full.
    std::string stdout_path;
    // A descriptor standard error goes to instead of being captured, such as a terminal's.
    int stderr_fd = -1;
    // SIGPIPE ignored in the program, as some launchers leave it; else its default action.
    bool sigpipe_ignored = false;
    // The folder the program runs in, when not the test's own.
    std::string working_directory;
};

// Runs SATSI_CHANNELS_BINARY with args (program name excluded).
channels_outcome run_channels(const std::vector<std::string>& args, const channels_io& io = {});
