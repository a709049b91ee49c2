// The escapes of each format and the display width: YAML scalars read back by yaml-cpp, the
// width table against glibc's wcwidth under C.UTF-8.
#include "channels/output_escapes.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <clocale>
#include <cwchar>
#include <string>

#include "channels/display_width.h"
#include "text/jis_tables.h"
#include "text/utf8_append.h"

namespace {

// Names a broadcaster, an encoder fault or a hostile recording could give.
const std::string hostile_names[] = {
    "NHK総合",
    "key: value",
    "# not a comment",
    "- item",
    "\"quoted\" and 'single'",
    "back\\slash",
    "line\nbreak",
    "tab\there",
    "bell\x07",
    "",
    std::string("nul\0inside", 10),
    "del\x7F",
    "C1 \xC2\x85 NEL, \xC2\x9F",
    "LS \xE2\x80\xA8 PS \xE2\x80\xA9",
    "\xEF\xBB\xBF"
    "bom first",
    "nonchars \xEF\xBF\xBE\xEF\xBF\xBF",
    "astral \xF0\x9F\x93\xBA",
    "",
    " leading and trailing ",
    "null",
    "~",
    "&anchor *alias !tag %directive @ `",
    "{flow: [seq]}",
    "---",
    "...",
};

} // namespace

TEST(yaml_double_quoted, every_hostile_name_reads_back_as_itself_in_a_mapping) {
    for (const std::string& name : hostile_names) {
        const std::string document = "- name: " + yaml_double_quoted(name) + "\n  type: GR\n";
        SCOPED_TRACE(document);
        YAML::Node node;
        ASSERT_NO_THROW(node = YAML::Load(document));
        ASSERT_TRUE(node.IsSequence());
        ASSERT_EQ(node.size(), 1u);
        EXPECT_EQ(node[0]["name"].as<std::string>(), name);
        EXPECT_EQ(node[0]["type"].as<std::string>(), "GR");
        // One line per field: nothing in a name breaks the line.
        EXPECT_EQ(yaml_double_quoted(name).find_first_of("\n\r"), std::string::npos);
    }
}

TEST(yaml_double_quoted, keeps_printable_text_as_it_is_and_replaces_broken_utf8) {
    EXPECT_EQ(yaml_double_quoted("ＢＳ朝日１"), "\"ＢＳ朝日１\"");
    EXPECT_EQ(yaml_double_quoted("a\"b\\c\nd\x01"), "\"a\\\"b\\\\c\\nd\\u0001\"");
    EXPECT_EQ(yaml_double_quoted("x\xFF\xE3\x81y"), "\"x\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDy\"");
}

TEST(tsv_field, escapes_what_would_split_a_field_or_a_row) {
    EXPECT_EQ(tsv_field("a\tb\nc\rd\\e"), "a\\tb\\nc\\rd\\\\e");
    EXPECT_EQ(tsv_field("ＮＨＫ　総合"), "ＮＨＫ　総合");
}

TEST(terminal_text, replaces_controls_and_broken_utf8) {
    EXPECT_EQ(terminal_text("a\x1B[2Jb\nc\x7F\xC2\x9B\xFFok"),
              "a\xEF\xBF\xBD[2Jb\xEF\xBF\xBD"
              "c\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDok");
    EXPECT_EQ(terminal_text("七星テレビ"), "七星テレビ");
}

TEST(display_width, counts_two_columns_for_wide_characters) {
    EXPECT_EQ(utf8_display_width(""), 0);
    EXPECT_EQ(utf8_display_width("BS01_0"), 6);
    EXPECT_EQ(utf8_display_width("ＮＨＫ総合"), 10);
    EXPECT_EQ(utf8_display_width("ｱｲｳ"), 3); // half-width katakana
    EXPECT_EQ(utf8_display_width("é"), 1);
    EXPECT_EQ(utf8_display_width("\xF0\x9F\x93\xBA"), 2); // television emoji
    EXPECT_EQ(utf8_display_width("\xE3\x81"), 2);         // a cut sequence: a column a byte
}

// The JIS X 0213 cells that decode to a base and a combining mark (か゚, æ̀, ...) take the
// columns glibc's wcswidth gives the pair: the mark takes none.
TEST(display_width, gives_the_combining_marks_of_jis_x0213_pairs_no_column) {
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    if (utf8 == nullptr) {
        GTEST_SKIP() << "no C.UTF-8 locale";
    }
    const locale_t previous = uselocale(utf8);
    for (const std::array<char32_t, 2>& pair : jis_pairs) {
        std::string text;
        utf8_append(text, pair[0]);
        utf8_append(text, pair[1]);
        const wchar_t wide[] = {static_cast<wchar_t>(pair[0]), static_cast<wchar_t>(pair[1]), 0};
        EXPECT_EQ(utf8_display_width(text), wcswidth(wide, 2)) << text;
    }
    uselocale(previous);
    freelocale(utf8);
}

// glibc's tables come from the same Unicode data by another road: every assigned printable
// code point that wcwidth gives one or two columns must agree with the table.
TEST(display_width, agrees_with_wcwidth_under_c_utf8) {
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    if (utf8 == nullptr) {
        GTEST_SKIP() << "no C.UTF-8 locale";
    }
    const locale_t previous = uselocale(utf8);
    int disagreements = 0;
    for (uint32_t code_point = 0x20; code_point <= 0x10FFFF; ++code_point) {
        if (code_point >= 0xD800 && code_point <= 0xDFFF) {
            continue;
        }
        const int columns = wcwidth(static_cast<wchar_t>(code_point));
        if (columns < 1) {
            continue; // controls, combining marks, unassigned: not this table's concern
        }
        if ((columns == 2) != code_point_is_wide(code_point)) {
            if (++disagreements <= 10) {
                ADD_FAILURE() << std::hex << "U+" << code_point << ": wcwidth " << columns;
            }
        }
    }
    uselocale(previous);
    freelocale(utf8);
    EXPECT_EQ(disagreements, 0);
}
