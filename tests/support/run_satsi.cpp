/*
 * Gives the tests temporary files, child processes with redirected output, and a raw
 * pseudo-terminal. run_program makes a fresh directory, has start_program spawn the child with its
 * output going to files, waits for it and only then reads them back. The directories sit under one
 * root that is created on first use and removed at exit. Callers of start_program do the waiting
 * themselves.
 */
#include "run_satsi.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "stream_builder.h"

extern char** environ;

namespace stream_builder {

namespace {

// A file that cannot be opened reads as empty, so callers cannot tell the two apart.
std::string read_all(const std::string& path) {
    std::string out;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return out;
    }
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        out.append(buffer, got);
    }
    std::fclose(file);
    return out;
}

// Removes the temporary directories when the test program ends.
struct temp_root {
    std::filesystem::path path;
    temp_root() {
        // mkdtemp replaces the XXXXXX in place, so it needs a writable string, and path is taken
        // from it afterwards.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "satsi-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path = pattern;
        }
    }
    ~temp_root() {
        // With an error code remove_all reports failure without throwing, which matters in a
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const std::filesystem::path& root() {
    // A local static is built on the first call and destroyed at normal program exit, which
    // triggers the removal.
    static temp_root instance;
    return instance.path;
}

} // namespace

std::string temp_directory() {
    static int serial = 0;
    const std::filesystem::path dir = root() / std::to_string(++serial);
    std::filesystem::create_directories(dir);
    return dir.string();
}

std::string temp_file(std::span<const uint8_t> data, const std::string& name) {
    const std::string path = temp_directory() + "/" + name;
    write_file(path, data);
    return path;
}

argument_vector::argument_vector(const std::string& program, const std::vector<std::string>& args)
    : strings_{program} {
    strings_.insert(strings_.end(), args.begin(), args.end());
    // Pointers are taken only once strings_ is complete, since growing the vector may move the
    // characters of its strings. A program with two arguments gives an argc of 3 and four
    // pointers.
    for (std::string& arg : strings_) {
        pointers_.push_back(arg.data());
    }
    pointers_.push_back(nullptr);
}

int start_program(const std::string& binary, const std::vector<std::string>& args,
                  const std::string& stdout_path, const std::string& stderr_path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    argument_vector argv(binary, args);
    pid_t child = -1;
    // posix_spawn returns an error number instead of setting errno, and it may leave child
    // unspecified on failure, hence the reset to -1. The path is used as given, without a PATH
    // search.
    if (posix_spawn(&child, binary.c_str(), &actions, nullptr, argv.argv(), environ) != 0) {
        child = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

run_output run_program(const std::string& binary, const std::vector<std::string>& args,
                       const std::string& stdout_path) {
    const std::string dir = temp_directory();
    const std::string out_path = stdout_path.empty() ? dir + "/stdout" : stdout_path;
    const std::string err_path = dir + "/stderr";
    run_output result;
    const pid_t child = start_program(binary, args, out_path, err_path);
    if (child > 0) {
        int wstatus = 0;
        // A child ended by a signal is not WIFEXITED, so status keeps its -1, as it does when the
        // start failed.
        if (waitpid(child, &wstatus, 0) == child && WIFEXITED(wstatus)) {
            result.status = WEXITSTATUS(wstatus);
        }
    }
    // With a stdout_path from the caller, out stays empty and the output is left in that file.
    if (stdout_path.empty()) {
        result.out = read_all(out_path);
    }
    result.err = read_all(err_path);
    return result;
}

bool raw_terminal_open(int& master, int& terminal) {
    if (openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) {
        return false;
    }
    termios settings{};
    tcgetattr(terminal, &settings);
    // Without raw mode the terminal would by default turn a written "\n" into "\r\n".
    cfmakeraw(&settings); // the bytes as written, no line discipline between
    tcsetattr(terminal, TCSANOW, &settings);
    return true;
}

std::string terminal_output(int master) {
    std::string out;
    char buffer[4096];
    pollfd entry{master, POLLIN, 0};
    // The zero timeout makes poll return at once, so the loop ends when nothing is waiting. A
    // hang-up without remaining data sets no POLLIN and ends it too.
    while (poll(&entry, 1, 0) > 0 && (entry.revents & POLLIN) != 0) {
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        out.append(buffer, static_cast<size_t>(got));
    }
    return out;
}

} // namespace stream_builder
