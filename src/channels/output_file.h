// The file that -o names: the listing is written to a temporary file beside it and renamed over
// it only when the list is whole, so that a wrong input never spoils a working configuration.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "channels/channels_options.h"

// Writes data to path through a temporary file in path's directory (mkstemp, fsync, rename),
// keeping the mode and, where allowed, the owner of the file path names, or 0644 less the umask
// for a new one; a symbolic link is followed (to a file not made yet too), a device or FIFO
// written in place. Returns an empty string when data is in place, else why not, path then
// being as it was.
std::string output_file_replace(const std::string& path, std::string_view data);

// Ends a run whose listing print writes for options.output, true when it holds an entry: that
// file is replaced when the listing has one and status is complete, or incomplete with
// allow_incomplete; otherwise, and when it is one of the inputs, it stays as it was and err says
// why. Returns the run's exit status: status, or the error status when the list was empty though
// complete or the writing failed.
int output_file_finish(const channels_options& options, int status,
                       const std::function<bool(FILE*)>& print, FILE* err);
