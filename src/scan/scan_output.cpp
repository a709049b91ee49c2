#include "scan/scan_output.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "channels/channel_filter.h"
#include "channels/channels_run.h"
#include "channels/output_file.h"
#include "channels/output_formats.h"
#include "cli/quoted_name.h"
#include "scan/scan_changes.h"
#include "scan/scan_folder.h"
#include "scan/scan_messages.h"
#include "scan/scan_run.h"
#include "scan/tuners_files.h"

namespace {

using json = nlohmann::ordered_json;

// The name of the subfolder of -d's folder that holds what an incomplete scan found.
constexpr const char* incomplete_folder = "incomplete";

// The "relays" member: the channels a terrestrial network was also received on, and the
// transport errors each had.
json relays_json(const std::vector<scan_relay>& relays) {
    json list = json::array();
    for (const scan_relay& relay : relays) {
        json others = json::array();
        for (size_t index = 0; index < relay.other_channels.size(); ++index) {
            others.push_back({{"channel_id", relay.other_channels[index]},
                              {"transport_errors", relay.other_errors[index]}});
        }
        list.push_back({{"network_id", relay.network_id},
                        {"channel_id", relay.kept_channel},
                        {"transport_errors", relay.kept_errors},
                        {"also_received_on", std::move(others)}});
    }
    return list;
}

// The catalogue as format lists it: filtered as satsi-channels filters it for that format.
catalog listed_in(const catalog& listed, const list_options& options, const output_format& format) {
    list_options chosen = options;
    chosen.format = &format;
    return channels_filter(listed, channel_filter_of(chosen));
}

// Writes the listing in format, members behind the JSON listing's own; true when it holds an
// entry.
bool print_format(const catalog& listed, const list_options& options, const output_format& format,
                  const json& members, FILE* out) {
    list_options chosen = options;
    chosen.format = &format;
    channels_print_options print = channels_printer_options(chosen);
    print.json_members = &members;
    return format.print(listed_in(listed, options, format), print, out);
}

// The whole of the regular file path, or none when it cannot be read.
std::optional<std::string> file_text(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat status {};
    std::string text;
    bool read_all = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    char block[65536];
    for (ssize_t got = 0; read_all && (got = read(fd, block, sizeof block)) != 0;) {
        if (got < 0 && errno != EINTR) {
            read_all = false;
        } else if (got > 0) {
            text.append(block, static_cast<size_t>(got));
        }
    }
    close(fd);
    return read_all ? std::optional(text) : std::nullopt;
}

// What changed since the list in the folder's JSON listing, or none when it holds none.
std::optional<scan_changes> changes_since(const std::string& directory, const catalog& listed,
                                          const list_options& options) {
    const output_format& json_format = *output_format_find("json");
    const std::optional<std::string> text = file_text(directory + "/" + json_format.file_name);
    if (!text) {
        return std::nullopt;
    }
    const std::optional<listed_channels> before = listed_channels_read(*text);
    if (!before) {
        return std::nullopt;
    }
    return scan_changes_between(
        *before, listed_channels_of(listed_in(listed, options, json_format), options.style));
}

// The mirakc listing of what the scan found, as its file in the folder has it; empty when it
// lists no channel.
std::string mirakc_channels(const catalog& listed, const list_options& options) {
    char* bytes = nullptr;
    size_t size = 0;
    FILE* memory = open_memstream(&bytes, &size);
    if (memory == nullptr) {
        return "";
    }
    const bool any = print_format(listed, options, *output_format_find("mirakc"), {}, memory);
    std::fclose(memory);
    std::string text(bytes, size);
    std::free(bytes);
    return any ? text : "";
}

// The files of the folder: every format of the table under its file name, then the tuner
// servers' tuners files, whose channels are those of the mirakc listing beside them.
std::vector<folder_file> folder_files(const catalog& listed, const scan_options& options,
                                      const json& members) {
    std::vector<folder_file> files;
    for (const output_format& format : output_formats()) {
        files.push_back({format.file_name, [&listed, &options, &format, &members](FILE* out) {
                             return print_format(listed, options, format, members, out);
                         }});
    }
    if (const std::string channels = mirakc_channels(listed, options); !channels.empty()) {
        for (server_file& file : tuners_files(channels, options.tuners)) {
            files.push_back({file.file_name, [text = std::move(file.text)](FILE* out) {
                                 return std::fputs(text.c_str(), out) >= 0;
                             }});
        }
    }
    return files;
}

// The reason why the folder path cannot be written in, or 0.
int folder_problem(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return errno;
    }
    if (!S_ISDIR(status.st_mode)) {
        return ENOTDIR;
    }
    return access(path.c_str(), W_OK | X_OK) != 0 ? errno : 0;
}

