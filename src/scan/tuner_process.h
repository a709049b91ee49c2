// A tuner command run for one channel: started without a shell in a process group of its own,
// its standard output a pipe, and ended by its process id.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

struct tuner_process {
    pid_t pid = -1;      // the command, leader of its own process group; -1 when none runs
    int output_fd = -1;  // the read end of the pipe on its standard output
    int spawn_error = 0; // errno of a start that failed
};

// Starts arguments (the program looked up on PATH) with standard input from /dev/null, standard
// output into a pipe, standard error to /dev/null and the default signal dispositions; false,
// spawn_error telling why, when it cannot be started.
bool tuner_process_start(tuner_process& process, const std::vector<std::string>& arguments);

// True when the command has exited (its status is then kept for tuner_process_end); never waits.
bool tuner_process_exited(const tuner_process& process);

// Ends the command's process group, SIGTERM first and SIGKILL after grace unless it has exited
// on its own (waited for up to grace when ended says its output has ended), reaps the command
// and closes the pipe. Returns the exit status it gave on its own, or -1 when it had to be
// signalled or did not exit normally.
int tuner_process_end(tuner_process& process, std::chrono::milliseconds grace, bool ended);
