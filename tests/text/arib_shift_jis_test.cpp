#include "text/arib_shift_jis.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The bytes of a string of two-digit hexadecimal numbers separated by spaces.
std::vector<uint8_t> bytes_from_hex(std::string_view hex) {
    std::vector<uint8_t> bytes;
    const std::string text(hex);
    const char* next = text.c_str();
    char* end = nullptr;
    for (unsigned long value = std::strtoul(next, &end, 16); end != next;
         value = std::strtoul(next, &end, 16)) {
        bytes.push_back(static_cast<uint8_t>(value));
        next = end;
    }
    return bytes;
}

// The bytes of data as two-digit upper-case hexadecimal numbers separated by spaces.
std::string hex_from_bytes(std::string_view data) {
    std::string hex;
    for (const char c : data) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(c));
        hex += hex.empty() ? "" : " ";
        hex += digits;
    }
    return hex;
}

// Everything arib_shift_jis_convert writes for each of the strings, converted one call after
// another, each into a buffer of its size limit.
std::string convert_each(const std::vector<std::vector<uint8_t>>& strings) {
    std::string written;
    for (const std::vector<uint8_t>& bytes : strings) {
        std::string out(arib_shift_jis_size_limit(bytes.size()), '\0');
        out.resize(arib_shift_jis_convert(bytes, out));
        written += out;
    }
    return written;
}

// The hexadecimal form of what one conversion of the hexadecimal input writes.
std::string convert_hex(std::string_view input_hex) {
    return hex_from_bytes(convert_each({bytes_from_hex(input_hex)}));
}

struct conversion_case {
    const char* input;  // bytes in hexadecimal
    const char* output; // bytes written, in hexadecimal
    const char* what;
};

// Runs each case from the initial state and compares the bytes written.
void expect_conversions(std::span<const conversion_case> cases) {
    for (const conversion_case& c : cases) {
        EXPECT_EQ(convert_hex(c.input), c.output) << c.what << " (input " << c.input << ")";
    }
}

TEST(arib_shift_jis, worked_examples) {
    const conversion_case cases[] = {
        {"", "", "nothing is read"},
        {"20", "81 40", "space, JIS 0x2121"},
        {"30 21", "88 9F", "a Kanji pair in GL (G0)"},
        {"A2", "82 A0", "Hiragana 0x22 in GR (G2), JIS 0x2422"},
        {"0E 41", "82 60", "LS1, then Alphanumeric 0x41, JIS 0x2341"},
        {"0E 21 28 29 2D 2F", "81 49 81 69 81 6A 81 7C 81 5E",
         "the five remapped Alphanumeric symbols"},
        {"1B 6E 21", "82 9F", "LS2, then Hiragana 0x21 in GL"},
        {"1B 6F 21", "83 40", "LS3, then Katakana 0x21 in GL"},
        {"1B 7C A2", "83 41", "LS3R, then Katakana 0x22 in GR"},
        {"1B 7E C1", "82 60", "LS1R, then Alphanumeric 0x41 in GR"},
        {"F9 FE", "81 5B 81 45", "Hiragana 0x79 and 0x7E, remapped"},
        {"19 21 30 21", "82 9F 88 9F", "SS2: one Hiragana character, then G0 again"},
        {"19 19 21 30 21", "82 9F 82 AE 82 9F", "two SS2 in a row: GL stays at G2"},
        {"19 20 30 21", "81 40 88 9F", "the space ends the single shift"},
        {"19 0E 21 21", "81 49", "LS1 under a single shift lasts one character"},
        {"0D 41", "", "0D is held and takes 41 with it"},
        {"0D 0E 0E 41", "82 60", "the first LS1 is lost behind 0D, the second works"},
        {"00 20", "81 40", "a 00 does not take the next byte"},
        {"88 0E 41", "", "88 takes the LS1; 41 is held as a Kanji first byte"},
        {"89 0E 41", "82 60", "MSZ is passed over"},
        {"30 0E 41", "", "a Kanji first byte followed by LS1: both dropped; 41 held"},
        {"30", "", "a lone Kanji first byte at the end"},
        {"1B 24 3B 30 21", "8E 4F", "1B 24 give nothing, 3B 30 form a Kanji, 21 is dropped"},
        {"0E 1B 28 4A 41", "82 69 82 60", "1B 28 give nothing; 4A and 41 are Alphanumeric"},
        {"21 21", "81 40", "the Kanji pair 0x2121, the same ideographic space as SP"},
        {"5F 21", "E0 40", "a first byte above 0x9F moves up by 0x40"},
        {"7E 7E", "EF FC", "the highest Kanji pair, 0x7E7E"},
    };
    expect_conversions(cases);
}

