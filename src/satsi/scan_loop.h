// The loop that takes packets from the reader and offers each to the network and service stages.
#pragma once

#include <cstdio>

#include "satsi/network_stage.h"
#include "satsi/service_stage.h"
#include "ts/ts_reader.h"

// Offers every packet of file that can change a stage to the network stage, then to the service
// stage, until the input ends or a stage returns scan_end; the reader, fresh from
// ts_reader_init, checks only the two stages' PIDs.
void scan_loop_run(ts_reader& reader, FILE* file, network_stage& network, service_stage& service);
