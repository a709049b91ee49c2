// Runs the real satsi binary for end-to-end tests and captures what it writes.
#pragma once

#include <span>
#include <string>
#include <vector>

#include <cstdint>

namespace stream_builder {

struct run_output {
    std::string out; // everything written to standard output, byte for byte
    std::string err; // everything written to standard error
    int status = -1; // exit status, or -1 when the process did not exit normally
};

// A program's argument vector as main receives it: the program name, args, then a null pointer.
class argument_vector {
  public:
    argument_vector(const std::string& program, const std::vector<std::string>& args);
    argument_vector(const argument_vector&) = delete;
    argument_vector& operator=(const argument_vector&) = delete;

    int argc() const { return static_cast<int>(strings_.size()); }
    char** argv() { return pointers_.data(); }

  private:
    std::vector<std::string> strings_;
    std::vector<char*> pointers_;
};

// True in AddressSanitizer's builds, whose shadow memory needs far more address space than a
// test's limit on it leaves: g++ says so by a macro, clang by a feature.
constexpr bool built_with_address_sanitizer() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// Runs binary with args (program name excluded) and standard output redirected to stdout_path
// when it is not empty, else captured.
run_output run_program(const std::string& binary, const std::vector<std::string>& args,
                       const std::string& stdout_path = "");

// Starts binary with args, standard input from /dev/null and standard output and error into the
// files at stdout_path and stderr_path; its process id, or -1 when it could not be started.
// The caller waits for it.
int start_program(const std::string& binary, const std::vector<std::string>& args,
                  const std::string& stdout_path, const std::string& stderr_path);

// Opens a pseudo-terminal in raw mode, so that the bytes a program writes to terminal reach
// master as written; false when none could be had.
bool raw_terminal_open(int& master, int& terminal);

// What a program wrote to the terminal whose controlling side is master, as far as it is there
// to be read now (once the program has ended, all of it).
std::string terminal_output(int master);

// A file in a fresh temporary directory that holds data; the directory lives until exit.
std::string temp_file(std::span<const uint8_t> data, const std::string& name = "stream.ts");

// A fresh temporary directory that lives until exit.
std::string temp_directory();

} // namespace stream_builder
