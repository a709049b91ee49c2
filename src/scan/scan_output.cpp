#include "scan/scan_output.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "channels/json_listing.h"
#include "channels/output_file.h"
#include "channels/output_formats.h"
#include "scan/scan_messages.h"

namespace {

using json = nlohmann::ordered_json;

// The JSON listing with a "relays" member behind the printer's own: the channels a terrestrial
// network was also received on, and the transport errors each had. True when it lists a service.
bool print_json_with_relays(const catalog& listed, const std::vector<scan_relay>& relays,
                            const channels_print_options& options, FILE* out) {
    char* text = nullptr;
    size_t size = 0;
    FILE* memory = open_memstream(&text, &size);
    if (memory == nullptr) {
        return false;
    }
    const bool any = json_listing_print(listed, options, memory);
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
    return any;
}

// The catalogue in format, in text, and in any whether it holds an entry; false when no memory
// stream could be opened.
bool print_to_string(const catalog& listed, const std::vector<scan_relay>& relays,
                     const output_format& format, channel_style style, std::string& text,
                     bool& any) {
    char* bytes = nullptr;
    size_t size = 0;
    FILE* memory = open_memstream(&bytes, &size);
    if (memory == nullptr) {
        return false;
    }
    any = scan_output_print(listed, relays, format, style, memory);
    std::fclose(memory);
    text.assign(bytes, size);
    std::free(bytes);
    return true;
}

} // namespace

bool scan_output_print(const catalog& listed, const std::vector<scan_relay>& relays,
                       const output_format& format, channel_style style, FILE* out) {
    channels_print_options options;
    options.style = style;
    if (format.print == json_listing_print) {
        return print_json_with_relays(listed, relays, options, out);
    }
    return format.print(listed, options, out);
}

bool scan_output_write_all(const catalog& listed, const std::vector<scan_relay>& relays,
                           const std::string& directory, channel_style style, std::string& error) {
    for (const output_format& format : output_formats()) {
        std::string data;
        bool any = false;
        if (!print_to_string(listed, relays, format, style, data, any)) {
            error = std::strerror(errno);
            return false;
        }
        // A format that lists nothing of what was found (a channel list of kinds no tuner
        // server tunes) would only replace a working file with an empty one.
        if (!any) {
            continue;
        }
        const std::string path = directory + "/" + format.file_name;
        if (std::string why = output_file_replace(path, data); !why.empty()) {
            error = scan_message_text(scan_message_file_error, path.c_str(), why.c_str());
            return false;
        }
    }
    return true;
}
