// The loop that takes packets from the reader and offers each to the stages in order.
#pragma once

#include <cstdio>

#include "satsi/scan_stage.h"
#include "ts/ts_reader.h"

// Offers every packet of file that can change a stage to the stages in list order, until the
// input ends or a stage returns scan_end; the reader, fresh from ts_reader_init, checks only the
// stages' PIDs.
void scan_loop_run(ts_reader& reader, FILE* file, const scan_stage_list& list);
