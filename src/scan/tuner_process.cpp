#include "scan/tuner_process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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

bool tuner_process_start(tuner_process& process, const std::vector<std::string>& arguments,
                         int error_fd) {
    process = tuner_process{};
    // A socket rather than a pipe: the scan can shut its reading side down, which ends a read
    // that a process holding the other side (one the command left behind) would keep waiting.
    int pipe_fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipe_fds) != 0) {
        process.spawn_error = errno;
        return false;
    }
    shutdown(pipe_fds[0], SHUT_WR);
    shutdown(pipe_fds[1], SHUT_RD);
    // The child tells why its exec failed through this pipe, which the exec closes.
    int exec_fds[2];
    if (pipe2(exec_fds, O_CLOEXEC) != 0) {
        process.spawn_error = errno;
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        return false;
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    // fork, not posix_spawn: only a child of its own can ask for a parent-death signal. The
    // child calls async-signal-safe functions only until its exec.
    const pid_t pid = fork();
    if (pid == 0) {
        // Its own process group: the scan ends the command and whatever it started as one, and
        // a Ctrl-C on the terminal reaches the scan alone, which then ends it.
        setpgid(0, 0);
        // A scan killed outright takes its tuners with it, so that none keeps the device; what
        // the command forks itself is its own to end.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(127);
        }
        struct sigaction defaults {};
        defaults.sa_handler = SIG_DFL;
        sigaction(SIGINT, &defaults, nullptr);
        sigaction(SIGTERM, &defaults, nullptr);
        sigaction(SIGHUP, &defaults, nullptr);
        sigaction(SIGPIPE, &defaults, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        const int null_fd = open("/dev/null", O_RDWR);
        int error = null_fd < 0 ? errno : 0;
        if (error == 0 &&
            (dup2(null_fd, STDIN_FILENO) < 0 || dup2(pipe_fds[1], STDOUT_FILENO) < 0 ||
             dup2(error_fd >= 0 ? error_fd : null_fd, STDERR_FILENO) < 0)) {
            error = errno;
        }
        if (error == 0) {
            execvp(argv[0], argv.data());
            error = errno;
        }
        (void)!write(exec_fds[1], &error, sizeof error);
        _exit(127);
    }
    const int fork_error = pid < 0 ? errno : 0;
    close(pipe_fds[1]);
    close(exec_fds[1]);
    if (pid > 0) {
        // Also here, so that the group exists before the scan may signal it.
        setpgid(pid, pid);
        int error = 0;
        ssize_t got = 0;
        while ((got = read(exec_fds[0], &error, sizeof error)) < 0 && errno == EINTR) {
        }
        if (got == static_cast<ssize_t>(sizeof error)) {
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            process.spawn_error = error;
        }
    } else {
        process.spawn_error = fork_error;
    }
    close(exec_fds[0]);
    if (process.spawn_error != 0) {
        close(pipe_fds[0]);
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

tuner_exit tuner_process_end(tuner_process& process, std::chrono::milliseconds grace, bool ended) {
    tuner_exit result;
    if (process.pid > 0) {
        const pid_t pid = process.pid;
        siginfo_t info{};
        // A command that closed its output is mostly exiting: its status is worth the wait.
        result.on_its_own = ended ? wait_exit(pid, grace) && exited_unreaped(pid, info)
                                  : exited_unreaped(pid, info);
        if (result.on_its_own && info.si_code == CLD_EXITED) {
            result.status = info.si_status;
        } else if (result.on_its_own) {
            result.signal = info.si_status;
        }
        // The group is signalled while its leader is unreaped, so that its id is still ours.
        kill(-pid, SIGTERM);
        if (!result.on_its_own && !wait_exit(pid, grace)) {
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
    return result;
}

void tuner_message_tail_drain(tuner_message_tail& tail, int fd) {
    char chunk[4096];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return;
        }
        const auto size = static_cast<size_t>(got);
        // Only the last capacity bytes of what was held and what came are kept.
        const size_t from_chunk = std::min(size, tuner_message_tail::capacity);
        const size_t kept = std::min(tail.size, tuner_message_tail::capacity - from_chunk);
        std::memmove(tail.bytes, tail.bytes + (tail.size - kept), kept);
        std::memcpy(tail.bytes + kept, chunk + (size - from_chunk), from_chunk);
        tail.size = kept + from_chunk;
    }
}

std::string tuner_message_tail_last_line(const tuner_message_tail& tail) {
    const std::string_view text(tail.bytes, tail.size);
    // Recorders redraw their progress with a carriage return: it ends a line as a line feed does.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    size_t end = text.size();
    while (end > 0 && blank(text[end - 1])) {
        --end;
    }
    size_t begin = end;
    while (begin > 0 && text[begin - 1] != '\n' && text[begin - 1] != '\r') {
        --begin;
    }
    while (begin < end && blank(text[begin])) {
        ++begin;
    }
    std::string line(text.substr(begin, end - begin));
    // Other control characters would upset the terminal the line is shown on.
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = ' ';
        }
    }
    return line;
}

void tuner_process_shut_output(int output_fd) {
    shutdown(output_fd, SHUT_RD);
}
