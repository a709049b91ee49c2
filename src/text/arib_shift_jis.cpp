#include "text/arib_shift_jis.h"

#include <array>
#include <cstddef>
#include <span>

namespace {

// Set identifiers: the final byte by which ARIB STD-B24 designates a set, plus 0x100 for a
// two-byte set.
constexpr int32_t set_kanji = 0x142;
constexpr int32_t set_alphanumeric = 0x4A;
constexpr int32_t set_hiragana = 0x30;
constexpr int32_t set_katakana = 0x31;

// How an invocation code of ARIB STD-B24 changes GL and GR.
enum class invocation_kind { locking_GL, locking_GR, single_GL };

// One invocation code of the ARIB STD-B24 8-unit code: its whole accumulator value, how it
// invokes and which of G0 to G3 it invokes.
struct invocation_code {
    uint32_t value;
    invocation_kind kind;
    int32_t invoked;
};

constexpr std::array<invocation_code, 9> invocation_codes{{
    {0x0F, invocation_kind::locking_GL, 0},   // LS0
    {0x0E, invocation_kind::locking_GL, 1},   // LS1
    {0x1B6E, invocation_kind::locking_GL, 2}, // LS2
    {0x1B6F, invocation_kind::locking_GL, 3}, // LS3
    {0x1B7E, invocation_kind::locking_GR, 1}, // LS1R
    {0x1B7D, invocation_kind::locking_GR, 2}, // LS2R
    {0x1B7C, invocation_kind::locking_GR, 3}, // LS3R
    {0x19, invocation_kind::single_GL, 2},    // SS2
    {0x1D, invocation_kind::single_GL, 3},    // SS3
}};

// The space, written as the ideographic space, and the size controls MSZ and NSZ, which are
// passed over.
constexpr uint32_t control_SP = 0x20;
constexpr uint32_t control_MSZ = 0x89;
constexpr uint32_t control_NSZ = 0x8A;

// JIS X 0208 code of the ideographic space that SP stands for.
constexpr int32_t jis_ideographic_space = 0x2121;

// The state of one conversion; it lives for one call only.
struct arib_shift_jis_state {
    std::array<int32_t, 4> designations{set_kanji, set_alphanumeric, set_hiragana, set_katakana};
    int32_t GL = 0;
    int32_t GR = 2;
    int32_t saved_GL = -1;    // the GL to restore after a single shift, -1 when none
    uint32_t accumulator = 0; // held byte × 256 + byte, at most one byte held between steps
};

// True when the set identifier names a two-byte set.
constexpr bool arib_set_is_two_byte(int32_t set) {
    return (set & 0xF00) != 0;
}

// True for the 94 graphic positions 0x21 to 0x7E of a half.
constexpr bool is_graphic_position(uint32_t value) {
    return value >= 0x21 && value <= 0x7E;
}

// True for a held first byte in GL followed by any byte.
constexpr bool is_held_pair(uint32_t value) {
    return value >= 0x2100 && value <= 0x7EFF;
}

// True for a graphic byte of GR with nothing held.
constexpr bool is_gr_byte(uint32_t value) {
    return value >= 0xA1 && value <= 0xFE;
}

// The JIS X 0208 code of position b of a one-byte set, 0 for a set without one.
constexpr int32_t one_byte_set_jis_code(int32_t set, uint32_t b) {
    const auto cell = static_cast<int32_t>(b);
    switch (set) {
    case set_alphanumeric:
        return 0x2300 + cell;
    case set_hiragana:
        return 0x2400 + cell;
    case set_katakana:
        return 0x2500 + cell;
    default:
        return 0;
    }
}

// The JIS X 0208 code written for a found code.
constexpr int32_t remapped_jis_code(int32_t code) {
    // The Alphanumeric set carries ASCII symbols where JIS X 0208 row 3 has no character, and
    // the kana sets of ARIB STD-B24 add the prolonged sound mark and middle dot at 0x79 and
    // 0x7E; each is written as its row 1 symbol.
    switch (code) {
    case 0x2321:
        return 0x212A;
    case 0x2328:
        return 0x214A;
    case 0x2329:
        return 0x214B;
    case 0x232D:
        return 0x215D;
    case 0x232F:
        return 0x213F;
    case 0x2479:
    case 0x2579:
        return 0x213C;
    case 0x247E:
    case 0x257E:
        return 0x2126;
    default:
        return code;
    }
}

// The first Shift_JIS byte of a JIS X 0208 code whose row is 0x21 to 0x7E.
constexpr uint8_t shift_jis_first_byte(int32_t code) {
    const int32_t row = code >> 8;
    const int32_t lead = (row - 0x21) / 2 + 0x81;
    // Lead bytes skip 0xA0 to 0xDF, which Shift_JIS leaves to the halfwidth katakana.
    return static_cast<uint8_t>(lead > 0x9F ? lead + 0x40 : lead);
}

// The second Shift_JIS byte of a JIS X 0208 code whose cell is 0x21 to 0x7E.
constexpr uint8_t shift_jis_second_byte(int32_t code) {
    const int32_t row = code >> 8;
    const int32_t cell = code & 0xFF;
    if (row % 2 == 0) {
        return static_cast<uint8_t>(cell + 0x7E);
    }
    // Trail bytes of odd rows skip 0x7F, the DEL position.
    const int32_t trail = cell + 0x1F;
    return static_cast<uint8_t>(trail > 0x7E ? trail + 1 : trail);
}

// Where a conversion writes: the caller's bytes and how many are written.
struct shift_jis_output {
    std::span<char> bytes;
    size_t written = 0;
};

// Appends the two Shift_JIS bytes of a JIS X 0208 code to out; false, with nothing written,
// when they do not fit.
bool shift_jis_write(shift_jis_output& out, int32_t code) {
    if (out.bytes.size() - out.written < 2) {
        return false;
    }
    out.bytes[out.written] = static_cast<char>(shift_jis_first_byte(code));
    out.bytes[out.written + 1] = static_cast<char>(shift_jis_second_byte(code));
    out.written += 2;
    return true;
}

// Invokes into GL or GR as the invocation code says.
void arib_shift_jis_invoke(arib_shift_jis_state& state, const invocation_code& code) {
    switch (code.kind) {
    case invocation_kind::locking_GL:
        state.GL = code.invoked;
        return;
    case invocation_kind::locking_GR:
        state.GR = code.invoked;
        return;
    case invocation_kind::single_GL:
        state.saved_GL = state.GL;
        state.GL = code.invoked;
        return;
    }
}

// Carries out the invocation or size control code in value; false when value is none of them.
bool arib_shift_jis_control(arib_shift_jis_state& state, uint32_t value) {
    if (value == control_MSZ || value == control_NSZ) {
        return true;
    }
    for (const invocation_code& code : invocation_codes) {
        if (code.value == value) {
            arib_shift_jis_invoke(state, code);
            return true;
        }
    }
    return false;
}

// The JIS X 0208 code of the character the accumulator completes, or 0; keeps a byte held
// while it may still begin a pair or take its successor along.
int32_t arib_shift_jis_character(arib_shift_jis_state& state) {
    const uint32_t value = state.accumulator;
    if (value == control_SP) {
        state.accumulator = 0;
        return jis_ideographic_space;
    }
    if (is_graphic_position(value)) {
        const int32_t set = state.designations[static_cast<size_t>(state.GL)];
        if (arib_set_is_two_byte(set)) {
            return 0;
        }
        state.accumulator = 0;
        return one_byte_set_jis_code(set, value);
    }
    if (is_held_pair(value)) {
        state.accumulator = 0;
        return is_graphic_position(value & 0xFF) ? static_cast<int32_t>(value) : 0;
    }
    if (is_gr_byte(value)) {
        state.accumulator = 0;
        return one_byte_set_jis_code(state.designations[static_cast<size_t>(state.GR)],
                                     value & 0x7F);
    }
    // An unhandled control byte stays held so that it takes the next byte along; once that
    // byte has arrived the pair matches nothing and both are dropped.
    if (value > 0xFF) {
        state.accumulator = 0;
    }
    return 0;
}

// Returns GL to the set it held before a single shift, which lasts for one character.
void arib_shift_jis_end_single_shift(arib_shift_jis_state& state) {
    if (state.saved_GL < 0) {
        return;
    }
    state.GL = state.saved_GL;
    state.saved_GL = -1;
}

// Takes one byte of the string and writes the character it completes, if any, to out; false
// when that character does not fit.
bool arib_shift_jis_step(arib_shift_jis_state& state, uint8_t byte, shift_jis_output& out) {
    state.accumulator = state.accumulator << 8 | byte;
    if (arib_shift_jis_control(state, state.accumulator)) {
        state.accumulator = 0;
        return true;
    }
    const int32_t code = arib_shift_jis_character(state);
    if (code <= 0) {
        return true;
    }
    if (!shift_jis_write(out, remapped_jis_code(code))) {
        return false;
    }
    arib_shift_jis_end_single_shift(state);
    return true;
}

} // namespace

size_t arib_shift_jis_convert(std::span<const uint8_t> bytes, std::span<char> out) {
    arib_shift_jis_state state;
    shift_jis_output output{out};
    for (const uint8_t byte : bytes) {
        if (!arib_shift_jis_step(state, byte, output)) {
            break;
        }
    }
    // A byte still held here, such as half of a Kanji pair, is dropped.
    return output.written;
}
