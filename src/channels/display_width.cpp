#include "channels/display_width.h"

#include <algorithm>
#include <array>

#include "text/utf8_code_point.h"

namespace {

struct code_point_range {
    uint32_t first;
    uint32_t last;
};

// The assigned code points of East Asian Width W or F in Unicode 14.0, in ranges that also take
// in the unassigned code points between two of them (blocks that are wide throughout), and, as
// glibc and the terminals that follow its wcwidth have them, the circled numbers on black
// squares U+3248 to U+324F (ARIB symbols, East Asian Width A) and the Yijing hexagrams U+4DC0
// to U+4DFF (N) between the wide blocks around them.
// A table rather than wcwidth(3): the width must not depend on the locale or the C library's
// Unicode version, so that the listing is the same on every machine.
constexpr std::array wide_ranges{
    code_point_range{0x1100, 0x115F},   code_point_range{0x231A, 0x231B},
    code_point_range{0x2329, 0x232A},   code_point_range{0x23E9, 0x23EC},
    code_point_range{0x23F0, 0x23F0},   code_point_range{0x23F3, 0x23F3},
    code_point_range{0x25FD, 0x25FE},   code_point_range{0x2614, 0x2615},
    code_point_range{0x2648, 0x2653},   code_point_range{0x267F, 0x267F},
    code_point_range{0x2693, 0x2693},   code_point_range{0x26A1, 0x26A1},
    code_point_range{0x26AA, 0x26AB},   code_point_range{0x26BD, 0x26BE},
    code_point_range{0x26C4, 0x26C5},   code_point_range{0x26CE, 0x26CE},
    code_point_range{0x26D4, 0x26D4},   code_point_range{0x26EA, 0x26EA},
    code_point_range{0x26F2, 0x26F3},   code_point_range{0x26F5, 0x26F5},
    code_point_range{0x26FA, 0x26FA},   code_point_range{0x26FD, 0x26FD},
    code_point_range{0x2705, 0x2705},   code_point_range{0x270A, 0x270B},
    code_point_range{0x2728, 0x2728},   code_point_range{0x274C, 0x274C},
    code_point_range{0x274E, 0x274E},   code_point_range{0x2753, 0x2755},
    code_point_range{0x2757, 0x2757},   code_point_range{0x2795, 0x2797},
    code_point_range{0x27B0, 0x27B0},   code_point_range{0x27BF, 0x27BF},
    code_point_range{0x2B1B, 0x2B1C},   code_point_range{0x2B50, 0x2B50},
    code_point_range{0x2B55, 0x2B55},   code_point_range{0x2E80, 0x303E},
    code_point_range{0x3041, 0xA4C6},   code_point_range{0xA960, 0xA97C},
    code_point_range{0xAC00, 0xD7A3},   code_point_range{0xF900, 0xFAD9},
    code_point_range{0xFE10, 0xFE19},   code_point_range{0xFE30, 0xFE6B},
    code_point_range{0xFF01, 0xFF60},   code_point_range{0xFFE0, 0xFFE6},
    code_point_range{0x16FE0, 0x1B2FB}, code_point_range{0x1F004, 0x1F004},
    code_point_range{0x1F0CF, 0x1F0CF}, code_point_range{0x1F18E, 0x1F18E},
    code_point_range{0x1F191, 0x1F19A}, code_point_range{0x1F200, 0x1F320},
    code_point_range{0x1F32D, 0x1F335}, code_point_range{0x1F337, 0x1F37C},
    code_point_range{0x1F37E, 0x1F393}, code_point_range{0x1F3A0, 0x1F3CA},
    code_point_range{0x1F3CF, 0x1F3D3}, code_point_range{0x1F3E0, 0x1F3F0},
    code_point_range{0x1F3F4, 0x1F3F4}, code_point_range{0x1F3F8, 0x1F43E},
    code_point_range{0x1F440, 0x1F440}, code_point_range{0x1F442, 0x1F4FC},
    code_point_range{0x1F4FF, 0x1F53D}, code_point_range{0x1F54B, 0x1F54E},
    code_point_range{0x1F550, 0x1F567}, code_point_range{0x1F57A, 0x1F57A},
    code_point_range{0x1F595, 0x1F596}, code_point_range{0x1F5A4, 0x1F5A4},
    code_point_range{0x1F5FB, 0x1F64F}, code_point_range{0x1F680, 0x1F6C5},
    code_point_range{0x1F6CC, 0x1F6CC}, code_point_range{0x1F6D0, 0x1F6D2},
    code_point_range{0x1F6D5, 0x1F6DF}, code_point_range{0x1F6EB, 0x1F6EC},
    code_point_range{0x1F6F4, 0x1F6FC}, code_point_range{0x1F7E0, 0x1F7F0},
    code_point_range{0x1F90C, 0x1F93A}, code_point_range{0x1F93C, 0x1F945},
    code_point_range{0x1F947, 0x1F9FF}, code_point_range{0x1FA70, 0x1FAF6},
    code_point_range{0x20000, 0x3134A},
};

static_assert(std::is_sorted(wide_ranges.begin(), wide_ranges.end(),
                             [](code_point_range a, code_point_range b) {
                                 return a.last < b.first;
                             }));

// The nonspacing marks a decoded name can carry, which a terminal sets on the character before
// them: the combining diacritical blocks (JIS X 0213 writes æ̀ and ɔ́ with U+0300 and U+0301),
// the kana voiced marks (か゚ is U+304B U+309A) and the variation selectors.
constexpr std::array zero_width_ranges{
    code_point_range{0x0300, 0x036F}, code_point_range{0x1AB0, 0x1AFF},
    code_point_range{0x1DC0, 0x1DFF}, code_point_range{0x20D0, 0x20FF},
    code_point_range{0x3099, 0x309A}, code_point_range{0xFE00, 0xFE0F},
    code_point_range{0xFE20, 0xFE2F},
};

// True when the code point lies in one of the sorted ranges.
template <size_t count>
bool in_ranges(const std::array<code_point_range, count>& ranges, uint32_t code_point) {
    const auto range = std::lower_bound(
        ranges.begin(), ranges.end(), code_point,
        [](code_point_range candidate, uint32_t value) { return candidate.last < value; });
    return range != ranges.end() && range->first <= code_point;
}

} // namespace

bool code_point_is_wide(uint32_t code_point) {
    return in_ranges(wide_ranges, code_point);
}

int64_t utf8_display_width(std::string_view text) {
    int64_t width = 0;
    while (!text.empty()) {
        const utf8_code_point next = utf8_code_point_first(text);
        if (next.length == 0) {
            width += 1;
            text.remove_prefix(1);
            continue;
        }
        if (!in_ranges(zero_width_ranges, next.code_point)) {
            width += code_point_is_wide(next.code_point) ? 2 : 1;
        }
        text.remove_prefix(next.length);
    }
    return width;
}
