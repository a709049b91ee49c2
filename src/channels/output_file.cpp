#include "channels/output_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "channels/channels_messages.h"
#include "channels/channels_options.h"
#include "channels/channels_run.h"
#include "cli/quoted_name.h"

namespace {

// "step: reason" with the system's reason for errno.
std::string failure(const char* step) {
    return std::string(step) + ": " + std::strerror(errno);
}

// The directory part of path, "." for a bare name.
std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Writes data to the open fd, flushes it to the disk when to_disk (a device or a FIFO has none)
// and closes fd; false, errno telling why, when a step fails.
bool write_and_close(int fd, std::string_view data, bool to_disk) {
    FILE* file = fdopen(fd, "w");
    if (file == nullptr) {
        close(fd);
        return false;
    }
    const bool written = std::fwrite(data.data(), 1, data.size(), file) == data.size() &&
                         std::fflush(file) == 0 && (!to_disk || fsync(fd) == 0);
    const int saved = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written) {
        errno = saved;
    }
    return written && closed;
}

// The name that path's chain of symbolic links ends in, path itself when it is none: for a link
// to a file not made yet, where that file is to be made.
std::string link_destination(const std::string& path) {
    std::string name = path;
    // As many links as the kernel follows in one lookup (MAXSYMLINKS): a loop ends there.
    for (int links = 0; links < 40; ++links) {
        struct stat status {};
        if (lstat(name.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            break;
        }
        std::vector<char> text(static_cast<size_t>(status.st_size > 0 ? status.st_size : 255) + 1);
        const ssize_t length = readlink(name.c_str(), text.data(), text.size());
        if (length <= 0 || static_cast<size_t>(length) >= text.size()) {
            break;
        }
        const std::string points_to(text.data(), static_cast<size_t>(length));
        name = points_to.front() == '/' ? points_to : directory_of(name) + "/" + points_to;
    }
    return name;
}

// Writes data into the existing non-regular file path (a device, a FIFO), which no rename can
// replace.
std::string write_in_place(const std::string& path, std::string_view data) {
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0 || !write_and_close(fd, data, false)) {
        return failure(message_output_write);
    }
    return {};
}

// The mode of a new file: 0644 less the bits the umask takes away.
mode_t new_file_mode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0644 & ~mask;
}

// Writes program's error line about path, which is left as it was or, new, not written.
void report_kept(FILE* err, const char* program, const std::string& path, bool existed,
                 const std::string& why) {
    const std::string line =
        channels_message_text(message_output_kept, quoted_name(path).c_str(),
                              existed ? message_output_existing : message_output_new, why.c_str());
    std::fprintf(err, "%s: %s\n", program, line.c_str());
}

// True when path names the same file as one of the inputs ("-" for standard input).
bool is_input(const std::string& path, const std::vector<std::string>& inputs) {
    struct stat output {};
    if (stat(path.c_str(), &output) != 0) {
        return false;
    }
    for (const std::string& input : inputs) {
        struct stat status {};
        const int got = input == "-" ? fstat(STDIN_FILENO, &status) : stat(input.c_str(), &status);
        if (got == 0 && status.st_dev == output.st_dev && status.st_ino == output.st_ino) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string output_file_prepare(const std::string& path, std::string_view data,
                                output_file_pending& pending) {
    pending = output_file_pending{};
    std::string target = path;
    struct stat status {};
    const bool exists = stat(path.c_str(), &status) == 0;
    if (exists) {
        if (S_ISDIR(status.st_mode)) {
            return message_output_directory;
        }
        if (!S_ISREG(status.st_mode)) {
            // No rename can replace a device or a FIFO: it is written at the commit.
            pending.target = path;
            pending.in_place_data = data;
            return {};
        }
        // Through a symbolic link the file it names is replaced, not the link.
        if (char* resolved = realpath(path.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
    } else {
        // A link to a file not made yet: the file is made where it points, and the link stays.
        target = link_destination(path);
    }
    const size_t slash = target.rfind('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temporary = directory_of(target) + "/." + base + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return failure(message_output_create);
    }
    if (exists) {
        // The owner can be kept only by root or, for the group, by a member: best effort, and
        // before the mode, as a change of owner clears the set-user-ID bits.
        if (fchown(fd, status.st_uid, status.st_gid) != 0) {
            (void)!fchown(fd, static_cast<uid_t>(-1), status.st_gid);
        }
    }
    const mode_t mode = exists ? status.st_mode & 07777 : new_file_mode();
    if (fchmod(fd, mode) != 0 || !write_and_close(fd, data, true)) {
        const std::string why = failure(message_output_write);
        unlink(temporary.c_str());
        return why;
    }
    pending.target = target;
    pending.temporary = temporary;
    return {};
}

std::string output_file_commit(output_file_pending& pending) {
    if (pending.temporary.empty()) {
        return write_in_place(pending.target, pending.in_place_data);
    }
    if (rename(pending.temporary.c_str(), pending.target.c_str()) != 0) {
        const std::string why = failure(message_output_rename);
        output_file_discard(pending);
        return why;
    }
    pending.temporary.clear();
    // The rename itself to the disk too; a directory that cannot be synced has it all the same.
    const int directory =
        open(directory_of(pending.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        fsync(directory);
        close(directory);
    }
    return {};
}

void output_file_discard(output_file_pending& pending) {
    if (!pending.temporary.empty()) {
        unlink(pending.temporary.c_str());
        pending.temporary.clear();
    }
}

std::string output_file_replace(const std::string& path, std::string_view data) {
    output_file_pending pending;
    if (std::string why = output_file_prepare(path, data, pending); !why.empty()) {
        return why;
    }
    return output_file_commit(pending);
}

int output_file_finish(const list_options& options, const std::vector<std::string>& inputs,
                       const char* program, int status, const std::function<bool(FILE*)>& print,
                       FILE* err) {
    const std::string& path = options.output;
    struct stat status_of_path {};
    const bool existed = lstat(path.c_str(), &status_of_path) == 0;
    // A recording given as FILE by mistake would be lost under its own listing.
    if (is_input(path, inputs)) {
        report_kept(err, program, path, existed, message_output_input);
        return channels_status_error;
    }
    char* listing = nullptr;
    size_t listing_size = 0;
    FILE* memory = open_memstream(&listing, &listing_size);
    if (memory == nullptr) {
        report_kept(err, program, path, existed, std::strerror(errno));
        return channels_status_error;
    }
    // Whether the listing is empty is the printer's to say: what one format lists (a cable
    // channel in libdvbv5's file) another leaves out (Mirakurun's).
    const bool empty = !print(memory);
    // The stream grows by realloc, which no new-handler watches: a listing cut short by a
    // failed growth must not replace the file.
    const bool cut_short = std::ferror(memory) != 0;
    if (std::fclose(memory) != 0 || cut_short) {
        std::free(listing);
        report_kept(err, program, path, existed, std::strerror(errno));
        return channels_status_error;
    }
    // An empty list first: it is what a wrong input gives, incomplete as well.
    if (empty || (status == channels_status_incomplete && !options.allow_incomplete)) {
        std::free(listing);
        report_kept(err, program, path, existed,
                    empty ? message_output_empty : message_output_incomplete);
        return status == channels_status_complete ? channels_status_error : status;
    }
    const std::string why = output_file_replace(path, std::string_view(listing, listing_size));
    std::free(listing);
    if (!why.empty()) {
        report_kept(err, program, path, existed, why);
        return channels_status_error;
    }
    return status;
}
