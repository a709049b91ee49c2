#include "channels/channels_run.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "channels/channel_list.h"
#include "channels/json_listing.h"
#include "channels/progress_line.h"
#include "channels/text_listing.h"
#include "channels/tsv_listing.h"

namespace {

constexpr const char* program_name = "satsi-channels";

// Packets between two looks at the clock for the progress line: a few hundred a second at the
// speed of the page cache.
constexpr uint64_t progress_packet_interval = 1 << 14;

// How the reading of one file ended, for the account of an incomplete catalogue.
struct file_outcome {
    std::string path;
    packet_source_end end = packet_source_end::none;
    bool complete = false; // its reading stopped because its tables were complete
};

// "16400 (0x4010)": an identifier as the text listing writes it.
std::string id_words(int32_t id) {
    char text[32];
    std::snprintf(text, sizeof text, "%d (0x%04X)", id, static_cast<unsigned>(id) & 0xFFFFu);
    return text;
}

// The size of the regular file behind source, or 0 for anything else.
uint64_t regular_file_size(const packet_source& source) {
    struct stat status {};
    if (fstat(source.fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) {
        return 0;
    }
    return static_cast<uint64_t>(status.st_size);
}

// True when the progress line is to be shown for source under options.
bool progress_wanted(const channels_options& options, const packet_source& source, FILE* err) {
    switch (options.progress) {
    case progress_choice::on:
        return true;
    case progress_choice::off:
        return false;
    case progress_choice::automatic:
        break;
    }
    return isatty(fileno(err)) != 0 && regular_file_size(source) > 0;
}

// Why the reading of a file ended before the catalogue was complete, in words.
const char* end_words(packet_source_end end) {
    switch (end) {
    case packet_source_end::byte_limit:
        return "the byte bound (--max-bytes) was reached";
    case packet_source_end::time_limit:
        return "the time bound (--timeout) was reached";
    case packet_source_end::none:
    case packet_source_end::end_of_input:
    case packet_source_end::read_error:
        break;
    }
    return "the input ended";
}

// Writes one line of the account of what is missing.
void put_missing(FILE* err, const std::string& what) {
    std::fprintf(err, "%s: missing: %s\n", program_name, what.c_str());
}

// "NIT network 6 (0x0006) section 1", "SDT of transport stream 16401 (0x4011) section 2".
std::string missing_section_words(const catalog_missing_section& section) {
    const bool nit = section.table_id == 0x40 || section.table_id == 0x41;
    std::string words = nit ? "NIT of network " : "SDT of transport stream ";
    words += id_words(section.table_id_extension);
    if (!nit) {
        words += " of original network " + id_words(section.original_network_id);
    }
    return words + ", section " + std::to_string(section.section_number);
}

// Writes why each file's reading stopped short, then every item the catalogue lacks.
void report_incomplete(FILE* err, const std::vector<file_outcome>& outcomes,
                       const catalog& listed) {
    for (const file_outcome& outcome : outcomes) {
        if (!outcome.complete) {
            std::fprintf(err, "%s: %s: %s before the catalogue was complete\n", program_name,
                         outcome.path.c_str(), end_words(outcome.end));
        }
    }
    const catalog_missing& missing = listed.missing;
    if (missing.nit_actual) {
        put_missing(err, "the NIT actual");
    }
    if (missing.nit_other) {
        put_missing(err, "a NIT other");
    }
    for (const catalog_missing_section& section : missing.nit_sections) {
        put_missing(err, missing_section_words(section));
    }
    for (const catalog_missing_sdt& sdt : missing.sdts) {
        put_missing(err, "the SDT of transport stream " + id_words(sdt.transport_stream_id) +
                             " of network " + id_words(sdt.network_id));
    }
    for (const catalog_missing_section& section : missing.sdt_sections) {
        put_missing(err, missing_section_words(section));
    }
}

// Writes "satsi-channels: FILE: reason" for a source that could not be opened or read; returns
// the status of that error.
int report_source_error(FILE* err, const packet_source& source) {
    std::fprintf(err, "%s: %s: %s\n", program_name, source.error.path.c_str(),
                 source.error.message.c_str());
    return channels_status_error;
}

// Writes size bytes of data to fd; false, errno telling why, when a write fails.
bool write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t wrote = write(fd, data, size);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote < 0) {
            return false;
        }
        data += wrote;
        size -= static_cast<size_t>(wrote);
    }
    return true;
}

} // namespace

catalog_options channels_gatherer_options(const channels_options& options) {
    catalog_options out;
    out.nit_other = options.all_networks;
    out.text.halfwidth = options.halfwidth;
    out.text.symbols =
        options.symbols == symbol_choice::brackets ? arib_symbols::brackets : arib_symbols::unicode;
    return out;
}

