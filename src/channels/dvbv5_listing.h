// The channel file of Linux DVB's libdvbv5 (dvbv5-zap, dvbv5-scan): an entry per transport
// stream that a DVB frontend tunes, with its delivery system and the tuning properties that
// libdvbv5 reads for it, in the units of the DVB API.
#pragma once

#include <cstdio>

#include "catalog/catalog.h"
#include "channels/channels_print_options.h"

// Writes an entry for every transport stream with a chosen service and a delivery system
// descriptor of its kind: ISDBS for BS and 110 degrees CS (the transponder frequency in kHz
// behind the 110BS converter, STREAM_ID the transport_stream_id, the polarisation), ISDBT for
// terrestrial (frequency in Hz, 6 MHz bandwidth, guard interval, mode), ISDBC for cable
// (frequency in Hz, symbol rate, modulation). Each entry is named by the channel id in style,
// "TS" and the transport_stream_id for a stream without one; a name already written is not
// written again. True when it wrote an entry.
bool dvbv5_listing_print(const catalog& listed, const channels_print_options& options, FILE* out);
