/*
 * Starts the program with posix_spawn, its three standard streams wired by a list of file actions
 * built from channels_io, and gathers how it ended and what it wrote. Captured output goes to
 * files in a temporary folder, not through pipes, so the child cannot block on a full output pipe
 * while the parent is still feeding its standard input. The order after the start matters: the
 * parent closes its copies of the child's ends, writes the input, closes that pipe, waits, and
 * only then reads the files.
 */
#include "run_channels.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "run_satsi.h"
#include "stream_builder.h"

extern char** environ;

namespace {

// Writes all of data to fd, stopping quietly when the reader has gone (EPIPE).
void write_all(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t wrote = write(fd, data.data() + done, data.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return;
        }
        done += static_cast<size_t>(wrote);
    }
}

} // namespace

channels_outcome run_channels(const std::vector<std::string>& args, const channels_io& io) {
    // The test writes into pipes whose reader may have ended: EPIPE, not death. The child gets
    // the default action back, as it would from a shell.
    std::signal(SIGPIPE, SIG_IGN);
    const std::string dir = stream_builder::temp_directory();
    const std::string out_path = dir + "/stdout";
    const std::string err_path = dir + "/stderr";

    int stdin_pipe[2] = {-1, -1};
    int stdout_pipe[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Close-on-exec keeps the child from inheriting the write end, which would hold its own
    // standard input open for ever; the copy that dup2 makes on descriptor 0 stays open.
    if (io.stdin_data && pipe2(stdin_pipe, O_CLOEXEC) == 0) {
        posix_spawn_file_actions_adddup2(&actions, stdin_pipe[0], 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    if (io.out == channels_stdout::closed_pipe && pipe2(stdout_pipe, O_CLOEXEC) == 0) {
        // The read end is closed before the child starts: closed after, it would take a listing
        // written in the meantime into the pipe's buffer, and the write would succeed.
        close(stdout_pipe[0]);
        stdout_pipe[0] = -1;
        posix_spawn_file_actions_adddup2(&actions, stdout_pipe[1], 1);
    } else {
        const std::string& path = io.stdout_path.empty() ? out_path : io.stdout_path;
        posix_spawn_file_actions_addopen(&actions, 1, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    }
    if (io.stderr_fd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, io.stderr_fd, 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    // Actions run in the order added, so a relative stdout_path has already been opened in the
    // test's own folder before this change.
    if (!io.working_directory.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, io.working_directory.c_str());
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // An ignored signal stays ignored across exec: without the flag the child inherits the SIG_IGN
    // set above.
    if (!io.sigpipe_ignored) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    }

    std::vector<std::string> argv_strings{SATSI_CHANNELS_BINARY};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argv_strings) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    channels_outcome outcome;
    pid_t child = 0;
    // A failure is returned as an error number; the outcome then keeps status -1 and signal 0.
    const int spawned =
        posix_spawn(&child, SATSI_CHANNELS_BINARY, &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // Were the read end kept, writing to a child that ended early would block on a full pipe
    // instead of failing with EPIPE.
    for (int fd : {stdin_pipe[0], stdout_pipe[1]}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    if (stdin_pipe[1] >= 0) {
        if (spawned == 0) {
            write_all(stdin_pipe[1], *io.stdin_data);
        }
        // Gives the child its end of input; one that reads to the end would otherwise never
        // finish, nor would the wait below.
        close(stdin_pipe[1]);
    }
    if (spawned == 0) {
        int wstatus = 0;
        if (waitpid(child, &wstatus, 0) == child) {
            if (WIFEXITED(wstatus)) {
                outcome.status = WEXITSTATUS(wstatus);
            } else if (WIFSIGNALED(wstatus)) {
                outcome.signal = WTERMSIG(wstatus);
            }
        }
    }
    if (io.out == channels_stdout::captured && io.stdout_path.empty()) {
        outcome.out = stream_builder::read_file(out_path);
    }
    if (io.stderr_fd < 0) {
        outcome.err = stream_builder::read_file(err_path);
    }
    return outcome;
}
