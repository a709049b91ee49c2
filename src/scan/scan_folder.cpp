#include "scan/scan_folder.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>

#include "channels/output_file.h"
#include "cli/quoted_name.h"
#include "scan/scan_messages.h"

namespace {

// What print writes, in text; false, errno telling why, when no memory stream could be made
// or it ran out of memory.
bool print_to_text(const std::function<bool(FILE*)>& print, std::string& text, bool& any) {
    char* bytes = nullptr;
    size_t size = 0;
    FILE* memory = open_memstream(&bytes, &size);
    if (memory == nullptr) {
        return false;
    }
    any = print(memory);
    const bool cut_short = std::ferror(memory) != 0;
    const bool closed = std::fclose(memory) == 0;
    if (closed && !cut_short) {
        text.assign(bytes, size);
    }
    std::free(bytes);
    return closed && !cut_short;
}

// The message for a file of the folder that could not be written.
std::string file_error(const std::string& path, const std::string& why) {
    return scan_message_text(scan_message_file_error, quoted_name(path).c_str(), why.c_str());
}

} // namespace

std::string folder_write(const std::string& directory, const std::vector<folder_file>& files,
                         size_t& written) {
    written = 0;
    std::vector<output_file_pending> pending;
    const auto discard_all = [&] {
        for (output_file_pending& file : pending) {
            output_file_discard(file);
        }
    };
    // Held from the first temporary file to the last rename: an interruption waits until the
    // folder is either as it was or wholly new, and leaves no temporary file behind.
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        sigaddset(&held, signal);
    }
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &held, &previous);
    std::string error;
    for (const folder_file& file : files) {
        const std::string path = directory + "/" + file.name;
        std::string text;
        bool any = false;
        if (!print_to_text(file.print, text, any)) {
            error = file_error(path, std::strerror(errno));
            break;
        }
        if (!any) {
            continue;
        }
        pending.emplace_back();
        if (std::string why = output_file_prepare(path, text, pending.back()); !why.empty()) {
            pending.pop_back();
            error = file_error(path, why);
            break;
        }
    }
    if (!error.empty()) {
        discard_all();
    } else {
        for (output_file_pending& file : pending) {
            if (std::string why = output_file_commit(file); !why.empty()) {
                error = file_error(file.target, why);
                discard_all();
                break;
            }
            ++written;
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return error;
}
