/*
 * Hands the command line to scan_main and returns its result as exit status.
 */
#include "scan/scan_run.h"

int main(int argc, char** argv) {
    return scan_main(argc, argv);
}
