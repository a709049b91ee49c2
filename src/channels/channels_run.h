// The run of satsi-channels: the files read in turn into one catalogue, the listing printed in
// the chosen format, and the exit status.
#pragma once

#include <cstdio>
#include <string>

#include "catalog/catalog_build.h"
#include "catalog/catalog_gatherer.h"
#include "channels/channels_options.h"
#include "ts/packet_source.h"

inline constexpr int channels_status_complete = 0;
inline constexpr int channels_status_error = 1;
inline constexpr int channels_status_incomplete = 2;

// The gatherer's set-up for options: the networks and the text conversion they ask for.
catalog_options channels_gatherer_options(const list_options& options);

// The packet source's set-up for options: the table PIDs checked, the bounds.
packet_source_options channels_source_options(const channels_options& options);

// Reads source into gatherer as the recording name until its tables are complete or the input
// ends, showing the progress line on progress_err unless it is null; true when the input did
// not fail (source.error tells why it did).
bool channels_read_source(catalog_gatherer& gatherer, packet_source& source,
                          const std::string& name, FILE* progress_err);

// What the printers are told of options.
channels_print_options channels_printer_options(const list_options& options);

// Writes the catalogue to out in the format the options chose; true when the listing holds an
// entry.
bool channels_print(const catalog& listed, const channels_options& options, FILE* out);

// Reads every file of options into one catalogue and prints it to out; messages go to err.
// Returns the exit status: 0 complete, 1 an open or read error (nothing printed), 2 incomplete.
int channels_run(const channels_options& options, FILE* out, FILE* err);

// The whole command on its command line, writing to standard output and standard error.
int channels_main(int argc, char** argv);

// Ends the process at once with "satsi-channels: out of memory" and status 1: the new-handler
// of the command, so that no allocation that fails can end it by abort's signal, and nothing
// the listing's stream still holds is written.
[[noreturn]] void channels_out_of_memory();
