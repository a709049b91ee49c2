// Writes each construction of support/hostile_tables.h at two sizes, its benchmark size and a
// quarter of it, as DIR/NAME-small.ts and DIR/NAME-large.ts, and lists them on standard output:
// name, options, small file, large file, one construction a line, tab-separated. Then 250 and
// 1,000 recordings of distinct networks, to be merged, in DIR/recordings-small and
// DIR/recordings-large, and a NIT of 64 and 256 sections whose first section 250 and 1,000 later
// recordings meet again, in DIR/nit_met_again-small and -large, listed the same way with the
// folders in place of the files.
// Usage: satsi_bench_hostile DIR
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "broadcast_pids.h"
#include "hostile_tables.h"

namespace sb = stream_builder;

namespace {

// A recording of one terrestrial-like network of its own: a NIT actual listing its one stream
// and that stream's SDT with one service, complete.
sb::bytes recording_of(int index) {
    const int id = 0x1000 + index;
    const std::vector<sb::nit_entry> entries = {{id, id, {}}};
    sb::section_fields nit_fields = sb::nit_actual_fields();
    nit_fields.table_id_extension = id;
    sb::section_fields sdt_fields;
    sdt_fields.table_id = 0x42;
    sdt_fields.table_id_extension = id;
    sb::sdt_service service;
    service.service_id = id;
    const std::vector<sb::sdt_service> services = {service};
    sb::stream out;
    out.add_section(network_information_pid, sb::nit_section(id, entries, nit_fields));
    out.add_section(service_description_pid, sb::sdt_section(sdt_fields, id, services));
    return out.data;
}

// A NIT actual of sections 0 to last: the first with one stream, in one packet, each other with
// 680 streams. Of the first recording the whole NIT, of each later one its first section alone.
sb::bytes nit_met_again(int last, bool whole) {
    constexpr int bs = 4;
    constexpr int per_section = 680;
    sb::stream out;
    for (int number = 0; number <= (whole ? last : 0); ++number) {
        std::vector<sb::nit_entry> entries;
        for (int at = 0; at < (number == 0 ? 1 : per_section); ++at) {
            entries.push_back({(number * per_section + at) & 0xFFFF, bs, {}});
        }
        sb::section_fields fields = sb::nit_actual_fields();
        fields.table_id_extension = bs;
        fields.section_number = number;
        fields.last_section_number = last;
        out.add_section(network_information_pid, sb::nit_section(bs, entries, fields));
    }
    return out.data;
}

// Writes into the folder dir a recording of a NIT of last + 1 sections, then count recordings
// that meet its first section again; false on failure.
bool write_nit_met_again(const std::string& dir, int last, int count) {
    mkdir(dir.c_str(), 0755);
    for (int index = 0; index <= count; ++index) {
        char name[32];
        std::snprintf(name, sizeof name, "/%04d.ts", index);
        if (!sb::write_file(dir + name, nit_met_again(last, index == 0))) {
            return false;
        }
    }
    return true;
}

// Writes count recordings into the folder dir; false on failure.
bool write_recordings(const std::string& dir, int count) {
    mkdir(dir.c_str(), 0755);
    for (int index = 0; index < count; ++index) {
        char name[32];
        std::snprintf(name, sizeof name, "/%04d.ts", index);
        if (!sb::write_file(dir + name, recording_of(index))) {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argc > 0 ? argv[0] : "satsi_bench_hostile");
        return 2;
    }
    const std::string dir = argv[1];
    for (const hostile_tables::construction& made : hostile_tables::constructions()) {
        const std::string small = dir + "/" + made.name + "-small.ts";
        const std::string large = dir + "/" + made.name + "-large.ts";
        if (!stream_builder::write_file(
                small, hostile_tables::stream_of(made.make(made.bench_size / 4))) ||
            !stream_builder::write_file(large,
                                        hostile_tables::stream_of(made.make(made.bench_size)))) {
            std::fprintf(stderr, "cannot write %s\n", large.c_str());
            return 1;
        }
        std::printf("%s\t%s\t%s\t%s\n", made.name, made.options[0] != '\0' ? made.options : "-",
                    small.c_str(), large.c_str());
    }
    const std::string small = dir + "/recordings-small";
    const std::string large = dir + "/recordings-large";
    if (!write_recordings(small, 250) || !write_recordings(large, 1000)) {
        std::fprintf(stderr, "cannot write the recordings in %s\n", dir.c_str());
        return 1;
    }
    std::printf("many_recordings\t-\t%s\t%s\n", small.c_str(), large.c_str());
    const std::string small_again = dir + "/nit_met_again-small";
    const std::string large_again = dir + "/nit_met_again-large";
    if (!write_nit_met_again(small_again, 63, 250) ||
        !write_nit_met_again(large_again, 255, 1000)) {
        std::fprintf(stderr, "cannot write the recordings in %s\n", dir.c_str());
        return 1;
    }
    std::printf("nit_met_again\t-\t%s\t%s\n", small_again.c_str(), large_again.c_str());
    return 0;
}