// Removes what an earlier incomplete scan wrote into the folder's subfolder, and the subfolder
// once empty, so that it does not stand beside a newer complete list as if it were the later.
void remove_incomplete(const std::string& directory, const std::vector<folder_file>& files) {
    const std::string beside = directory + "/" + incomplete_folder;
    for (const folder_file& file : files) {
        unlink((beside + "/" + file.name).c_str());
    }
    rmdir(beside.c_str());
}

} // namespace

bool scan_output_can_write(const scan_options& options, FILE* err) {
    std::string folder = options.output_dir;
    int problem = folder.empty() ? 0 : folder_problem(folder);
    if (problem == 0 && !options.output.empty()) {
        const size_t slash = options.output.rfind('/');
        folder = slash == std::string::npos ? "." : options.output.substr(0, slash + 1);
        problem = folder_problem(folder);
    }
    if (problem != 0) {
        scan_message_put(err, scan_message_file_error, quoted_name(folder).c_str(),
                         std::strerror(problem));
    }
    return problem == 0;
}

int scan_output_finish(const scan_options& options, const catalog& listed,
                       const std::vector<scan_relay>& relays, int status, FILE* out, FILE* err) {
    // Nothing found writes no folder: it would only hold empty lists.
    const bool into_folder = !options.output_dir.empty() && !listed.networks.empty();
    const bool replace = status == scan_status_complete || options.allow_incomplete;
    json members = {{"relays", relays_json(relays)}};
    std::optional<scan_changes> changes;
    if (into_folder && replace) {
        changes = changes_since(options.output_dir, listed, options);
        if (changes) {
            members["changes"] = scan_changes_json(*changes);
        }
    }
    int result = status;
    if (scan_options_print_to_standard_output(options)) {
        print_format(listed, options, *options.format, members, out);
    }
    if (!options.output.empty()) {
        result = output_file_finish(
            options, {}, scan_program_name, status,
            [&](FILE* to) { return print_format(listed, options, *options.format, members, to); },
            err);
    }
    if (!into_folder) {
        return result;
    }
    std::string directory = options.output_dir;
    if (!replace) {
        directory += std::string("/") + incomplete_folder;
        if (mkdir(directory.c_str(), 0777) != 0 && errno != EEXIST) {
            scan_message_put(err, scan_message_file_error, quoted_name(directory).c_str(),
                             std::strerror(errno));
            return scan_status_error;
        }
    }
    const std::vector<folder_file> files = folder_files(listed, options, members);
    size_t written = 0;
    if (const std::string error = folder_write(directory, files, written); !error.empty()) {
        scan_message_put(err, "%s", error.c_str());
        return scan_status_error;
    }
    // What the list options leave of what was found may be nothing: as with -o, an empty list
    // replaces nothing, and the folder's files are not a list of this scan.
    if (written == 0) {
        if (!replace) {
            rmdir(directory.c_str());
        }
        scan_message_put(err, message_output_kept, quoted_name(options.output_dir).c_str(),
                         message_output_existing, message_output_empty);
        return status == scan_status_complete ? scan_status_error : status;
    }
    if (!replace) {
        scan_message_put(err, scan_message_folder_kept, quoted_name(options.output_dir).c_str(),
                         quoted_name(directory).c_str());
        return result;
    }
    remove_incomplete(options.output_dir, files);
    if (changes && !options.quiet) {
        scan_changes_report(*changes, err);
    }
    return result;
}
