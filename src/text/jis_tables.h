// Tables from JIS X 0208 and JIS X 0213 rows and cells to Unicode, written at build time from
// glibc's iconv by tools/make_jis_tables.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Cells in one 94 × 94 plane; a cell's index is (row − 1) × 94 + (cell − 1).
constexpr size_t jis_cell_count = 94 * 94;

// Number of JIS X 0213 cells that Unicode writes as a base character and a combining mark.
constexpr size_t jis_pair_count = 25;

// Marks a JIS X 0213 entry whose low bits index jis_pairs rather than hold a code point.
constexpr uint32_t jis_pair_flag = 0x80000000;

// The JIS X 0208 character of each cell, 0 where it has none.
extern const std::array<char16_t, jis_cell_count> jis_x0208_unicode;

// The JIS X 0213 plane 1 and plane 2 characters of each cell, 0 where there is none, or
// jis_pair_flag with an index into jis_pairs.
extern const std::array<char32_t, jis_cell_count> jis_x0213_plane1_unicode;
extern const std::array<char32_t, jis_cell_count> jis_x0213_plane2_unicode;

// The two code points of each JIS X 0213 cell that needs two.
extern const std::array<std::array<char32_t, 2>, jis_pair_count> jis_pairs;
