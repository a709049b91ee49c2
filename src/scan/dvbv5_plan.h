// libdvbv5's channel file of every channel the scan may tune, so that dvbv5-zap can be the
// tuner command of a DVB adapter: UHF 13 to 62, every slot of the BS transponders, the 110
// degrees CS transponders, each named by the scan's channel id.
#pragma once

#include <string>

#include "channels/channel_style.h"

// The channel file, entries named in style ("27" or "T27", "BS01_0", "CS2" or "CS02") and laid
// out as satsi-channels' dvbv5 listing lays out its own.
std::string dvbv5_plan_file(channel_style style);
