#include "channels/channels_run.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "catalog/catalog_reading.h"
#include "channels/channel_filter.h"
#include "channels/channels_messages.h"
#include "channels/listing_words.h"
#include "channels/output_file.h"
#include "channels/progress_line.h"
#include "channels/table_packets.h"
#include "cli/quoted_name.h"
#include "output/output_stream.h"
#include "ts/broadcast_constants.h"

namespace {

// Packets between two looks at the clock for the progress line: a few hundred a second at the
// speed of the page cache.
constexpr uint64_t progress_packet_interval = 1 << 14;

// How the reading of one file ended, for the account of an incomplete catalogue.
struct file_outcome {
    std::string path;
    packet_source_end end = packet_source_end::none;
    bool complete = false; // its reading stopped because its tables were complete
    table_packets tables;
};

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
    return isatty(fileno(err)) != 0 && packet_source_file_size(source) > 0;
}

// Why the reading of a file ended before the catalogue was complete, in words.
const char* end_words(packet_source_end end) {
    switch (end) {
    case packet_source_end::byte_limit:
        return message_byte_bound;
    case packet_source_end::time_limit:
        return message_time_bound;
    case packet_source_end::none:
    case packet_source_end::end_of_input:
    case packet_source_end::read_error:
        break;
    }
    return message_end_of_input;
}

// Writes one line of the account of what is missing.
void put_missing(FILE* err, const std::string& what) {
    channels_message_put(err, message_missing, what.c_str());
}

// "NIT of network 6 (0x0006), section 1", "SDT of transport stream 16401 (0x4011) of original
// network 4 (0x0004), section 2".
std::string missing_section_words(const catalog_missing_section& section) {
    const bool nit = section.table_id == network_information_table_id ||
                     section.table_id == network_information_other_table_id;
    const std::string table = id_words(section.table_id_extension);
    if (nit) {
        return channels_message_text(message_missing_nit_section, table.c_str(),
                                     section.section_number);
    }
    return channels_message_text(message_missing_sdt_section, table.c_str(),
                                 id_words(section.original_network_id).c_str(),
                                 section.section_number);
}

// Writes why each file's reading stopped short, then every item the catalogue lacks.
void report_incomplete(FILE* err, const std::vector<file_outcome>& outcomes,
                       const catalog& listed) {
    for (const file_outcome& outcome : outcomes) {
        // An input read to its end without the tables' packets has had its own line already.
        if (!outcome.complete && !table_packets_lacking(outcome.tables)) {
            channels_message_put(err, message_stopped_short, quoted_name(outcome.path).c_str(),
                                 end_words(outcome.end));
        }
    }
    const catalog_missing& missing = listed.missing;
    if (missing.nit_actual) {
        put_missing(err, message_missing_nit_actual);
    }
    if (missing.nit_other) {
        put_missing(err, message_missing_nit_other);
    }
    for (const catalog_missing_section& section : missing.nit_sections) {
        put_missing(err, missing_section_words(section));
    }
    for (const catalog_missing_sdt& sdt : missing.sdts) {
        put_missing(err, channels_message_text(message_missing_sdt,
                                               id_words(sdt.transport_stream_id).c_str(),
                                               id_words(sdt.network_id).c_str()));
    }
    for (const catalog_missing_section& section : missing.sdt_sections) {
        put_missing(err, missing_section_words(section));
    }
}

// Writes "satsi-channels: FILE: reason" for a source that could not be opened or read; returns
// the status of that error.
int report_source_error(FILE* err, const packet_source& source) {
    channels_message_put(err, message_source_error, quoted_name(source.error.path).c_str(),
                         source.error.message.c_str());
    return channels_status_error;
}

// The buffer of the listing's stream, given so that opening it allocates nothing large.
char listing_buffer[size_t{1} << 16];

} // namespace

catalog_options channels_gatherer_options(const list_options& options) {
    catalog_options out;
    out.nit_other = options.all_networks;
    out.text.halfwidth = options.halfwidth;
    out.text.symbols = options.symbols;
    return out;
}

