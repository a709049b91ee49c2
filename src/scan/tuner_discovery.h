// The tuners of this machine: the character devices of the Linux ISDB tuner drivers by their
// names, and the DVB adapters by the delivery systems of their frontends; whether another
// program holds each, and the command of a recorder on PATH that tunes it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "channels/channel_style.h"
#include "scan/scan_options.h"

// Whether a device can be had: free, held by another program, or not open to this user.
enum class device_state { free, busy, no_access, unusable };

// One tuner device found.
struct found_tuner {
    std::string device; // its path: "/dev/px4video0", "/dev/dvb/adapter0/frontend0"
    std::string driver; // the driver or family its name belongs to, in words
    bool receives[3] = {false, false, false}; // by scan_tuner_type
    device_state state = device_state::free;
    int error = 0;        // errno of the open that told a busy or closed device
    std::string recorder; // "recisdb", "recpt1", "dvbv5-zap", or empty for none on PATH
    scan_tuner tuner;     // its command, no arguments without a recorder
};

// Where to look and how: the folder of devices, the PATH of recorders, the channel file that
// dvbv5-zap is given, and how devices are opened and asked (the system's unless a test says).
struct discovery_options {
    std::string device_dir = "/dev";
    std::string path; // colon-separated folders, as $PATH
    channel_style style = channel_style::recpt1;
    bool style_given = false;   // --channel-style chose the recorder's spelling
    std::string dvbv5_channels; // the channel file for dvbv5-zap's -c
    // open(2) of a device; returns a descriptor or -1 with errno set.
    std::function<int(const std::string& path, int flags)> open_device;
    // The delivery systems a DVB frontend's descriptor reports (FE_GET_PROPERTY with
    // DTV_ENUM_DELSYS); false when it answers none.
    std::function<bool(int fd, std::vector<uint32_t>& systems)> delivery_systems;
};

// What was found, and the channel style their commands take.
struct tuner_discovery {
    std::vector<found_tuner> tuners; // in the order of their paths
    channel_style style = channel_style::recpt1;
};

// Every tuner device in options.device_dir, each opened and closed at once to tell whether it
// is free, with a recorder's command where one is on PATH.
tuner_discovery tuner_discovery_run(const discovery_options& options);

// The found tuners that a scan can use: free, receiving a type, with a command.
std::vector<scan_tuner> tuner_discovery_usable(const tuner_discovery& found);

// The state in words: "free", "busy" and the reason, ...
std::string device_state_words(const found_tuner& tuner);

// The receiving types in words: "GR", "BS,CS", "GR,BS,CS", or "-" for none.
std::string tuner_types_words(const bool (&receives)[3]);
