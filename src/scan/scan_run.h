// The run of satsi-scan: the channel plan, a scheduler over the tuners, the live view and log,
// the catalogue of every channel read and its output.
#pragma once

#include <cstdio>

#include "scan/scan_options.h"

inline constexpr int scan_status_complete = 0;
inline constexpr int scan_status_error = 1;
inline constexpr int scan_status_incomplete = 2;

// Scans what options ask for; the listing goes to out (-f) and into the output directory (-o),
// messages, the live view and the log to err. Returns the exit status.
int scan_run(const scan_options& options, FILE* out, FILE* err);

// The whole command on its command line.
int scan_main(int argc, char** argv);
