// Writes the C++ source of the JIS X 0208 and JIS X 0213 to Unicode tables of the UTF-8 text
// conversion, read cell by cell out of glibc's iconv (EUC-JP and EUC-JISX0213) at build time.
// Usage: satsi_jis_tables OUTPUT.cpp
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "iconv_convert.h"
#include "text/jis_tables.h"

namespace {

constexpr int cells_per_row = 94;

// The code points iconv gives for the EUC bytes, empty when it has no character for them.
std::vector<char32_t> unicode_of(iconv_t descriptor, const std::string& euc) {
    const std::optional<std::string> converted = iconv_convert(descriptor, euc);
    std::vector<char32_t> code_points;
    if (!converted) {
        return code_points;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(converted->data());
    for (size_t offset = 0; offset + 4 <= converted->size(); offset += 4) {
        const auto byte = [&](size_t index) {
            return static_cast<uint32_t>(bytes[offset + index]);
        };
        code_points.push_back(
            static_cast<char32_t>(byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24));
    }
    return code_points;
}

// The EUC bytes of row and cell (1 to 94 each), behind prefix (SS3 for JIS X 0213 plane 2).
std::string euc_of(const std::string& prefix, int row, int cell) {
    return prefix + static_cast<char>(0xA0 + row) + static_cast<char>(0xA0 + cell);
}

struct table_writer {
    FILE* out;
    std::vector<std::array<char32_t, 2>> pairs;
};

// Writes one 94 × 94 table named name from the encoding; cells of two code points go to pairs.
bool write_table(table_writer& writer, const char* encoding, const std::string& prefix,
                 const char* type, const char* name) {
    iconv_t descriptor = iconv_open("UTF-32LE", encoding);
    if (descriptor == reinterpret_cast<iconv_t>(-1)) {
        std::fprintf(stderr, "iconv has no %s to UTF-32LE conversion\n", encoding);
        return false;
    }
    std::fprintf(writer.out, "const std::array<%s, jis_cell_count> %s{\n", type, name);
    for (int row = 1; row <= cells_per_row; ++row) {
        std::fprintf(writer.out, "    // row %d\n   ", row);
        for (int cell = 1; cell <= cells_per_row; ++cell) {
            const std::vector<char32_t> found = unicode_of(descriptor, euc_of(prefix, row, cell));
            uint32_t entry = 0;
            if (found.size() == 1) {
                entry = found[0];
            } else if (found.size() == 2) {
                entry = jis_pair_flag | static_cast<uint32_t>(writer.pairs.size());
                writer.pairs.push_back({found[0], found[1]});
            }
            std::fprintf(writer.out, " 0x%X,%s", entry, cell % 12 == 0 ? "\n   " : "");
        }
        std::fputc('\n', writer.out);
    }
    std::fprintf(writer.out, "};\n\n");
    iconv_close(descriptor);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argc > 0 ? argv[0] : "satsi_jis_tables");
        return 2;
    }
    FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    table_writer writer{out, {}};
    std::fprintf(out, "// Written by tools/make_jis_tables.cpp from glibc's iconv; do not edit.\n"
                      "#include \"text/jis_tables.h\"\n\n");
    const bool written =
        write_table(writer, "EUC-JP", "", "char16_t", "jis_x0208_unicode") &&
        write_table(writer, "EUC-JISX0213", "", "char32_t", "jis_x0213_plane1_unicode") &&
        write_table(writer, "EUC-JISX0213", "\x8F", "char32_t", "jis_x0213_plane2_unicode");
    if (written && writer.pairs.size() != jis_pair_count) {
        std::fprintf(stderr, "iconv gave %zu cells of two code points, not %zu\n",
                     writer.pairs.size(), jis_pair_count);
    }
    if (written && writer.pairs.size() == jis_pair_count) {
        std::fprintf(out,
                     "const std::array<std::array<char32_t, 2>, jis_pair_count> jis_pairs{{\n");
        for (const std::array<char32_t, 2>& pair : writer.pairs) {
            std::fprintf(out, "    {0x%X, 0x%X},\n", static_cast<uint32_t>(pair[0]),
                         static_cast<uint32_t>(pair[1]));
        }
        std::fprintf(out, "}};\n");
    }
    const bool closed = std::fclose(out) == 0;
    if (!written || writer.pairs.size() != jis_pair_count || !closed) {
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
