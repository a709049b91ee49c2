#include "scan/tuner_process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// True when the command has exited; the zombie stays, so that its pid and process group id
// cannot be taken by another process before it is reaped.
bool exited_unreaped(pid_t pid, siginfo_t& info) {
    info = siginfo_t{};
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        if (errno != EINTR) {
            return true; // not our child any more: nothing to wait for
        }
    }
    return info.si_pid == pid;
}

// Waits up to grace for the command to exit; true when it did.
bool wait_exit(pid_t pid, std::chrono::milliseconds grace) {
    const auto until = std::chrono::steady_clock::now() + grace;
    siginfo_t info{};
    while (!exited_unreaped(pid, info)) {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace

bool tuner_process_start(tuner_process& process, const std::vector<std::string>& arguments) {
    process = tuner_process{};
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        process.spawn_error = errno;
        return false;
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    // Tuner commands write their progress to standard error, which would break the live view.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Its own process group: the scan ends the command and whatever it started as one, and a
    // Ctrl-C on the terminal reaches the scan alone, which then ends it.
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                              POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(pipe_fds[1]);
    if (failed != 0) {
        close(pipe_fds[0]);
        process.spawn_error = failed;
        return false;
    }
    process.pid = pid;
    process.output_fd = pipe_fds[0];
    return true;
}

bool tuner_process_exited(const tuner_process& process) {
    siginfo_t info{};
    return process.pid > 0 && exited_unreaped(process.pid, info);
}

int tuner_process_end(tuner_process& process, std::chrono::milliseconds grace, bool ended) {
    int status = -1;
    if (process.pid > 0) {
        const pid_t pid = process.pid;
        siginfo_t info{};
        // A command that closed its output is mostly exiting: its status is worth the wait.
        const bool on_its_own = ended ? wait_exit(pid, grace) && exited_unreaped(pid, info)
                                      : exited_unreaped(pid, info);
        if (on_its_own && info.si_code == CLD_EXITED) {
            status = info.si_status;
        }
        // The group is signalled while its leader is unreaped, so that its id is still ours.
        kill(-pid, SIGTERM);
        if (!on_its_own && !wait_exit(pid, grace)) {
            kill(-pid, SIGKILL);
        }
        kill(-pid, SIGKILL); // whatever the command started and left behind
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        process.pid = -1;
    }
    if (process.output_fd >= 0) {
        close(process.output_fd);
        process.output_fd = -1;
    }
    return status;
}
