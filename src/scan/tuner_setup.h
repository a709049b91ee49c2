// What satsi-scan settles about its tuners before a scan: --list-tuners and
// --list-dvbv5-channels print and end the run; without --tuner the free tuners that were found
// become the scan's, as standard error says, with dvbv5-zap's channel file written for them.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "scan/scan_options.h"

// Whether the scan goes on, else its exit status; and a channel file written for the scan.
struct tuner_setup {
    bool run = true;
    int status = 0;
    std::string dvbv5_file; // written for dvbv5-zap, removed by tuner_setup_finish; or empty
};

// Prints what the listing options ask for to out, or fills options.tuners from the devices of
// options.device_dir when none was given; messages go to err.
tuner_setup tuner_setup_prepare(scan_options& options, FILE* out, FILE* err);

// Points each tuner's placeholder argument (dvbv5-zap's channel file) at file, and with a folder
// its tuner servers' command at the folder's own dvbv5-channels.conf.
void tuner_setup_point_dvbv5(std::vector<scan_tuner>& tuners, const std::string& placeholder,
                             const std::string& file, const std::string& folder);

// Removes what the setup wrote for the scan.
void tuner_setup_finish(const tuner_setup& setup);
