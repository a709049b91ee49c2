// The output folder of a scan: every file of one scan written beside the one it replaces, then
// all put in place together while the signals that end the program are held, so that the
// folder never holds files of two scans, nor one of them half written.
#pragma once

#include <functional>
#include <string>
#include <vector>

// One file of the folder: its name there and what writes it, true when what it wrote holds an
// entry; a file without one is not written, as it would only replace a working one with an
// empty one. Another file is one more element of the list.
struct folder_file {
    std::string name;
    std::function<bool(FILE*)> print;
};

// Writes every file into directory: each printed, written and flushed to the disk beside its
// old one, then, with SIGINT, SIGTERM, SIGHUP and SIGQUIT held, all renamed over them. Returns
// an empty string when they are in place, else the message (the file and why), with none of
// them renamed unless the failure came at a rename; written is the number put in place.
std::string folder_write(const std::string& directory, const std::vector<folder_file>& files,
                         size_t& written);
