// Readers of the configuration files satsi-channels writes, for the tests: EDCB's ChSet5.txt by
// its layout, libdvbv5's channel file by libdvbv5 itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The lines of a ChSet5.txt, each split at its tabs; nullopt, with the reason in error, when the
// text lacks the byte order mark, holds a line feed without a carriage return before it (or a
// carriage return without one behind it), or does not end in CRLF.
std::optional<std::vector<std::vector<std::string>>> chset5_read(const std::string& text,
                                                                 std::string& error);

// One entry of a libdvbv5 channel file as dvb_read_file gave it: the DVB API properties that
// satsi-channels writes, -1 for one the entry lacks.
struct dvbv5_entry {
    std::string channel;
    std::string lnb;
    int64_t delivery_system = -1;
    int64_t frequency = -1;
    int64_t stream_id = -1;
    int64_t polarization = -1;
    int64_t bandwidth_hz = -1;
    int64_t guard_interval = -1;
    int64_t transmission_mode = -1;
    int64_t symbol_rate = -1;
    int64_t modulation = -1;
};

// The entries of text read as a channel file by libdvbv5's dvb_read_file (through a temporary
// file), or nullopt when libdvbv5 refuses it.
std::optional<std::vector<dvbv5_entry>> dvbv5_read(const std::string& text);
