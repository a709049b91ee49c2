#include "text/arib_additional_symbols.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "text/utf8_append.h"

namespace {

// The cells 1 to 94 of rows 85, 86 and 90 to 94; U+FFFD stands for a cell without a character.
// Seven kanji of row 85 and 86 (塚 恵 海 渚 𤋮 琢 舘, cells 85-26, 39, 59, 63, 67, 78 and 86-11)
// are the CJK compatibility ideographs U+FA10, FA6B, FA45, FA46, FA6C, FA4A and FA6D, which
// Unicode keeps apart from the unified ideographs for them.
constexpr std::array<std::u32string_view, 7> additional_rows{
    // row 85
    U"㐂𠅘份仿侚俉傜儞冼㔟匇卡卬詹𠮷呍咖咜咩唎啊噲囤圳"
    U"圴塚墀姤娣婕寬﨑㟢庬弴彅德怗恵愰昤曈曙曺曻桒鿄椑"
    U"椻橅檑櫛𣏌𣏾𣗄毱泠洮海涿淊淸渚潞濹灤𤋮𤋮煇燁爀玟"
    U"玨珉珖琛琡琢琦琪琬琹瑋㻚畵疁睲䂓磈磠祇禮鿆䄃",
    // row 86
    U"鿅秚稞筿簱䉤綋羡脘脺舘芮葛蓜蓬蕙藎蝕蟬蠋裵角諶跎"
    U"辻迶郝鄧鄭醲鈳銈錡鍈閒雞餃饀髙鯖鷗麴麵�����"
    U"������������������������"
    U"����������������������",
    // row 90
    U"⛌⛍❗⛏⛐⛑�⛒⛕⛓⛔����🅿🆊��⛖⛗⛘⛙⛚"
    U"⛛⛜⛝⛞⛟⛠⛡⭕㉈㉉㉊㉋㉌㉍㉎㉏����⒑⒒⒓🅊"
    U"🅌🄿🅆🅋🈐🈑🈒🈓🅂🈔🈕🈖🅍🄱🄽⬛⬤🈗🈘🈙🈚🈛⚿🈜"
    U"🈝🈞🈟🈠🈡🈢🈣🈤🈥🅎㊙🈀����������",
    // row 91
    U"⛣⭖⭗⭘⭙☓㊋〒⛨㉆㉅⛩࿖⛪⛫⛬♨⛭⛮⛯⚓✈⛰⛱"
    U"⛲⛳⛴⛵🅗ⒹⓈ⛶🅟🆋🆍🆌🅹⛷⛸⛹⛺🅻☎⛻⛼⛽⛾🅼"
    U"⛿�����������������������"
    U"����������������������",
    // row 92
    U"➡⬅⬆⬇⬯⬮年月日円㎡㎥㎝㎠㎤🄀⒈⒉⒊⒋⒌⒍⒎⒏"
    U"⒐氏副元故前新🄁🄂🄃🄄🄅🄆🄇🄈🄉🄊㈳㈶㈲㈱㈹㉄▶"
    U"◀〖〗⟐²³🄭�����������������"
    U"�������������🄬🄫㉇🅏🈩℻���",
    // row 93
    U"㈪㈫㈬㈭㈮㈯㈰㈷㍾㍽㍼㍻№℡〶⚾🉀🉁🉂🉃🉄🉅🉆🉇"
    U"🉈🄪🈧🈨🈩🈔🈪🈫🈬🈭🈮🈯🈰🈱ℓ㎏㎐㏊㎞㎢㍱��½"
    U"↉⅓⅔¼¾⅕⅖⅗⅘⅙⅚⅐⅛⅑⅒☀☁☂⛄☖☗⛉⛊♦"
    U"♥♣♠⛋⨀‼⁉⛅☔⛆☃⛇⚡⛈�⚞⚟♬☎���",
    // row 94
    U"ⅠⅡⅢⅣⅤⅥⅦⅧⅨⅩⅪⅫ⑰⑱⑲⑳⑴⑵⑶⑷⑸⑹⑺⑻"
    U"⑼⑽⑾⑿㉑㉒㉓㉔🄐🄑🄒🄓🄔🄕🄖🄗🄘🄙🄚🄛🄜🄝🄞🄟"
    U"🄠🄡🄢🄣🄤🄥🄦🄧🄨🄩㉕㉖㉗㉘㉙㉚①②③④⑤⑥⑦⑧"
    U"⑨⑩⑪⑫⑬⑭⑮⑯❶❷❸❹❺❻❼❽❾❿⓫⓬㉛�",
};

static_assert([] {
    for (const std::u32string_view row : additional_rows) {
        if (row.size() != 94) {
            return false;
        }
    }
    return true;
}());

// Index into additional_rows of a row of 85 to 94, -1 for the empty rows 87 to 89.
constexpr int32_t additional_row_index(int32_t row) {
    if (row == 85 || row == 86) {
        return row - 85;
    }
    return row >= 90 && row <= 94 ? row - 88 : -1;
}

// A run of enclosed characters that Unicode 5.2 added, consecutive in the order of the text
// they enclose: the i-th code point from first is written as open, the i-th of inner, close.
struct bracket_run {
    char32_t first;
    std::u32string_view inner;
    std::string_view open;
    std::string_view close;
};

constexpr std::u32string_view latin_capitals = U"ABCDEFGHIJKLMNOPQRSTUVWXYZ";

constexpr std::array<bracket_run, 11> bracket_runs{{
    {0x1F101, U"0123456789", "", ","},   // DIGIT ZERO COMMA ...
    {0x1F110, latin_capitals, "(", ")"}, // PARENTHESIZED LATIN CAPITAL LETTER A ...
    {0x1F12A, U"S", "\u3014", "\u3015"}, // TORTOISE SHELL BRACKETED S
    {0x1F12B, U"CR", "(", ")"},          // CIRCLED C, CIRCLED R
    {0x1F130, latin_capitals, "[", "]"}, // SQUARED LATIN CAPITAL LETTER A ...
    {0x1F150, latin_capitals, "(", ")"}, // NEGATIVE CIRCLED ...
    {0x1F170, latin_capitals, "[", "]"}, // NEGATIVE SQUARED ...
    {0x1F18A, U"P", "[", "]"},           // CROSSED NEGATIVE SQUARED P
    {0x1F210, U"手字双デ二多解天交映無料前後再新初終生販声吹演投捕一三遊左中右指走打", "[", "]"},
    {0x1F240, U"本三二安点打盗勝敗", "\u3014", "\u3015"}, // TORTOISE SHELL BRACKETED ...
    {0x26BF, U"鍵", "[", "]"},                            // SQUARED KEY
}};

// Multi-letter enclosures, each a text of its own.
struct bracket_text {
    char32_t code_point;
    std::string_view text;
};

constexpr std::array<bracket_text, 14> bracket_texts{{
    {0x1F100, "0."},
    {0x1F200, "[ほか]"},
    {0x1F12D, "(CD)"},
    {0x1F12E, "(WZ)"},
    {0x1F14A, "[HV]"},
    {0x1F14B, "[MV]"},
    {0x1F14C, "[SD]"},
    {0x1F14D, "[SS]"},
    {0x1F14E, "[PPV]"},
    {0x1F14F, "[WC]"}, // 92-89: the one squared text of the rows that came in Unicode 6.0
    {0x1F18B, "[IC]"},
    {0x1F18C, "[PA]"},
    {0x1F18D, "[SA]"},
    {0x1F190, "[DJ]"},
}};

} // namespace

char32_t arib_additional_character(int32_t row, int32_t cell) {
    const int32_t index = additional_row_index(row);
    if (index < 0 || cell < 1 || cell > 94) {
        return 0;
    }
    const char32_t found =
        additional_rows[static_cast<size_t>(index)][static_cast<size_t>(cell - 1)];
    return found == U'\uFFFD' ? 0 : found;
}

bool arib_symbol_brackets_append(std::string& out, char32_t code_point) {
    for (const bracket_text& text : bracket_texts) {
        if (text.code_point == code_point) {
            out += text.text;
            return true;
        }
    }
    for (const bracket_run& run : bracket_runs) {
        if (code_point < run.first || code_point - run.first >= run.inner.size()) {
            continue;
        }
        out += run.open;
        utf8_append(out, run.inner[code_point - run.first]);
        out += run.close;
        return true;
    }
    return false;
}
