// The walk over a descriptor loop of a section (descriptors as ISO/IEC 13818-1, 2.6 lays them out),
// shared by the NIT and SDT readers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "ts/byte_view.h"

// One descriptor's header: its tag and length, and the offset of its tag byte in the section.
struct descriptor {
    int32_t descriptor_tag;
    int32_t descriptor_length;
    int64_t offset;
};

// A descriptor loop under walk: the section its descriptors' bodies are read from, and a cursor
// over the loop's bytes, cut back to the end of the section, for their headers.
struct descriptor_loop {
    byte_view section;
    byte_cursor headers; // at the next descriptor's tag byte
};

// The loop of length bytes from offset start in section, cut where the section ends.
descriptor_loop descriptor_loop_at(byte_view section, int64_t start, int64_t length);

// Steps to the next descriptor while its tag and length bytes lie in the loop; false at the end.
bool descriptor_loop_next(descriptor_loop& loop, descriptor& found);

// The descriptor_length bytes behind found's header; none when they would reach beyond the loop
// (cut at the section's end).
std::optional<std::span<const uint8_t>> descriptor_loop_body(const descriptor_loop& loop,
                                                             const descriptor& found);

// The bytes from found's body to the end of the section: for the readers that bound a
// descriptor's fields by the section rather than by its descriptor_length.
std::span<const uint8_t> descriptor_loop_rest(const descriptor_loop& loop, const descriptor& found);

// Steps to the next descriptor with tag descriptor_tag whose body lies in the loop (cut at the
// section's end), passing over the others; false at the end of the loop.
bool descriptor_loop_next_body(descriptor_loop& loop, int32_t descriptor_tag,
                               std::span<const uint8_t>& body);

// Steps to the next descriptor with tag descriptor_tag whose length is above min_length,
// passing over the others; false at the end of the loop.
bool descriptor_loop_find(descriptor_loop& loop, int32_t descriptor_tag, int32_t min_length,
                          descriptor& found);
