// A tuner command run for one channel: started without a shell in a process group of its own,
// its standard output a pipe, its standard error where the caller wants it, and ended by its
// process id.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

struct tuner_process {
    pid_t pid = -1;      // the command, leader of its own process group; -1 when none runs
    int output_fd = -1;  // the reading side of the socket on its standard output
    int spawn_error = 0; // errno of a start that failed
};

// How a tuner command ended.
struct tuner_exit {
    bool on_its_own = false; // it exited before the scan signalled it
    int status = -1;         // its exit status, when it exited normally on its own
    int signal = 0;          // the signal that ended it on its own, or 0
};

// Starts arguments (the program looked up on PATH) with standard input from /dev/null, standard
// output into a socket, standard error on error_fd (/dev/null when -1), the default signal
// dispositions, and SIGKILL as its parent-death signal, so that the command does not outlive the
// thread that started it; false, spawn_error telling why, when it cannot be started.
bool tuner_process_start(tuner_process& process, const std::vector<std::string>& arguments,
                         int error_fd);

// True when the command has exited (its status is then kept for tuner_process_end); never waits.
bool tuner_process_exited(const tuner_process& process);

// Ends the command's process group, SIGTERM first and SIGKILL after grace unless it has exited
// on its own (waited for up to grace when ended says its output has ended), reaps the command
// and closes the pipe. Returns how it ended.
tuner_exit tuner_process_end(tuner_process& process, std::chrono::milliseconds grace, bool ended);

// Ends the reading of output_fd: a read waiting on it, in any thread, returns the end of input.
void tuner_process_shut_output(int output_fd);

// The last bytes a tuner command wrote on its standard error, bounded whatever it writes.
struct tuner_message_tail {
    static constexpr size_t capacity = 1024;
    char bytes[capacity] = {};
    size_t size = 0;
};

// Reads what fd (non-blocking) holds into the tail, keeping its last capacity bytes; never waits.
void tuner_message_tail_drain(tuner_message_tail& tail, int fd);

// The tail's last line that is not blank, without the blanks around it; empty when none.
std::string tuner_message_tail_last_line(const tuner_message_tail& tail);
