// The file that -o names: the listing is written to a temporary file beside it and renamed over
// it only when the list is whole, so that a wrong input never spoils a working configuration.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include <vector>

#include "channels/list_options.h"

// A file written beside the one it is to replace and not yet put in its place.
struct output_file_pending {
    std::string target;        // the file it replaces
    std::string temporary;     // the file beside it; empty for a target written in place
    std::string in_place_data; // what a device or FIFO, which no rename replaces, is to get
};

// Writes data to path through a temporary file in path's directory (mkstemp, fsync, rename),
// keeping the mode and, where allowed, the owner of the file path names, or 0644 less the umask
// for a new one; a symbolic link is followed (to a file not made yet too), a device or FIFO
// written in place. Returns an empty string when data is in place, else why not, path then
// being as it was.
std::string output_file_replace(const std::string& path, std::string_view data);

// The first step of output_file_replace: data written and flushed to the disk in a temporary
// file beside path, into pending. Returns an empty string then, else why not, nothing being
// left behind.
std::string output_file_prepare(const std::string& path, std::string_view data,
                                output_file_pending& pending);

// The second step: the temporary file renamed over its target (a device or FIFO written).
// Returns an empty string when it is in place, else why not, the temporary file removed.
std::string output_file_commit(output_file_pending& pending);

// Removes the temporary file of a pending file that is not to be put in place.
void output_file_discard(output_file_pending& pending);

// Ends a run whose listing print writes for options.output, true when it holds an entry: that
// file is replaced when the listing has one and status is complete, or incomplete with
// allow_incomplete; otherwise, and when it is one of the inputs, it stays as it was and err says
// why, after program's name. Returns the run's exit status: status, or the error status when
// the list was empty though complete or the writing failed.
int output_file_finish(const list_options& options, const std::vector<std::string>& inputs,
                       const char* program, int status, const std::function<bool(FILE*)>& print,
                       FILE* err);