packet_source_options channels_source_options(const channels_options& options) {
    packet_source_options out;
    out.checked_pids = {network_information_pid, service_description_pid};
    out.max_bytes = options.max_bytes;
    out.time_limit = std::chrono::milliseconds(options.timeout_ms);
    return out;
}

bool channels_read_source(catalog_gatherer& gatherer, packet_source& source,
                          const std::string& name, FILE* progress_err) {
    if (progress_err == nullptr) {
        // The catalogue reads the NIT and SDT PIDs alone, which are the source's checked ones,
        // and its section records are idle or gathering after each packet, so that a packet of
        // another PID would change nothing: the source passes over those by their PID.
        catalog_gatherer_read(gatherer, source, name, catalog_scope::recording,
                              catalog_reading_packets::checked_pids, catalog_look_offer);
        return source.end_reason != packet_source_end::read_error;
    }
    // The progress line needs a turn now and then whatever the PIDs, so it sees every packet.
    progress_line progress;
    progress_line_start(progress, progress_err, source.error.path, packet_source_file_size(source),
                        packet_source_deadline(source));
    catalog_gatherer_read(gatherer, source, name, catalog_scope::recording,
                          catalog_reading_packets::every_packet, [&](const packet_source& at) {
                              if ((at.packets_delivered & (progress_packet_interval - 1)) == 0) {
                                  progress_line_update(progress, at.bytes_read);
                              }
                              return catalog_look::offer;
                          });
    progress_line_finish(progress);
    return source.end_reason != packet_source_end::read_error;
}

channels_print_options channels_printer_options(const list_options& options) {
    channels_print_options out;
    out.types = options.types;
    out.style = options.style;
    out.per_service = options.per_service;
    return out;
}

bool channels_print(const catalog& listed, const channels_options& options, FILE* out) {
    return options.format->print(listed, channels_printer_options(options), out);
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
        FILE* progress = progress_wanted(options, source, err) ? err : nullptr;
        if (!channels_read_source(gatherer, source, path, progress)) {
            return report_source_error(err, source);
        }
        // A source that has not ended was left in the packet that completed the recording's tables.
        outcomes.push_back({path, source.end_reason, source.end_reason == packet_source_end::none,
                            table_packets_of(source)});
        table_packets_report(err, path, outcomes.back().tables);
    }
    const catalog listed = channels_filter(catalog_build(gatherer), channel_filter_of(options));
    // The sections gathered are not needed once built: the listing is written without them.
    catalog_gatherer_init(gatherer, {});
    const int status = listed.complete ? channels_status_complete : channels_status_incomplete;
    if (!listed.complete && !options.quiet) {
        report_incomplete(err, outcomes, listed);
    }
    if (!options.output.empty()) {
        return output_file_finish(
            options, options.files, channels_program_name, status,
            [&](FILE* to) { return channels_print(listed, options, to); }, err);
    }
    channels_print(listed, options, out);
    return status;
}

int channels_main(int argc, char** argv) {
    // The listing, the help and the version are written to standard output as they are made,
    // through a stream whose failed write is kept, so that its errno is the one told.
    output_stream sink{STDOUT_FILENO, 0};
    FILE* out = output_stream_open(sink, listing_buffer, output_buffering::whole_buffer);
    if (out == nullptr) {
        channels_message_put(stderr, message_out_of_memory);
        return channels_status_error;
    }
    const channels_command_line line = channels_options_parse(argc, argv, out, stderr);
    int status = line.run ? channels_run(line.options, out, stderr) : line.status;
    std::fclose(out);
    if (sink.error != 0) {
        // A reader that has gone (EPIPE, with SIGPIPE ignored) is no news to anybody: the
        // status tells it, no message does.
        if (sink.error != EPIPE) {
            channels_message_put(stderr, message_output_error, std::strerror(sink.error));
        }
        status = channels_status_error;
    }
    return status;
}

void channels_out_of_memory() {
    channels_message_put(stderr, message_out_of_memory);
    _exit(channels_status_error);
}