TEST(arib_shift_jis, an_empty_string_writes_nothing) {
    const std::vector<uint8_t> space = bytes_from_hex("20 20");
    char out[4] = {};
    EXPECT_EQ(arib_shift_jis_convert(std::span(space).first(0), out), 0u);
    EXPECT_EQ(arib_shift_jis_convert({}, out), 0u);
}

TEST(arib_shift_jis, a_character_that_does_not_fit_ends_the_conversion) {
    // Three ideographic spaces into room for one and a half: one is written, and no byte
    // beyond the room, which the guard bytes behind it show.
    const std::vector<uint8_t> spaces = bytes_from_hex("20 20 20");
    char out[5] = {'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(arib_shift_jis_convert(spaces, std::span(out).first(3)), 2u);
    EXPECT_EQ(hex_from_bytes(std::string_view(out, 5)), "81 40 78 78 78");
}

TEST(arib_shift_jis, shifts_and_held_bytes) {
    const conversion_case cases[] = {
        {"1D 21 30 21", "83 40 88 9F", "SS3: one Katakana character, then G0 again"},
        {"1D A2 30 21", "82 A0 88 9F", "a character from GR ends the single shift"},
        {"19 1D 21 21", "83 40 82 9F", "SS3 after SS2 saves G2, to which GL returns"},
        {"19 21 0E 41 41", "82 9F 82 60 82 60",
         "a locking shift after the shifted character lasts"},
        {"19 0D 21 21 30 21", "82 9F 88 9F", "a byte lost behind 0D does not end the shift"},
        {"0E 0F 30 21", "88 9F", "LS0 returns GL to the Kanji set"},
        {"1B 7E 1B 7D A2", "82 A0", "LS2R returns GR to Hiragana"},
        {"1B 7C F9 FE", "81 5B 81 45", "Katakana 0x79 and 0x7E, remapped"},
        {"8A 0E 41", "82 60", "NSZ is passed over"},
        {"0D 1B 6E 21", "E7 9F", "ESC lost behind 0D, so 6E 21 form a Kanji pair"},
        {"1B 1B 6E 21", "E7 9F", "ESC takes a second ESC along"},
        {"7F 20 20", "81 40", "7F takes one space along"},
        {"A0 20 20", "81 40", "A0 takes one space along"},
        {"FF 20 20", "81 40", "FF takes one space along"},
        {"9B A2 A2", "82 A0", "a C1 control byte takes a GR character along"},
        {"30 20 21 21", "81 40", "a space after a Kanji first byte is lost with it"},
        {"30 00 21 21", "81 40", "a 00 after a Kanji first byte is lost with it"},
        {"30 A2 A2", "82 A0", "a GR byte after a Kanji first byte is lost with it"},
        {"0E 41 1B", "82 60", "an ESC at the end is dropped"},
        {"00 00 30 00 21", "", "a held Kanji first byte is not skipped over a 00"},
    };
    expect_conversions(cases);
}

TEST(arib_shift_jis, no_state_survives_a_call) {
    // Each opening string ends with a different state left over; the next string must still
    // start with Kanji in GL, Hiragana in GR, no single shift and nothing held.
    const char* const openings[] = {"0E", "1B 6F", "1B 7C", "1B 7E", "19", "1D", "30", "0D", "1B"};
    for (const char* opening : openings) {
        const std::string written =
            convert_each({bytes_from_hex(opening), bytes_from_hex("30 21 A2 20")});
        EXPECT_EQ(hex_from_bytes(written), "88 9F 82 A0 81 40") << "after " << opening;
    }
}

// glibc's EUC-JP to SHIFT_JIS conversion, the independent oracle for the JIS X 0208 arithmetic.
class shift_jis_oracle {
  public:
    shift_jis_oracle() : descriptor_(iconv_open("SHIFT_JIS", "EUC-JP")) {}
    ~shift_jis_oracle() {
        if (ready()) {
            iconv_close(descriptor_);
        }
    }
    shift_jis_oracle(const shift_jis_oracle&) = delete;
    shift_jis_oracle& operator=(const shift_jis_oracle&) = delete;

    bool ready() const { return descriptor_ != reinterpret_cast<iconv_t>(-1); }

    // The Shift_JIS bytes of the JIS X 0208 code, none when iconv maps no character to it.
    std::optional<std::string> shift_jis_of(int32_t jis_code) {
        char euc[2] = {static_cast<char>(jis_code >> 8 | 0x80),
                       static_cast<char>((jis_code & 0xFF) | 0x80)};
        char converted[8];
        char* in = euc;
        size_t in_left = sizeof euc;
        char* out = converted;
        size_t out_left = sizeof converted;
        iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
        if (iconv(descriptor_, &in, &in_left, &out, &out_left) == static_cast<size_t>(-1)) {
            return std::nullopt;
        }
        return std::string(converted, static_cast<size_t>(out - converted));
    }

  private:
    iconv_t descriptor_;
};

// The hexadecimal form of what the oracle gives for the code, empty when it maps none.
std::string oracle_hex(shift_jis_oracle& oracle, int32_t jis_code) {
    const std::optional<std::string> expected = oracle.shift_jis_of(jis_code);
    return expected ? hex_from_bytes(*expected) : "";
}

// The hexadecimal form of what one conversion of prefix followed by the byte writes.
std::string convert_after(std::string_view prefix_hex, int32_t byte) {
    std::vector<uint8_t> bytes = bytes_from_hex(prefix_hex);
    bytes.push_back(static_cast<uint8_t>(byte));
    return hex_from_bytes(convert_each({bytes}));
}

TEST(arib_shift_jis, kanji_pairs_match_iconv) {
    shift_jis_oracle oracle;
    if (!oracle.ready()) {
        GTEST_SKIP() << "iconv has no EUC-JP to SHIFT_JIS conversion";
    }
    int32_t mapped = 0;
    for (int32_t row = 0x21; row <= 0x7E; ++row) {
        for (int32_t cell = 0x21; cell <= 0x7E; ++cell) {
            const std::string expected = oracle_hex(oracle, row << 8 | cell);
            if (expected.empty()) {
                continue;
            }
            ++mapped;
            const std::string row_hex = hex_from_bytes(std::string(1, static_cast<char>(row)));
            EXPECT_EQ(convert_after(row_hex, cell), expected)
                << "JIS " << row_hex << " "
                << hex_from_bytes(std::string(1, static_cast<char>(cell)));
        }
    }
    // JIS X 0208 assigns 6879 characters; fewer would mean the oracle checked too little.
    EXPECT_GE(mapped, 6879);
}

TEST(arib_shift_jis, one_byte_sets_match_iconv) {
    shift_jis_oracle oracle;
    if (!oracle.ready()) {
        GTEST_SKIP() << "iconv has no EUC-JP to SHIFT_JIS conversion";
    }
    struct one_byte_set {
        int32_t jis_row;
        const char* gl_prefix; // invokes the set into GL
        const char* gr_prefix; // invokes the set into GR
        int32_t characters;    // characters JIS X 0208 assigns in the row
    };
    const one_byte_set sets[] = {
        {0x23, "0E", "1B 7E", 62},
        {0x24, "1B 6E", "", 83},
        {0x25, "1B 6F", "1B 7C", 86},
    };
    // Each remapped position is one that JIS X 0208 leaves empty, so the oracle has no
    // character for it and the loop passes over it.
    for (const one_byte_set& set : sets) {
        int32_t mapped = 0;
        for (int32_t cell = 0x21; cell <= 0x7E; ++cell) {
            const std::string expected = oracle_hex(oracle, set.jis_row << 8 | cell);
            if (expected.empty()) {
                continue;
            }
            ++mapped;
            EXPECT_EQ(convert_after(set.gl_prefix, cell), expected) << "GL row " << set.jis_row;
            EXPECT_EQ(convert_after(set.gr_prefix, cell | 0x80), expected)
                << "GR row " << set.jis_row;
        }
        EXPECT_EQ(mapped, set.characters) << "row " << set.jis_row;
    }
}

} // namespace
