/*
 * Checks arib_text_to_utf8 in three ways: against tables of hand-written strings, over every pair
 * of bytes behind a few prefixes, and cell by cell against iconv and libaribb24. Inputs are
 * written in hexadecimal and turned into bytes first. The cell-by-cell tests build an escape
 * prefix for each way of reaching a character set, append the character and compare the result
 * with what an oracle gives for the same cell. Where libaribb24 is knowingly not followed, a table
 * holds the expected text, and the last test counts how often its entries are met.
 */
#include "text/arib_utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "arib_oracles.h"

namespace {

// Three bytes in UTF-8, EF BF BD, which is the step by which replacements_in moves on after each
// match.
constexpr std::string_view replacement = "\uFFFD";

// The bytes of a string of hexadecimal numbers separated by spaces.
std::vector<uint8_t> hex_bytes(std::string_view hex) {
    std::istringstream in{std::string(hex)};
    std::vector<uint8_t> out;
    unsigned value = 0;
    // Extraction skips the spaces and fails at the end of the text, which ends the loop, so "1B
    // 24" gives two bytes and an empty string none. A token that is not hexadecimal would also end
    // it, silently dropping the rest of the input.
    while (in >> std::hex >> value) {
        out.push_back(static_cast<uint8_t>(value));
    }
    return out;
}

// The prefix's bytes followed by the character bytes.
std::vector<uint8_t> joined(std::string_view prefix_hex, std::initializer_list<int> character) {
    std::vector<uint8_t> out = hex_bytes(prefix_hex);
    for (const int byte : character) {
        // Callers pass int values from 0 to 0xFF; the cast keeps the low eight bits.
        out.push_back(static_cast<uint8_t>(byte));
    }
    return out;
}

// Occurrences of U+FFFD in UTF-8 text.
int32_t replacements_in(std::string_view text) {
    int32_t count = 0;
    // The search resumes behind the whole match, so two adjacent replacements count as two and the
    // loop ends at the first search that finds nothing.
    for (size_t at = text.find(replacement); at != std::string_view::npos;
         at = text.find(replacement, at + replacement.size())) {
        ++count;
    }
    return count;
}

struct utf8_case {
    const char* input; // bytes in hexadecimal
    const char* text;  // the UTF-8 expected
    // The count the converter reports itself. It is compared apart from the text, so a converter
    // that writes the right text but miscounts still fails.
    int32_t replaced;
    const char* what;
};

// Converts each case with the options and compares text and count.
void expect_cases(std::span<const utf8_case> cases, const arib_utf8_options& options) {
    for (const utf8_case& c : cases) {
        // Each case is a call of its own and has to bring all the designations and shifts it
        // relies on in its own bytes.
        const arib_utf8_result result = arib_text_to_utf8(hex_bytes(c.input), options);
        EXPECT_EQ(result.text, c.text) << c.what << " (input " << c.input << ")";
        EXPECT_EQ(result.replaced, c.replaced) << c.what << " (input " << c.input << ")";
    }
}

TEST(arib_utf8, shifts_designations_and_sizes) {
    // To follow a row, split it into control sequences and characters. In "1B 24 2A 42 19 30 21
    // 41" the first four bytes designate the two-byte set to G2, 19 shifts to it for one
    // character, 30 21 gives 亜, and 41 is left in G0 as a first byte with no second, hence one
    // U+FFFD. Sequences cut short by the end of the string write nothing and count nothing,
    // whereas a cut character counts as one replacement.
    const utf8_case cases[] = {
        {"", "", 0, "nothing"},
        {"30 21 A2 20", "亜あ　", 0, "Kanji in GL, Hiragana in GR, SP in normal size"},
        {"0E 42 53 0F 30 21", "ＢＳ亜", 0, "LS1 and LS0"},
        {"1B 6E 77 78 79 7E 1B 6F 77 78", "ゝゞー・ヽヾ", 0, "LS2, LS3 and the extra kana cells"},
        {"1B 7E C1 1B 7C A1 1B 7D A1", "Ａァぁ", 0, "LS1R, LS3R, LS2R"},
        {"19 21 30 21", "ぁ亜", 0, "SS2 lasts one character"},
        {"1D 21 21 21", "ァ　", 0, "SS3 lasts one character, then a Kanji pair"},
        {"19 20 21", "　ぁ", 0, "a space does not use up a single shift"},
        {"89 0E 41 5C 7E 20 8A 41 20", "A¥‾ Ａ　", 0, "MSZ: ASCII and the space; NSZ"},
        {"0E 5C 7E", "￥￣", 0, "the yen sign and overline of the Alphanumeric set"},
        {"88 0E 41 20", "A ", 0, "SSZ is not normal size either"},
        {"1B 28 4A 41 42", "ＡＢ", 0, "Alphanumeric designated to G0 by ESC 28 F"},
        {"1B 29 49 0E 31 5F", "ｱﾟ", 0, "JIS X 0201 katakana to G1, as half-width katakana"},
        {"1B 2A 36 19 41 1B 2B 37 1D 21 1B 28 38 21", "Ａぁァ", 0, "the proportional sets"},
        {"1B 24 29 42 0E 30 21", "亜", 0, "a two-byte set to G1 by ESC 24 29 F"},
        {"1B 24 2B 42 1B 7C B0 A1", "亜", 0, "a two-byte set in GR"},
        {"1B 24 2A 42 19 30 21 41", "亜\uFFFD", 1, "SS2 to a two-byte set, then a lone byte"},
        {"1B 24 3B 7A 56 30 21", "🈑亜", 0, "the additional symbols set"},
        {"1B 28 20 41 21 22", "\uFFFD\uFFFD", 2, "DRCS-1 to G0: one U+FFFD per character"},
        {"1B 24 28 20 40 21 21", "\uFFFD", 1, "DRCS-0 is a two-byte set"},
        {"1B 29 20 70 0E 21", "\uFFFD", 1, "the macro set"},
        {"1B 28 32 21 1B 28 35 7E", "\uFFFD\uFFFD", 2, "mosaic A and D"},
        {"1B 28 7B 21 1B 24 7B 21 21", "\uFFFD\uFFFD", 2, "sets ARIB STD-B24 does not assign"},
        {"1B 6E 74", "\uFFFD", 1, "an empty Hiragana cell"},
        {"1B 28 49 60", "\uFFFD", 1, "beyond the JIS X 0201 katakana"},
        {"30", "\uFFFD", 1, "a Kanji pair cut by the end"},
        {"30 0E 41", "\uFFFDＡ", 1, "a Kanji pair cut by LS1, which still works"},
        {"30 A1", "\uFFFDぁ", 1, "a Kanji pair cut by a byte of GR"},
        {"0D 07 30 21 7F A0 FF", "亜", 0, "other controls, DEL, 0xA0 and 0xFF are passed over"},
        {"90 41 90 20 42 92 20 43 30 21", "亜", 0, "COL and CDC with one or two parameters"},
        {"1C 41 42 16 43 8B 44 9D 20 45 30 21", "亜", 0, "APS, PAPF, SZX and TIME parameters"},
        {"9B 31 3B 32 20 53 30 21", "亜", 0, "a CSI sequence up to its final byte"},
        {"95 40 30 21 95 4F 30 22", "唖", 0, "a macro definition is passed over"},
        {"1B 40 30 21", "亜", 0, "an escape sequence of no known kind"},
        {"30 21 1B", "亜", 0, "ESC at the end"},
        {"1B 24 29", "", 0, "a designation cut short"},
        {"1B 28 20", "", 0, "a DRCS designation cut short"},
        {"9B 31 3B", "", 0, "a CSI sequence cut short"},
    };
    expect_cases(cases, {});
}

TEST(arib_utf8, reads_only_the_bytes_of_the_span) {
    const std::vector<uint8_t> bytes = hex_bytes("30 21 30 21");
    // The vector holds a valid fourth byte right behind the three-byte span. A converter that read
    // past the end would complete the second pair and write 亜亜 instead of 亜 and U+FFFD.
    const arib_utf8_result cut = arib_text_to_utf8(std::span(bytes).first(3), {});
    EXPECT_EQ(cut.text, "亜\uFFFD");
    EXPECT_EQ(cut.replaced, 1);
    // The empty span still points at readable bytes, so any text here would mean that the length
    // was ignored.
    EXPECT_EQ(arib_text_to_utf8(std::span(bytes).first(0), {}).text, "");
}

TEST(arib_utf8, options) {
    // The first rows reach the same kind of full-width letters by two ways, the Alphanumeric set
    // and row 0x23 of the Kanji set, because folding has to depend on the resulting character and
    // not on the set it came from.
    const utf8_case halfwidth[] = {
        {"0E 42 53 31 31", "BS11", 0, "full-width ASCII folded"},
        {"23 42 23 53 20 21 21", "BS  ", 0, "the Kanji set's letters and spaces too"},
        {"21 41 0E 5C", "〜￥", 0, "only the forms of ASCII: not the wave dash, nor the yen"},
        {"7A 56", "🈑", 0, "the symbols stay"},
    };
    expect_cases(halfwidth, {.halfwidth = true});
    const utf8_case brackets[] = {
        {"7A 56 7A 50 7A 72", "[字][HV][PPV]", 0, "squared ideograph and letters"},
        {"7A 74 7A 67", "[ほか][鍵]", 0, "square hiragana hoka, squared key"},
        {"7C 79 7A 50", "[WC][HV]", 0, "squared WC, like the other squared letters"},
        {"7E 41 7C 30 7C 40", "(A)0.0,", 0, "parenthesized letter, digit with full stop, comma"},
        {"7D 31 7D 3A", "〔本〕〔S〕", 0, "tortoise shell brackets"},
        {"7A 60 7E 21 7C 2E", "⬛Ⅰ㎠", 0, "symbols that are not enclosed letters stay"},
        {"30 21 0E 41", "亜Ａ", 0, "the rest is untouched"},
    };
    expect_cases(brackets, {.symbols = arib_symbols::brackets});
    // In the first row 7A 56 becomes [字], then 41 and the space after LS1 are folded to ASCII
    // although the size is still normal, and the space after 89 is ASCII as well.
    const utf8_case both[] = {
        {"7A 56 0E 41 20 89 20", "[字]A  ", 0, "both options"},
        {"30", "\uFFFD", 1, "U+FFFD stays"},
    };
    expect_cases(both, {.halfwidth = true, .symbols = arib_symbols::brackets});
}

TEST(arib_utf8, every_short_string_gives_valid_utf8_and_counts_each_replacement) {
    // glibc's UTF-8 decoder rejects any ill-formed sequence: the oracle of well-formedness.
    iconv_oracle well_formed("UTF-8");
    ASSERT_TRUE(well_formed.ready());
    // Each prefix leaves the converter in another state before the two free bytes: the initial
    // one, a two-byte set in G0, a DRCS set in G0, the Alphanumeric set in GR at middle size, and
    // a pending single shift to JIS X 0201 katakana. With 65,536 pairs behind each of the five,
    // 327,680 strings are converted.
    const char* const prefixes[] = {"", "1B 24 39", "1B 28 20 41", "1B 7E 89", "1B 2B 49 1D"};
    for (const char* prefix : prefixes) {
        for (int first = 0; first <= 0xFF; ++first) {
            for (int second = 0; second <= 0xFF; ++second) {
                const std::vector<uint8_t> bytes = joined(prefix, {first, second});
                const arib_utf8_result result = arib_text_to_utf8(bytes, {});
                // ASSERT ends the test at the first bad string, and the message gives the two free
                // bytes in decimal.
                ASSERT_TRUE(well_formed.utf8_of(result.text))
                    << prefix << " " << first << " " << second;
                ASSERT_EQ(result.replaced, replacements_in(result.text));
            }
        }
    }
}

// A way of invoking a designated set: the bytes before a character and whether the character
// is taken from GR.
struct route {
    // Repeated in front of every single character, since each conversion is a separate call and
    // SS2 lasts for one character only.
    std::string prefix;
    bool right_half;
    const char* what;
};

// The routes to the set of a final byte: designation to G0, to G1 with LS1, to G2 with SS2,
// to G3 with LS3R.
std::vector<route> routes_to(int final_byte, bool two_byte) {
    // Two digits and the terminating null fit; a final byte above 0xFF would not be one.
    char f[4];
    std::snprintf(f, sizeof f, "%02X", final_byte);
    const std::string escape = two_byte ? "1B 24 " : "1B ";
    // A two-byte set goes to G0 without an intermediate 28, a one-byte set with it: 0x42 gives "1B
    // 24 42" and 0x4A gives "1B 28 4A". The first route needs no shift, as GL starts out at G0.
    // The last one invokes G3 into GR, so it alone asks for characters with the high bit set.
    return {{escape + (two_byte ? "" : "28 ") + f, false, "designated to G0"},
            {escape + "29 " + f + " 0E", false, "G1, LS1"},
            {escape + "2A " + f + " 19", false, "G2, SS2"},
            {escape + "2B " + f + " 1B 7C", true, "G3, LS3R"}};
}

// The bytes of the character first (and second) through the route.
std::vector<uint8_t> through(const route& r, int first, int second = -1) {
    // Setting bit 7 moves a character from GL to GR: the pair 30 21 becomes B0 A1 for the LS3R
    // route and stays as it is for the others.
    const int high = r.right_half ? 0x80 : 0;
    // A negative second byte, the default, marks a character of a one-byte set.
    if (second < 0) {
        return joined(r.prefix, {first | high});
    }
    return joined(r.prefix, {first | high, second | high});
}

// The converted text of bytes with the default options, or none when it is one U+FFFD.
std::optional<std::string> converted(const std::vector<uint8_t>& bytes) {
    const arib_utf8_result result = arib_text_to_utf8(bytes, {});
    if (result.replaced > 0) {
        // Callers pass exactly one character, so a replacement has to be the whole output. Text
        // next to it, or a second U+FFFD, means that the character was split or the prefix was not
        // understood, and fails here before none is returned.
        EXPECT_EQ(result.text, replacement);
        EXPECT_EQ(result.replaced, 1);
        return std::nullopt;
    }
    return result.text;
}

TEST(arib_utf8, jis_sets_match_iconv) {
    struct jis_plane {
        int final_byte;
        const char* encoding;
        const char* euc_prefix; // SS3 for JIS X 0213 plane 2
        int last_row;           // rows beyond are ARIB's additional kanji and symbols
        int characters;         // cells iconv maps at least
    };
    // The 0x42 set stops at row 84 because the rows above it are not JIS X 0208; the test against
    // libaribb24 covers those.
    const jis_plane planes[] = {
        {0x42, "EUC-JP", "", 84, 6879},
        {0x39, "EUC-JISX0213", "", 94, 8797},
        {0x3A, "EUC-JISX0213", "\x8F", 94, 2436},
    };
    for (const jis_plane& plane : planes) {
        iconv_oracle oracle(plane.encoding);
        ASSERT_TRUE(oracle.ready()) << plane.encoding;
        for (const route& r : routes_to(plane.final_byte, true)) {
            int mapped = 0;
            // Rows and cells count from 1 and their bytes from 0x21, so row 84 is byte 0x74 and
            // row 94 is 0x7E.
            for (int row = 0x21; row <= 0x20 + plane.last_row; ++row) {
                for (int cell = 0x21; cell <= 0x7E; ++cell) {
                    std::string euc = plane.euc_prefix;
                    // EUC uses the same row and cell with bit 7 set: 30 21 is asked for as B0 A1,
                    // and as 8F B0 A1 in plane 2.
                    euc += static_cast<char>(row | 0x80);
                    euc += static_cast<char>(cell | 0x80);
                    const std::optional<std::string> expected = oracle.utf8_of(euc);
                    mapped += expected ? 1 : 0;
                    // Both sides may be none, so a cell that iconv does not map must also come out
                    // as a single U+FFFD here.
                    ASSERT_EQ(converted(through(r, row, cell)), expected)
                        << plane.encoding << " " << r.what << " " << std::hex << row << cell;
                }
            }
            // Guards against a hollow pass: if iconv mapped hardly anything and the converter
            // wrote only U+FFFD, every comparison above would still agree.
            EXPECT_GE(mapped, plane.characters) << plane.encoding << " " << r.what;
        }
    }
}

TEST(arib_utf8, one_byte_sets_match_iconv) {
    struct one_byte_set {
        std::vector<int> final_bytes; // the set and its proportional twin
        int euc_row;                  // the JIS X 0208 row of its cells, 0 for JIS X 0201
        int last;                     // the last cell iconv is asked about
    };
    const one_byte_set sets[] = {
        {{0x4A, 0x36}, 0x23, 0x7E}, // the letters and digits; the symbols go to libaribb24
        {{0x30, 0x37}, 0x24, 0x73},
        {{0x31, 0x38}, 0x25, 0x76},
        {{0x49}, 0, 0x5F},
    };
    iconv_oracle euc_jp("EUC-JP");
    iconv_oracle shift_jis("SHIFT_JIS");
    ASSERT_TRUE(euc_jp.ready() && shift_jis.ready());
    for (const one_byte_set& set : sets) {
        for (const int final_byte : set.final_bytes) {
            for (const route& r : routes_to(final_byte, false)) {
                for (int cell = 0x21; cell <= set.last; ++cell) {
                    // For JIS X 0201 this byte alone is the Shift_JIS half-width katakana, 31
                    // being asked for as B1. For the other sets the row byte goes in front, so
                    // Alphanumeric 41 becomes A3 C1 in EUC-JP.
                    std::string oracle_bytes(1, static_cast<char>(cell | 0x80));
                    if (set.euc_row != 0) {
                        oracle_bytes.insert(0, 1, static_cast<char>(set.euc_row | 0x80));
                    }
                    const std::optional<std::string> expected =
                        set.euc_row != 0 ? euc_jp.utf8_of(oracle_bytes)
                                         : shift_jis.utf8_of(oracle_bytes);
                    if (!expected) {
                        // Unlike in the two-byte test, a cell without an iconv character is no
                        // error: the Alphanumeric set has symbols at cells that row 0x23 of JIS X
                        // 0208 leaves empty.
                        continue;
                    }
                    EXPECT_EQ(converted(through(r, cell)), expected)
                        << std::hex << final_byte << " " << r.what << " cell " << cell;
                }
            }
        }
    }
}

// A cell where this conversion writes another character than libaribb24, on purpose.
struct aribb24_difference {
    int final_byte;
    int code; // row × 256 + cell for a two-byte set, the byte for a one-byte set
    const char* text;
    const char* reason;
};

constexpr const char* out_of_order =
    "ARIB's baseball symbols run in the order of Unicode's U+1F226 to U+1F231 and U+1F240 to "
    "U+1F248; libaribb24's cells here are shuffled";

// Codes are listed under the basic set only; aribb24_difference_of leads the related sets here. A
// cell that is not listed, such as 7D 34 between its neighbours, is held to libaribb24's answer.
// Adding or removing an entry also changes the total expected at the end of sets_match_aribb24.
const aribb24_difference aribb24_differences[] = {
    {0x42, 0x2140, "＼", "JIS X 0208 1-1-32 is U+FF3C as iconv has it; libaribb24 writes ASCII"},
    {0x42, 0x215D, "−", "JIS X 0208 1-1-61 is U+2212 MINUS SIGN; libaribb24 writes U+FF0D"},
    {0x42, 0x7545, "德", "U+5FB7, in radical order after 彅; libaribb24's U+57B7 垷 is not"},
    {0x42, 0x7626, "䉤", "U+4264, the character JIS X 0213 holds; libaribb24 writes U+4246"},
    {0x42, 0x7A23, "❗", "U+2757; libaribb24 writes U+26CE, OPHIUCHUS of Unicode 6.0"},
    {0x42, 0x7A40, "⭕", "U+2B55 of Unicode 5.2; libaribb24 writes U+26E2, URANUS of 6.0"},
    {0x42, 0x7B22, "⭖", "U+2B56 of Unicode 5.2; libaribb24 writes a pentagram of 6.0"},
    {0x42, 0x7B23, "⭗", "U+2B57 of Unicode 5.2; libaribb24 writes a pentagram of 6.0"},
    {0x42, 0x7B24, "⭘", "U+2B58 of Unicode 5.2; libaribb24 writes a pentagram of 6.0"},
    {0x42, 0x7B25, "⭙", "U+2B59 of Unicode 5.2; libaribb24 writes a pentagram of 6.0"},
    {0x42, 0x7D31, "🉀", out_of_order},
    {0x42, 0x7D32, "🉁", out_of_order},
    {0x42, 0x7D33, "🉂", out_of_order},
    {0x42, 0x7D35, "🉄", out_of_order},
    {0x42, 0x7D36, "🉅", out_of_order},
    {0x42, 0x7D37, "🉆", out_of_order},
    {0x42, 0x7D38, "🉇", out_of_order},
    {0x42, 0x7D39, "🉈", out_of_order},
    {0x42, 0x7D3B, "🈧", out_of_order},
    {0x42, 0x7D3C, "🈨", out_of_order},
    {0x42, 0x7D3D, "🈩", out_of_order},
    {0x42, 0x7D3E, "🈔", out_of_order},
    {0x42, 0x7D3F, "🈪", out_of_order},
    {0x42, 0x7D40, "🈫", out_of_order},
    {0x42, 0x7D41, "🈬", out_of_order},
    {0x42, 0x7D42, "🈭", out_of_order},
    {0x42, 0x7D43, "🈮", out_of_order},
    {0x42, 0x7D44, "🈯", out_of_order},
    {0x42, 0x7D45, "🈰", out_of_order},
    {0x42, 0x7D46, "🈱", out_of_order},
    {0x4A, 0x5C, "￥", "the yen sign of the set; libaribb24 writes U+FF85, katakana NA"},
    {0x4A, 0x7E, "￣", "the overline of the set; libaribb24 writes U+11F1E, not a form of it"},
    {0x30, 0x74, "\uFFFD", "a cell the set leaves empty; libaribb24 writes a space"},
    {0x30, 0x75, "\uFFFD", "a cell the set leaves empty; libaribb24 writes a space"},
    {0x30, 0x76, "\uFFFD", "a cell the set leaves empty; libaribb24 writes a space"},
};

// The difference recorded for the cell of the set (or of its proportional twin), if any.
const aribb24_difference* aribb24_difference_of(int final_byte, int code) {
    // Maps the proportional and additional symbols sets to the set their entries are listed under.
    // 0x38 stays as it is because the table has no Katakana entry; one listed under 0x31 would not
    // be found for 0x38 without a further case.
    const int base = final_byte == 0x36   ? 0x4A
                     : final_byte == 0x37 ? 0x30
                     : final_byte == 0x3B ? 0x42
                                          : final_byte;
    for (const aribb24_difference& d : aribb24_differences) {
        if (d.final_byte == base && d.code == code) {
            return &d;
        }
    }
    return nullptr;
}

// Compares one cell through one route with libaribb24; counts a recorded difference.
void expect_like_aribb24(aribb24_oracle& oracle, int final_byte, int code,
                         const std::vector<uint8_t>& bytes, const char* what,
                         int& differences_seen) {
    const std::optional<std::string> theirs = oracle.utf8_of(bytes);
    if (const aribb24_difference* d = aribb24_difference_of(final_byte, code)) {
        // Takes the raw text instead of calling converted, which would turn the U+FFFD expected
        // for the empty Hiragana cells into none.
        const std::string ours = arib_text_to_utf8(bytes, {}).text;
        EXPECT_EQ(ours, d->text) << std::hex << code << ": " << d->reason;
        // Fails once libaribb24 gives the same text, so that an entry which has become pointless
        // is noticed. None from libaribb24 counts as different.
        EXPECT_NE(theirs, ours) << std::hex << code << " is no longer a difference";
        ++differences_seen;
        return;
    }
    // Runs before the check for none, so the checks inside converted apply even to cells that
    // libaribb24 does not know.
    const std::optional<std::string> ours = converted(bytes);
    // libaribb24 writes its geta mark for cells it does not know, so the geta mark of JIS X
    // 0208 (1-2-14) reads as unknown there.
    if (!theirs) {
        return;
    }
    EXPECT_EQ(ours, theirs) << "set " << std::hex << final_byte << " " << what << " code " << code;
}

TEST(arib_utf8, sets_match_aribb24) {
    aribb24_oracle oracle;
    // Runs on through both loops below and is compared only once, at the end.
    int differences_seen = 0;
    for (const int final_byte : {0x42, 0x3B}) {
        for (const route& r : routes_to(final_byte, true)) {
            // The additional symbols set is asked only from row 85, byte 0x75, while the Kanji set
            // is walked from row 1.
            for (int row = final_byte == 0x3B ? 0x75 : 0x21; row <= 0x7E; ++row) {
                for (int cell = 0x21; cell <= 0x7E; ++cell) {
                    expect_like_aribb24(oracle, final_byte, row << 8 | cell, through(r, row, cell),
                                        r.what, differences_seen);
                }
            }
        }
    }
    for (const int final_byte : {0x4A, 0x30, 0x31, 0x36, 0x37, 0x38}) {
        for (const route& r : routes_to(final_byte, false)) {
            for (int cell = 0x21; cell <= 0x7E; ++cell) {
                expect_like_aribb24(oracle, final_byte, cell, through(r, cell), r.what,
                                    differences_seen);
            }
        }
    }
    // Each recorded difference is met through the four routes: the 30 of the Kanji set, of
    // which the 28 in rows 85 to 94 again through the additional symbols set, and those of the
    // Alphanumeric and Hiragana sets again through their proportional twins.
    EXPECT_EQ(differences_seen, 4 * (30 + 28 + 2 * 2 + 2 * 3));
}

} // namespace