packet_source_options channels_source_options(const channels_options& options) {
    packet_source_options out;
    out.checked_pids = {catalog_nit_pid, catalog_sdt_pid};
    out.max_bytes = options.max_bytes;
    out.time_limit = std::chrono::milliseconds(options.timeout_ms);
    return out;
}

bool channels_read_source(catalog_gatherer& gatherer, packet_source& source, FILE* progress_err) {
    int32_t got = 0;
    if (progress_err == nullptr) {
        // The catalogue reads the NIT and SDT PIDs alone, which are the source's checked ones,
        // and its section records are idle or gathering after each packet, so that a packet of
        // another PID would change nothing: the source passes over those by their PID.
        while ((got = packet_source_next_checked(source)) > 0) {
            if (catalog_gatherer_push(gatherer, source.packet, source.checks)) {
                break;
            }
        }
        return got >= 0;
    }
    // The progress line needs a turn now and then whatever the PIDs, so every packet comes here.
    progress_line progress;
    progress_line_start(progress, progress_err, source.error.path, regular_file_size(source));
    while ((got = packet_source_next(source)) > 0) {
        if (catalog_gatherer_push(gatherer, source.packet, source.checks)) {
            break;
        }
        if ((source.packets_delivered & (progress_packet_interval - 1)) == 0) {
            progress_line_update(progress, source.bytes_read);
        }
    }
    progress_line_finish(progress);
    return got >= 0;
}

void channels_print(const catalog& listed, const channels_options& options, FILE* out) {
    switch (options.format) {
    case output_format::text:
        text_listing_print(listed, out);
        return;
    case output_format::json:
        json_listing_print(listed, out);
        return;
    case output_format::tsv:
        tsv_listing_print(listed, out);
        return;
    case output_format::channels:
        channel_list_print(listed, options.types, out);
        return;
    }
}

int channels_run(const channels_options& options, FILE* out, FILE* err) {
    catalog_gatherer gatherer;
    catalog_gatherer_init(gatherer, channels_gatherer_options(options));
    const packet_source_options source_options = channels_source_options(options);
    std::vector<file_outcome> outcomes;
    for (const std::string& path : options.files) {
        packet_source source;
        if (!packet_source_open(source, path, source_options)) {
            return report_source_error(err, source);
        }
        catalog_gatherer_begin_recording(gatherer, path);
        FILE* progress = progress_wanted(options, source, err) ? err : nullptr;
        if (!channels_read_source(gatherer, source, progress)) {
            return report_source_error(err, source);
        }
        catalog_gatherer_end_recording(gatherer, source.packet_size, source.packets_delivered,
                                       source.bytes_read);
        // A source that has not ended was left in the packet that completed the recording's tables.
        outcomes.push_back({path, source.end_reason, source.end_reason == packet_source_end::none});
    }
    const catalog listed = catalog_build(gatherer);
    channels_print(listed, options, out);
    if (listed.complete) {
        return channels_status_complete;
    }
    if (!options.quiet) {
        report_incomplete(err, outcomes, listed);
    }
    return channels_status_incomplete;
}

int channels_main(int argc, char** argv) {
    const channels_command_line line = channels_options_parse(argc, argv, stdout, stderr);
    if (!line.run) {
        // The help or version text that could not be written is an error like a listing's.
        if (line.status == 0 && std::fflush(stdout) != 0) {
            if (errno != EPIPE) {
                std::fprintf(stderr, "%s: standard output: %s\n", program_name,
                             std::strerror(errno));
            }
            return channels_status_error;
        }
        return line.status;
    }
    // The listing is made in memory and written at once: nothing half-made reaches standard
    // output, and a write error is seen where it happens.
    char* listing = nullptr;
    size_t listing_size = 0;
    FILE* memory = open_memstream(&listing, &listing_size);
    if (memory == nullptr) {
        std::fprintf(stderr, "%s: %s\n", program_name, std::strerror(errno));
        return channels_status_error;
    }
    int status = channels_run(line.options, memory, stderr);
    std::fclose(memory);
    if (!write_all(STDOUT_FILENO, listing, status == channels_status_error ? 0 : listing_size)) {
        // A reader that has gone (EPIPE, with SIGPIPE ignored) is no news to anybody: the
        // status tells it, no message does.
        if (errno != EPIPE) {
            std::fprintf(stderr, "%s: standard output: %s\n", program_name, std::strerror(errno));
        }
        status = channels_status_error;
    }
    std::free(listing);
    return status;
}
