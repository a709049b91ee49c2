// Writes each construction of support/hostile_tables.h at two sizes, its benchmark size and a
// quarter of it, as DIR/NAME-small.ts and DIR/NAME-large.ts, and lists them on standard output:
// name, options, small file, large file, one construction a line, tab-separated.
// Usage: satsi_bench_hostile DIR
#include <cstdio>
#include <string>

#include "hostile_tables.h"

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
    return 0;
}
