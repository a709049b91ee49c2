#include "scan/scan_output.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "channels/channel_list.h"
#include "channels/json_listing.h"
#include "channels/service_type.h"
#include "channels/text_listing.h"
#include "channels/tsv_listing.h"

namespace {

using json = nlohmann::ordered_json;

// The JSON listing with a "relays" member behind the printer's own: the channels a terrestrial
// network was also received on, and the transport errors each had.
void print_json_with_relays(const catalog& listed, const std::vector<scan_relay>& relays,
                            FILE* out) {
    char* text = nullptr;
    size_t size = 0;
    FILE* memory = open_memstream(&text, &size);
    if (memory == nullptr) {
        return;
    }
    json_listing_print(listed, memory);
    std::fclose(memory);
    json document = json::parse(text, text + size, nullptr, false);
    std::free(text);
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
    document["relays"] = std::move(list);
    const std::string dumped = document.dump(2, ' ', false, json::error_handler_t::replace);
    std::fputs(dumped.c_str(), out);
    std::fputc('\n', out);
}

// The catalogue in the format named name, in text; false when no memory stream could be opened.
bool print_to_string(const catalog& listed, const std::vector<scan_relay>& relays,
                     const std::string& name, std::string& text) {
    char* bytes = nullptr;
    size_t size = 0;
    FILE* memory = open_memstream(&bytes, &size);
    if (memory == nullptr) {
        return false;
    }
    scan_output_print(listed, relays, name, memory);
    std::fclose(memory);
    text.assign(bytes, size);
    std::free(bytes);
    return true;
}

// Writes data to path through a temporary file beside it, renamed over it when whole.
bool write_atomically(const std::string& path, const std::string& data, std::string& error) {
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    const char* at = data.data();
    size_t left = data.size();
    bool written = true;
    while (left > 0) {
        const ssize_t wrote = write(fd, at, left);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            written = false;
            break;
        }
        at += wrote;
        left -= static_cast<size_t>(wrote);
    }
    // mkstemp makes the file private; a configuration is as readable as any file the user writes.
    const mode_t mask = umask(0);
    umask(mask);
    written = written && fchmod(fd, 0666 & ~mask) == 0 && fsync(fd) == 0;
    const int saved = errno;
    written = close(fd) == 0 && written;
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
        error = path + ": " + std::strerror(written ? errno : saved);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

const std::vector<scan_format>& scan_formats() {
    static const std::vector<scan_format> formats = {
        {"text", "channels.txt"},
        {"json", "channels.json"},
        {"tsv", "channels.tsv"},
        {"channels", "channels.yml"},
    };
    return formats;
}

bool scan_format_known(const std::string& name) {
    for (const scan_format& format : scan_formats()) {
        if (format.name == name) {
            return true;
        }
    }
    return false;
}

std::string scan_format_names() {
    std::string names;
    for (const scan_format& format : scan_formats()) {
        names += (names.empty() ? "" : ", ") + format.name;
    }
    return names;
}

void scan_output_print(const catalog& listed, const std::vector<scan_relay>& relays,
                       const std::string& name, FILE* out) {
    if (name == "text") {
        text_listing_print(listed, out);
    } else if (name == "json") {
        print_json_with_relays(listed, relays, out);
    } else if (name == "tsv") {
        tsv_listing_print(listed, out);
    } else if (name == "channels") {
        channel_list_print(listed, service_type_set_broadcast(), out);
    }
}

bool scan_output_write_all(const catalog& listed, const std::vector<scan_relay>& relays,
                           const std::string& directory, std::string& error) {
    const catalog nothing;
    for (const scan_format& format : scan_formats()) {
        std::string data;
        std::string empty;
        if (!print_to_string(listed, relays, format.name, data) ||
            !print_to_string(nothing, {}, format.name, empty)) {
            error = std::strerror(errno);
            return false;
        }
        // A format that lists nothing of what was found (a channel list of kinds no tuner
        // server tunes) would only replace a working file with an empty one.
        if (data == empty) {
            continue;
        }
        if (!write_atomically(directory + "/" + format.file_name, data, error)) {
            return false;
        }
    }
    return true;
}
