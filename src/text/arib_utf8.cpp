#include "text/arib_utf8.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "text/arib_additional_symbols.h"
#include "text/arib_graphic_set.h"
#include "text/utf8_append.h"

namespace {

// Control codes of ARIB STD-B24 that change the decoding state or take parameter bytes.
constexpr uint8_t control_LS1 = 0x0E;
constexpr uint8_t control_LS0 = 0x0F;
constexpr uint8_t control_PAPF = 0x16;
constexpr uint8_t control_SS2 = 0x19;
constexpr uint8_t control_ESC = 0x1B;
constexpr uint8_t control_APS = 0x1C;
constexpr uint8_t control_SS3 = 0x1D;
constexpr uint8_t control_SP = 0x20;
constexpr uint8_t control_SSZ = 0x88;
constexpr uint8_t control_MSZ = 0x89;
constexpr uint8_t control_NSZ = 0x8A;
constexpr uint8_t control_SZX = 0x8B;
constexpr uint8_t control_COL = 0x90;
constexpr uint8_t control_FLC = 0x91;
constexpr uint8_t control_CDC = 0x92;
constexpr uint8_t control_POL = 0x93;
constexpr uint8_t control_WMM = 0x94;
constexpr uint8_t control_MACRO = 0x95;
constexpr uint8_t control_HLC = 0x97;
constexpr uint8_t control_RPC = 0x98;
constexpr uint8_t control_CSI = 0x9B;
constexpr uint8_t control_TIME = 0x9D;

constexpr char32_t replacement_character = 0xFFFD;

// The state of one conversion, from the initial designations and invocations of service
// information text; it lives for one call only.
struct arib_utf8_decoder {
    std::span<const uint8_t> bytes;
    size_t next = 0; // index of the next byte to read
    std::array<arib_graphic_set, 4> designations{{{arib_set_kind::kanji, 2},
                                                  {arib_set_kind::alphanumeric, 1},
                                                  {arib_set_kind::hiragana, 1},
                                                  {arib_set_kind::katakana, 1}}};
    size_t GL = 0;
    size_t GR = 2;
    int32_t single_shift = -1; // the G invoked into GL for the next character only, -1 none
    bool normal_size = true;
    const arib_utf8_options& options;
    arib_utf8_result result;
};

// Reads the next byte into byte; false at the end of the string.
bool decoder_read(arib_utf8_decoder& decoder, uint8_t& byte) {
    if (decoder.next >= decoder.bytes.size()) {
        return false;
    }
    byte = decoder.bytes[decoder.next++];
    return true;
}

// Looks at the next byte without reading it; false at the end of the string.
bool decoder_peek(const arib_utf8_decoder& decoder, uint8_t& byte) {
    if (decoder.next >= decoder.bytes.size()) {
        return false;
    }
    byte = decoder.bytes[decoder.next];
    return true;
}

// Passes over up to count parameter bytes of a control code.
void decoder_skip(arib_utf8_decoder& decoder, size_t count) {
    decoder.next = std::min(decoder.bytes.size(), decoder.next + count);
}

// Writes U+FFFD for a character that has no Unicode form, and counts it.
void decoder_replace(arib_utf8_decoder& decoder) {
    utf8_append(decoder.result.text, replacement_character);
    ++decoder.result.replaced;
}

// Writes one code point as the options ask: full-width ASCII folded, enclosed symbols as text.
void decoder_write(arib_utf8_decoder& decoder, char32_t code_point) {
    if (decoder.options.halfwidth) {
        if (code_point >= 0xFF01 && code_point <= 0xFF5E) {
            code_point -= 0xFEE0;
        } else if (code_point == 0x3000) {
            code_point = 0x20;
        }
    }
    if (decoder.options.symbols == arib_symbols::brackets &&
        arib_symbol_brackets_append(decoder.result.text, code_point)) {
        return;
    }
    utf8_append(decoder.result.text, code_point);
}

// Designates the set of the final byte to G index after an escape sequence; a sequence cut
// short by the end of the string designates nothing.
void decoder_designate(arib_utf8_decoder& decoder, size_t index, bool two_byte) {
    uint8_t final_byte = 0;
    if (!decoder_read(decoder, final_byte)) {
        return;
    }
    bool drcs = false;
    if (final_byte == 0x20) {
        drcs = true;
        if (!decoder_read(decoder, final_byte)) {
            return;
        }
    }
    decoder.designations[index] = arib_graphic_set_designated(final_byte, two_byte, drcs);
}

// Carries out the escape sequence after ESC: a locking shift or a designation of G0 to G3.
void decoder_escape(arib_utf8_decoder& decoder) {
    uint8_t byte = 0;
    if (!decoder_read(decoder, byte)) {
        return;
    }
    switch (byte) {
    case 0x6E: // LS2
        decoder.GL = 2;
        return;
    case 0x6F: // LS3
        decoder.GL = 3;
        return;
    case 0x7E: // LS1R
        decoder.GR = 1;
        return;
    case 0x7D: // LS2R
        decoder.GR = 2;
        return;
    case 0x7C: // LS3R
        decoder.GR = 3;
        return;
    case 0x28: // ESC 0x28 to 0x2B F: a one-byte set to G0 to G3
    case 0x29:
    case 0x2A:
    case 0x2B:
        decoder_designate(decoder, byte - 0x28u, false);
        return;
    case 0x24:
        break;
    default:
        return; // an escape sequence of another kind: passed over with its second byte
    }
    // ESC 0x24 F designates a two-byte set to G0; ESC 0x24 0x28 to 0x2B F to G0 to G3.
    uint8_t intermediate = 0;
    if (decoder_peek(decoder, intermediate) && intermediate >= 0x28 && intermediate <= 0x2B) {
        ++decoder.next;
        decoder_designate(decoder, intermediate - 0x28u, true);
        return;
    }
    decoder_designate(decoder, 0, true);
}

// Passes over the body of a macro definition, up to and including MACRO 0x4F.
void decoder_skip_macro(arib_utf8_decoder& decoder) {
    uint8_t byte = 0;
    uint8_t parameter = 0;
    while (decoder_read(decoder, byte)) {
        if (byte == control_MACRO && decoder_peek(decoder, parameter) && parameter == 0x4F) {
            ++decoder.next;
            return;
        }
    }
}

// Passes over the parameters of a control sequence introduced by CSI, up to its final byte.
void decoder_skip_csi(arib_utf8_decoder& decoder) {
    uint8_t byte = 0;
    while (decoder_read(decoder, byte)) {
        if (byte >= 0x40) {
            return;
        }
    }
}

// Passes over one parameter byte, and a second one when the first is 0x20 (COL, CDC).
void decoder_skip_extended_parameter(arib_utf8_decoder& decoder) {
    uint8_t byte = 0;
    if (decoder_read(decoder, byte) && byte == 0x20) {
        decoder_skip(decoder, 1);
    }
}

// Carries out a C0 or C1 control code: the shifts and the size controls; any other control is
// passed over together with its parameters.
void decoder_control(arib_utf8_decoder& decoder, uint8_t byte) {
    switch (byte) {
    case control_LS0:
        decoder.GL = 0;
        return;
    case control_LS1:
        decoder.GL = 1;
        return;
    case control_SS2:
        decoder.single_shift = 2;
        return;
    case control_SS3:
        decoder.single_shift = 3;
        return;
    case control_ESC:
        decoder_escape(decoder);
        return;
    case control_SSZ:
    case control_MSZ:
        decoder.normal_size = false;
        return;
    case control_NSZ:
        decoder.normal_size = true;
        return;
    case control_PAPF:
    case control_SZX:
    case control_FLC:
    case control_POL:
    case control_WMM:
    case control_HLC:
    case control_RPC:
        decoder_skip(decoder, 1);
        return;
    case control_APS:
    case control_TIME:
        decoder_skip(decoder, 2);
        return;
    case control_COL:
    case control_CDC:
        decoder_skip_extended_parameter(decoder);
        return;
    case control_MACRO: {
        uint8_t parameter = 0;
        if (decoder_read(decoder, parameter) && (parameter == 0x40 || parameter == 0x41)) {
            decoder_skip_macro(decoder);
        }
        return;
    }
    case control_CSI:
        decoder_skip_csi(decoder);
        return;
    default:
        return;
    }
}

// True for a byte in the graphic positions of the same half (GL or GR) as the first byte.
constexpr bool is_second_byte_of(uint8_t first, uint8_t byte) {
    const auto position = static_cast<uint8_t>(byte & 0x7F);
    return (first & 0x80) == (byte & 0x80) && position >= 0x21 && position <= 0x7E;
}

// Writes the character that begins with the graphic byte of GL or GR.
void decoder_graphic(arib_utf8_decoder& decoder, uint8_t byte) {
    size_t invoked = decoder.GR;
    if (byte < 0x80) {
        invoked =
            decoder.single_shift >= 0 ? static_cast<size_t>(decoder.single_shift) : decoder.GL;
        decoder.single_shift = -1;
    }
    const arib_graphic_set set = decoder.designations[invoked];
    uint8_t second = 0;
    if (set.bytes == 2) {
        // A pair cut by the end of the string or by a byte of another kind is one unknown
        // character; that byte is decoded on its own.
        if (!decoder_peek(decoder, second) || !is_second_byte_of(byte, second)) {
            decoder_replace(decoder);
            return;
        }
        ++decoder.next;
        second &= 0x7F;
    }
    const arib_character character = arib_graphic_set_character(
        set.kind, static_cast<uint8_t>(byte & 0x7F), second, decoder.normal_size);
    if (character.count == 0) {
        decoder_replace(decoder);
        return;
    }
    for (int32_t index = 0; index < character.count; ++index) {
        decoder_write(decoder, character.code_points[static_cast<size_t>(index)]);
    }
}

// Decodes one byte and whatever it introduces.
void decoder_step(arib_utf8_decoder& decoder, uint8_t byte) {
    if (byte == control_SP) {
        decoder_write(decoder, decoder.normal_size ? 0x3000 : 0x20);
        return;
    }
    if ((byte & 0x7F) > 0x20 && (byte & 0x7F) < 0x7F) {
        decoder_graphic(decoder, byte);
        return;
    }
    // DEL, 0xA0 and 0xFF have no character in a set of 94 and are passed over.
    if (byte < 0x20 || (byte >= 0x80 && byte < 0xA0)) {
        decoder_control(decoder, byte);
    }
}

} // namespace

arib_utf8_result arib_text_to_utf8(std::span<const uint8_t> bytes,
                                   const arib_utf8_options& options) {
    arib_utf8_decoder decoder{.bytes = bytes, .options = options, .result = {}};
    decoder.result.text.reserve(bytes.size() * 3);
    uint8_t byte = 0;
    while (decoder_read(decoder, byte)) {
        decoder_step(decoder, byte);
    }
    return std::move(decoder.result);
}
