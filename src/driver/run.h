// The program's entry steps and the set-up of one scan.
#pragma once

#include <cstdint>
#include <cstdio>

// Sets up the reader, both stages and the shared table, then scans file in run_mode, writing
// the lines to out.
void satsi_scan(FILE* file, int32_t run_mode, FILE* out);

// Runs the program on its command line, writing everything to out; returns the exit status.
int satsi_main(int argc, char** argv, FILE* out);
