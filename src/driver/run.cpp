#include "driver/run.h"

#include <cerrno>
#include <stdio_ext.h>
#include <sys/stat.h>

#include "driver/command_line.h"
#include "driver/scan_loop.h"
#include "si/network_stage.h"
#include "si/service_stage.h"
#include "si/ts_table.h"

namespace {

// A large stdio buffer behind the reader's 2048-byte block reads keeps the scan off the
// system-call path. It must be given: with a null buffer glibc ignores the size and reads in
// st_blksize blocks (4 KiB). 512 KiB, half the level-2 cache of the machine measured
// (bench/README.md), took 6 % less time than 128 KiB and 1 MiB no less; the resident set stays
// small.
constexpr size_t input_stream_buffer_size = size_t{512} << 10;
char input_stream_buffer[input_stream_buffer_size];

// True when the open stream is a directory, which opens but cannot be read as a file.
bool is_directory(FILE* file) {
    struct stat status {};
    return fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode);
}

// The scan's whole state, set up before the first packet and kept for the run.
struct scan_state {
    ts_reader reader;
    network_stage network;
    service_stage service;
    ts_table table;
};

} // namespace

void satsi_scan(FILE* file, run_mode mode, FILE* out) {
    scan_state state;
    ts_reader_init(state.reader);
    network_stage_init(state.network, state.table, out, mode);
    service_stage_init(state.service, state.table, out, mode);
    ts_table_init(state.table);

    // Each stage changes, and ends the scan, only with packets of its PID and ones its record
    // awaits: the network stage fills the table with pending entries only, so that the service
    // stage's answer, all done, does not turn with a NIT packet.
    scan_stage_list list;
    scan_stage_list_append(list,
                           scan_stage_of<network_stage, network_stage_process_packet>(
                               state.network, network_information_pid, &state.network.nit_section));
    scan_stage_list_append(list,
                           scan_stage_of<service_stage, service_stage_process_packet>(
                               state.service, service_description_pid, &state.service.sdt_section));
    scan_loop_run(state.reader, file, list);
}

namespace {

// Runs the program up to the end of its scan, writing its lines and messages to out.
run_outcome satsi_run_scan(int argc, char** argv, FILE* out) {
    if (argc < 2) {
        print_usage(out, argc > 0 && argv[0] != nullptr ? argv[0] : "satsi");
        return run_outcome::usage_written;
    }
    FILE* file = std::fopen(argv[1], "rb");
    if (file != nullptr && is_directory(file)) {
        std::fclose(file);
        file = nullptr;
    }
    if (file == nullptr) {
        // The stream's own record is the one allocation of a run: without room for it the
        // file may well be there.
        std::fputs(errno == ENOMEM ? "memory allocation error.\n" : "file open error.\n", out);
        return errno == ENOMEM ? run_outcome::out_of_memory : run_outcome::file_not_opened;
    }
    const std::optional<run_mode> mode = run_mode_of_number(
        argc > 2 ? run_mode_argument_value(argv[2], run_mode_default) : run_mode_default);
    if (!mode) {
        std::fputs("mode error.\n", out);
        std::fclose(file);
        return run_outcome::mode_refused;
    }
    std::setvbuf(file, input_stream_buffer, _IOFBF, input_stream_buffer_size);
    __fsetlocking(file, FSETLOCKING_BYCALLER); // one thread: no lock per block read
    satsi_scan(file, *mode, out);
    const bool read_failed = std::ferror(file) != 0;
    std::fclose(file);
    if (read_failed) {
        std::fputs("file read error.\n", out);
        return run_outcome::read_failed;
    }
    return run_outcome::scanned;
}

} // namespace

run_outcome satsi_run(int argc, char** argv, FILE* out) {
    const run_outcome outcome = satsi_run_scan(argc, argv, out);
    // Output that could not be written is a failure, whatever the run came to before.
    if (std::fflush(out) != 0 || std::ferror(out) != 0) {
        return run_outcome::output_failed;
    }
    return outcome;
}
