// Writes the sample recordings, deterministic recordings of invented networks, the same bytes on
// every run:
// - bs: a few megabytes that look like a recording of one BS transport stream: the stream's own
//   PAT, PMTs, EIT, TDT and elementary-stream packets, the NIT of the whole network and the SDTs
//   of all its transport streams, repeated as a multiplexer repeats them, with a few repeated
//   packets and one lost packet;
// - cs: one 110° CS transport stream, its NIT actual and SDT actual in two sections each, the
//   other network's NIT other, SDT other sections of every other stream, two only late and one
//   with a bad CRC_32 the first time it comes;
// - terrestrial-27, -26, -25: a terrestrial station on that UHF channel, NIT and SDT actual;
// - m2ts, 204: the bs recording in 192-byte (M2TS) and 204-byte packets.
//
// usage: satsi_sample_recording OUTPUT [KIND]   (KIND bs when left out)

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "stream_builder.h"

namespace sb = stream_builder;

namespace {

// ---- names in the 8-unit code of ARIB STD-B24 ----

// The four graphic sets as the receiver designates them at the start of every string (G0 Kanji,
// G1 Alphanumeric, G2 Hiragana, G3 Katakana), and the space.
enum class graphic_set { kanji = 0, alphanumeric = 1, hiragana = 2, katakana = 3, space };

// One character: its set and its code in that set (row × 256 + cell for Kanji, the byte 0x21
// to 0x7E for the one-byte sets).
struct glyph {
    graphic_set set;
    int code;
};

// How a name reaches the one-byte sets; real encoders differ, and every way must read the same.
enum class shift_style {
    right_half,   // Kanji in GL; the one-byte sets in GR through LS1R, LS2R and LS3R
    left_half,    // everything in GL through LS0, LS1, LS2 and LS3
    single_shift, // a lone kana through SS2 or SS3; longer kana runs in GR; Alphanumeric by LS1
};

// The JIS X 0208 codes of the Kanji that the names use.
struct kanji_code {
    char32_t character;
    int jis;
};

constexpr std::array<kanji_code, 75> kanji_codes{{
    {U'星', 0x4031}, {U'見', 0x382B}, {U'衛', 0x3152}, {U'放', 0x4A7C}, {U'送', 0x4177},
    {U'七', 0x3C37}, {U'天', 0x4537}, {U'気', 0x3524}, {U'交', 0x3872}, {U'通', 0x444C},
    {U'雪', 0x4063}, {U'割', 0x3364}, {U'草', 0x4170}, {U'音', 0x323B}, {U'楽', 0x335A},
    {U'銀', 0x3664}, {U'砂', 0x3A3D}, {U'映', 0x3147}, {U'画', 0x3268}, {U'館', 0x345B},
    {U'名', 0x4C3E}, {U'作', 0x3A6E}, {U'座', 0x3A42}, {U'野', 0x4C6E}, {U'北', 0x4B4C},
    {U'風', 0x4977}, {U'学', 0x3358}, {U'園', 0x3160}, {U'第', 0x4268}, {U'販', 0x484E},
    {U'川', 0x406E}, {U'火', 0x3250}, {U'朝', 0x442B}, {U'霧', 0x4C38}, {U'釣', 0x4460},
    {U'紀', 0x352A}, {U'行', 0x3954}, {U'予', 0x4D3D}, {U'報', 0x4A73}, {U'特', 0x4643},
    {U'集', 0x3D38}, {U'今', 0x3A23}, {U'日', 0x467C}, {U'夜', 0x4C6B}, {U'旅', 0x4E39},
    {U'浜', 0x494D}, {U'翠', 0x3F69}, {U'青', 0x4044}, {U'葉', 0x4D55}, {U'流', 0x4E2E},
    {U'鈴', 0x4E6B}, {U'白', 0x4772}, {U'鷺', 0x3A6D}, {U'囲', 0x304F}, {U'碁', 0x386B},
    {U'将', 0x3E2D}, {U'棋', 0x347D}, {U'海', 0x3324}, {U'原', 0x3836}, {U'虹', 0x467A},
    {U'色', 0x3F27}, {U'月', 0x376E}, {U'影', 0x3146}, {U'料', 0x4E41}, {U'理', 0x4D7D},
    {U'競', 0x3625}, {U'馬', 0x474F}, {U'歴', 0x4E72}, {U'史', 0x3B4B}, {U'科', 0x324A},
    {U'劇', 0x3760}, {U'場', 0x3E6C}, {U'時', 0x3B7E}, {U'代', 0x4265}, {U'臨', 0x4E57},
}};

// Some of the additional symbols of ARIB STD-B24 (rows 90 to 94 of the Kanji set), by the
// Unicode characters that stand for them.
constexpr std::array<kanji_code, 5> additional_symbol_codes{{
    {U'\U0001F14A', 0x7A50}, // HV
    {U'\U0001F211', 0x7A56}, // 字 (captioned)
    {U'\U0001F213', 0x7A58}, // デ (data broadcast)
    {U'\U0001F216', 0x7A5C}, // 解 (commentary)
    {U'\U0001F14D', 0x7A5D}, // SS (surround sound)
}};

// The glyph of one character of a name; previous is the set of the character before, which
// decides where the prolonged sound mark and the middle dot are taken from.
glyph glyph_of(char32_t c, graphic_set previous) {
    if (c == U'\u3000') {
        return {graphic_set::space, 0x20};
    }
    if (c >= U'ぁ' && c <= U'ん') { // JIS X 0208 row 4 in order
        return {graphic_set::hiragana, static_cast<int>(c - U'ぁ') + 0x21};
    }
    if (c >= U'ァ' && c <= U'ヶ') { // JIS X 0208 row 5 in order
        return {graphic_set::katakana, static_cast<int>(c - U'ァ') + 0x21};
    }
    if (c == U'ー' || c == U'・') {
        // Both kana sets hold them at 0x79 and 0x7E; stay in the set of the run.
        const graphic_set set =
            previous == graphic_set::hiragana ? graphic_set::hiragana : graphic_set::katakana;
        return {set, c == U'ー' ? 0x79 : 0x7E};
    }
    if ((c >= U'０' && c <= U'９') || (c >= U'Ａ' && c <= U'Ｚ') || (c >= U'ａ' && c <= U'ｚ') ||
        c == U'！' || c == U'（' || c == U'）' || c == U'／') {
        return {graphic_set::alphanumeric, static_cast<int>(c - 0xFEE0)};
    }
    if (c == U'−') { // the receiver shows Alphanumeric 0x2D as the minus sign
        return {graphic_set::alphanumeric, 0x2D};
    }
    for (const kanji_code& k : kanji_codes) {
        if (k.character == c) {
            return {graphic_set::kanji, k.jis};
        }
    }
    for (const kanji_code& k : additional_symbol_codes) {
        if (k.character == c) {
            return {graphic_set::kanji, k.jis};
        }
    }
    std::fprintf(stderr, "satsi_sample_recording: no code for U+%04X\n", static_cast<unsigned>(c));
    std::exit(1);
}

// A string under construction in the 8-unit code, with what GL and GR invoke so far.
struct arib_writer {
    sb::bytes out;
    int gl = 0; // G0 (Kanji) in GL and G2 (Hiragana) in GR at the start of every string
    int gr = 2;
};

// Writes a character of the one-byte set G1, G2 or G3 in GL, with a locking shift if needed.
void arib_write_left(arib_writer& w, int set, int code) {
    if (w.gl != set) {
        if (set == 1) {
            w.out.push_back(0x0E); // LS1
        } else {
            w.out.push_back(0x1B);
            w.out.push_back(set == 2 ? 0x6E : 0x6F); // LS2, LS3
        }
        w.gl = set;
    }
    w.out.push_back(static_cast<uint8_t>(code));
}

// Writes a character of the one-byte set G1, G2 or G3 in GR, with a locking shift if needed.
void arib_write_right(arib_writer& w, int set, int code) {
    if (w.gr != set) {
        constexpr std::array<uint8_t, 4> locking_right{0, 0x7E, 0x7D, 0x7C}; // LS1R, LS2R, LS3R
        w.out.push_back(0x1B);
        w.out.push_back(locking_right[static_cast<size_t>(set)]);
        w.gr = set;
    }
    w.out.push_back(static_cast<uint8_t>(code | 0x80));
}

// Writes one character the way style says; lone tells that its neighbours are of other sets.
void arib_write_glyph(arib_writer& w, glyph g, shift_style style, bool lone) {
    const int set = static_cast<int>(g.set);
    if (g.set == graphic_set::space) {
        w.out.push_back(0x20); // SP
    } else if (g.set == graphic_set::kanji) {
        if (w.gl != 0) {
            w.out.push_back(0x0F); // LS0
            w.gl = 0;
        }
        w.out.push_back(static_cast<uint8_t>(g.code >> 8));
        w.out.push_back(static_cast<uint8_t>(g.code & 0xFF));
    } else if (style == shift_style::right_half) {
        arib_write_right(w, set, g.code);
    } else if (style == shift_style::left_half || g.set == graphic_set::alphanumeric) {
        arib_write_left(w, set, g.code);
    } else if (lone && w.gl != set) {
        w.out.push_back(set == 2 ? 0x19 : 0x1D); // SS2, SS3: for this one character only
        w.out.push_back(static_cast<uint8_t>(g.code));
    } else {
        arib_write_right(w, set, g.code);
    }
}

// The ARIB STD-B24 8-unit coded form of name, written the way style says; middle_size puts
// the Alphanumeric runs between MSZ and NSZ, as names with half-width letters have them.
sb::bytes arib_encode(std::u32string_view name, shift_style style, bool middle_size = false) {
    std::vector<glyph> glyphs;
    graphic_set previous = graphic_set::space;
    for (char32_t c : name) {
        glyphs.push_back(glyph_of(c, previous));
        previous = glyphs.back().set;
    }
    arib_writer w;
    bool in_middle_size = false;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const bool alphanumeric = glyphs[i].set == graphic_set::alphanumeric;
        if (middle_size && alphanumeric != in_middle_size) {
            w.out.push_back(alphanumeric ? 0x89 : 0x8A); // MSZ, NSZ
            in_middle_size = alphanumeric;
        }
        const bool lone = (i == 0 || glyphs[i - 1].set != glyphs[i].set) &&
                          (i + 1 == glyphs.size() || glyphs[i + 1].set != glyphs[i].set);
        arib_write_glyph(w, glyphs[i], style, lone);
    }
    if (in_middle_size) {
        w.out.push_back(0x8A); // NSZ
    }
    return w.out;
}

// ---- the invented network ----

constexpr int network_id = 4; // BS digital broadcasting
constexpr int recorded_transport_stream_id = 0x4010;

// service_type values of ARIB STD-B10.
constexpr int tv = 0x01;    // digital television service
constexpr int radio = 0x02; // digital audio service
constexpr int data = 0xC0;  // data service

// One transport stream of the network, in the order of the NIT.
struct transport_stream_plan {
    int transponder; // odd, BS-1 to BS-23
    int relative;    // relative stream number within the transponder's TMCC
    std::u32string_view provider;
    shift_style style;
    bool middle_size;
};

// One service; transport_stream indexes transport_streams.
struct service_plan {
    size_t transport_stream;
    int service_id;
    int service_type;
    std::u32string_view name;
    bool pay; // scrambled: free_CA_mode 1 and a CA identifier descriptor
};

using enum shift_style;

constexpr std::array<transport_stream_plan, 19> transport_streams{{
    {1, 0, U"星見衛星放送", right_half, false}, // the recorded one
    {1, 1, U"こもれび放送", left_half, false},
    {1, 2, U"ルリカケス放送", single_shift, false},
    {3, 0, U"ＫＡＺＥ　ＭＥＤＩＡ", right_half, true},
    {3, 1, U"七星データ放送", left_half, false},
    {5, 0, U"雪割草テレビ", single_shift, false},
    {7, 0, U"ポラリス音楽放送", right_half, true},
    {7, 1, U"うみねこ放送", left_half, false},
    {9, 0, U"銀砂テレビ", single_shift, false},
    {9, 1, U"あかつき映画", right_half, false},
    {11, 0, U"みどり野放送", left_half, false},
    {11, 1, U"ＡＯＩ　ＳＡＴ", single_shift, true},
    {13, 0, U"北風学園放送", right_half, false},
    {15, 0, U"つばめ通販", left_half, false},
    {15, 1, U"もみじテレビ", single_shift, false},
    {17, 0, U"天の川放送", right_half, false},
    {19, 0, U"ほたる火放送", left_half, false},
    {21, 0, U"朝霧ネット", single_shift, false},
    {23, 0, U"さざなみ放送", right_half, true},
}};

constexpr std::array<service_plan, 34> services{{
    {0, 101, tv, U"星見ハイビジョン", false},      {0, 102, tv, U"星見ワイド", false},
    {0, 431, radio, U"星見ラジオ", false},         {0, 700, data, U"星見データ", false},
    {1, 141, tv, U"こもれびテレビ", false},        {1, 142, tv, U"こもれび２", false},
    {2, 151, tv, U"ルリカケス・シネマ", true},     {3, 161, tv, U"ＫＡＺＥ！ＴＶ", false},
    {4, 800, data, U"七星ガイド", false},          {4, 801, data, U"七星天気／交通", false},
    {5, 171, tv, U"雪割草テレビ", false},          {5, 172, tv, U"雪割草シアター", true},
    {6, 481, radio, U"ポラリスＦＭ", false},       {6, 482, radio, U"ポラリス−クラシック", false},
    {6, 483, radio, U"ポラリス（ジャズ）", false}, {7, 181, tv, U"うみねこワールド", false},
    {8, 191, tv, U"銀砂ヶ浜テレビ", false},        {8, 192, tv, U"銀砂スポーツ", false},
    {9, 201, tv, U"あかつき映画館", true},         {9, 202, tv, U"あかつき名作座", true},
    {10, 211, tv, U"みどり野チャンネル", false},   {11, 221, tv, U"ＡＯＩ　ＮＥＷＳ", false},
    {11, 222, data, U"ＡＯＩ　ｉｎｆｏ", false},   {12, 231, tv, U"北風学園　第１", false},
    {12, 232, tv, U"北風学園　第２", false},       {12, 531, radio, U"北風学園ラジオ", false},
    {13, 241, tv, U"つばめショッピング", false},   {14, 251, tv, U"もみじキッズ・アニメ", false},
    {15, 261, tv, U"天の川ドラマ", true},          {16, 271, tv, U"ほたる火シネマ", true},
    {17, 281, tv, U"朝霧ドキュメント", false},     {17, 282, tv, U"朝霧の旅", false},
    {18, 291, tv, U"さざなみ釣り紀行", false},     {18, 900, data, U"さざなみデータ", false},
}};

// The services of table on one transport stream, in the order of the table.
std::vector<service_plan> services_of(std::span<const service_plan> table,
                                      size_t transport_stream) {
    std::vector<service_plan> out;
    for (const service_plan& s : table) {
        if (s.transport_stream == transport_stream) {
            out.push_back(s);
        }
    }
    return out;
}

// transport_stream_id of a BS stream: the transponder in bits 8 to 4, the relative number in
// bits 2 to 0.
int transport_stream_id(const transport_stream_plan& ts) {
    return 0x4000 | ts.transponder << 4 | ts.relative;
}

// The BS frequency plan: BS-1 at 11.72748 GHz, 38.36 MHz to the next odd transponder; in units
// of 10 kHz as the satellite delivery system descriptor carries it.
uint32_t transponder_frequency(int transponder) {
    return 1172748 + 3836 * static_cast<uint32_t>(transponder - 1) / 2;
}

// ---- tables (ISO/IEC 13818-1 2.4.4, ARIB STD-B10) ----

void put16(sb::bytes& out, int value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

// The header fields of a section with the long header, current, section 0 of 0.
sb::section_fields long_header(int table_id, int table_id_extension) {
    sb::section_fields fields;
    fields.table_id = table_id;
    fields.table_id_extension = table_id_extension;
    return fields;
}

// The NIT entry of a satellite transport stream: its service list, then its satellite delivery
// system descriptor for an ISDB-S transponder at 110.0° E on frequency (units of 10 kHz).
sb::nit_entry satellite_entry(int transport_stream_id, int original_network_id,
                              std::span<const service_plan> plans, uint32_t frequency) {
    std::vector<sb::service_list_entry> list;
    for (const service_plan& s : plans) {
        list.push_back({s.service_id, s.service_type});
    }
    sb::bytes descriptors = sb::service_list_descriptor(list);
    sb::satellite_delivery d;
    d.frequency = frequency;
    d.orbital_position = 1100; // 110.0 degrees
    d.west_east_flag = 1;      // east
    d.polarisation = 3;        // right-hand circular
    d.modulation = 8;          // ISDB-S: the TMCC signal tells the modulation
    d.symbol_rate = 288600;    // 28.86 Msymbol/s
    d.fec_inner = 8;           // ISDB-S: the TMCC signal tells the inner code
    const sb::bytes delivery = sb::satellite_delivery_descriptor(d);
    descriptors.insert(descriptors.end(), delivery.begin(), delivery.end());
    return {transport_stream_id, original_network_id, descriptors};
}

// The SDT service loop entries of plans, names written the way style and middle_size say, pay
// services with a CA identifier descriptor of CA_system_id.
std::vector<sb::sdt_service> sdt_loop(std::span<const service_plan> plans,
                                      std::u32string_view provider, shift_style style,
                                      bool middle_size, uint8_t CA_system_id) {
    std::vector<sb::sdt_service> loop;
    for (const service_plan& s : plans) {
        sb::sdt_service service;
        service.service_id = s.service_id;
        service.EIT_schedule_flag = s.service_type == data ? 0 : 1;
        service.EIT_present_following_flag = 1;
        service.free_CA_mode = s.pay ? 1 : 0;
        if (s.pay) {
            service.descriptors = sb::descriptor(0x53, std::array<uint8_t, 2>{0x00, CA_system_id});
        }
        const sb::bytes name =
            sb::service_descriptor(s.service_type, arib_encode(provider, style, middle_size),
                                   arib_encode(s.name, style, middle_size));
        service.descriptors.insert(service.descriptors.end(), name.begin(), name.end());
        loop.push_back(service);
    }
    return loop;
}

// The NIT actual of the network: a network name, then per transport stream its service list
// descriptor and its satellite delivery system descriptor.
sb::bytes network_information_section() {
    std::vector<sb::nit_entry> entries;
    for (size_t i = 0; i < transport_streams.size(); ++i) {
        const transport_stream_plan& ts = transport_streams[i];
        entries.push_back(satellite_entry(transport_stream_id(ts), network_id,
                                          services_of(services, i),
                                          transponder_frequency(ts.transponder)));
    }
    const sb::bytes network_name =
        sb::descriptor(0x40, arib_encode(U"星見衛星放送　ＳＡＴ　ＮＥＴ", shift_style::right_half));
    sb::section_fields fields = long_header(0x40, network_id);
    fields.version_number = 3;
    return sb::nit_section(network_id, entries, fields, network_name);
}

// The SDT section of one transport stream: actual (0x42) for the recorded one, other (0x46).
sb::bytes service_description_section(size_t index) {
    const transport_stream_plan& ts = transport_streams[index];
    const std::vector<sb::sdt_service> loop =
        sdt_loop(services_of(services, index), ts.provider, ts.style, ts.middle_size, 0x05);
    const int id = transport_stream_id(ts);
    sb::section_fields fields = long_header(id == recorded_transport_stream_id ? 0x42 : 0x46, id);
    fields.version_number = 1;
    return sb::sdt_section(fields, network_id, loop);
}

// The elementary streams of the recorded transport stream's services.
struct elementary_stream {
    int pid;
    int stream_type;
    int component_tag;
    int stream_id; // of its PES packets: 0xE0 video, 0xC0 audio, 0xBD private
};

struct program_plan {
    int service_id;
    int pmt_pid;
    int pcr_pid;
    std::vector<elementary_stream> streams;
};

const std::vector<program_plan>& recorded_programs() {
    static const std::vector<program_plan> programs{
        {101, 0x01F0, 0x0100, {{0x0100, 0x02, 0x00, 0xE0}, {0x0110, 0x0F, 0x10, 0xC0}}},
        {102, 0x01F1, 0x0200, {{0x0200, 0x02, 0x00, 0xE0}, {0x0210, 0x0F, 0x10, 0xC0}}},
        {431, 0x01F2, 0x0310, {{0x0310, 0x0F, 0x10, 0xC0}}},
        {700, 0x01F3, 0x1FFF, {{0x0400, 0x0D, 0x40, 0xBD}}},
    };
    return programs;
}

// The PAT of a stream's programs, with program 0 pointing at the NIT.
sb::bytes association_section(int transport_stream_id, std::span<const program_plan> programs) {
    sb::bytes body;
    put16(body, 0);
    put16(body, 0xE000 | 0x0010);
    for (const program_plan& p : programs) {
        put16(body, p.service_id);
        put16(body, 0xE000 | p.pmt_pid);
    }
    return sb::build_section(long_header(0x00, transport_stream_id), body);
}

// The PAT of the recorded BS stream.
sb::bytes program_association_section() {
    return association_section(recorded_transport_stream_id, recorded_programs());
}

// The PMT of one program, each stream with a stream identifier descriptor (ARIB STD-B10).
sb::bytes program_map_section(const program_plan& p) {
    sb::bytes body;
    put16(body, 0xE000 | p.pcr_pid);
    put16(body, 0xF000);
    for (const elementary_stream& es : p.streams) {
        body.push_back(static_cast<uint8_t>(es.stream_type));
        put16(body, 0xE000 | es.pid);
        put16(body, 0xF003);
        const sb::bytes tag =
            sb::descriptor(0x52, std::array{static_cast<uint8_t>(es.component_tag)});
        body.insert(body.end(), tag.begin(), tag.end());
    }
    return sb::build_section(long_header(0x02, p.service_id), body);
}

// Time in the form of ARIB STD-B10: 16-bit Modified Julian Date, then hours, minutes and
// seconds in BCD.
void put_time(sb::bytes& out, int mjd, int seconds_of_day) {
    put16(out, mjd);
    out.push_back(
        static_cast<uint8_t>(sb::to_bcd(static_cast<uint32_t>(seconds_of_day / 3600), 2)));
    out.push_back(
        static_cast<uint8_t>(sb::to_bcd(static_cast<uint32_t>(seconds_of_day / 60 % 60), 2)));
    out.push_back(static_cast<uint8_t>(sb::to_bcd(static_cast<uint32_t>(seconds_of_day % 60), 2)));
}

constexpr int recording_mjd = 60401;                      // 2024-04-01
constexpr int recording_start = 20 * 3600 + 58 * 60 + 30; // 20:58:30 JST

// The EIT present (section 0) or following (section 1) of a recorded service, one event with
// a short event descriptor.
sb::bytes event_section(int service_id, int section_number, std::u32string_view title) {
    sb::bytes body;
    put16(body, recorded_transport_stream_id);
    put16(body, network_id);
    body.push_back(1); // segment_last_section_number
    body.push_back(0x4E);
    put16(body, service_id * 16 + section_number); // event_id
    put_time(body, recording_mjd, section_number == 0 ? 20 * 3600 : 21 * 3600);
    body.insert(body.end(), {0x01, 0x00, 0x00}); // one hour
    sb::bytes text{'j', 'p', 'n'};
    const sb::bytes name = arib_encode(title, shift_style::right_half);
    text.push_back(static_cast<uint8_t>(name.size()));
    text.insert(text.end(), name.begin(), name.end());
    text.push_back(0); // text_length
    const sb::bytes short_event = sb::descriptor(0x4D, text);
    const int running_status = section_number == 0 ? 4 : 1;
    put16(body, running_status << 13 | static_cast<int>(short_event.size()));
    body.insert(body.end(), short_event.begin(), short_event.end());
    sb::section_fields fields = long_header(0x4E, service_id);
    fields.section_number = section_number;
    fields.last_section_number = 1;
    return sb::build_section(fields, body);
}

// The TDT: JST time in a short section without CRC.
sb::bytes time_date_section(int seconds_of_day) {
    sb::bytes body;
    put_time(body, recording_mjd, seconds_of_day);
    sb::section_fields fields;
    fields.table_id = 0x70;
    fields.section_syntax_indicator = false;
    fields.with_crc = false;
    return sb::build_section(fields, body);
}

// ---- the multiplex ----

constexpr int total_packets = 24000;
constexpr double packets_per_second = 16000; // about 24 Mbit/s

// Deterministic pseudo-random bytes for the elementary streams (xorshift32).
struct noise {
    uint32_t state = 0x2545F491;
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

// A PSI table repeated on its PID: first at packet first, then every period packets.
struct carousel {
    int pid;
    std::vector<sb::bytes> sections;
    sb::section_packing packing;
    int first;
    int period;
    bool opens_recording = false;    // its tail, without its first packet, opens the recording
    bool loses_a_packet = false;     // its first turn loses its second packet in reception
    bool damaged_first_turn = false; // its first turn carries a bad CRC_32
};

// An elementary stream's share of the multiplex and the PES packet length in TS packets.
struct es_share {
    int pid;
    int stream_id;
    int weight;
    int packets_per_pes;
    bool carries_pcr;
};

struct multiplexer {
    sb::stream out;
    noise random;
    std::deque<sb::packet> psi_queue;
    std::array<int, 8192> pes_position{}; // packets of the current PES packet written so far
};

// A PTS in the five bytes of a PES header, marker bits set.
void put_pts(sb::bytes& out, uint64_t pts) {
    out.push_back(static_cast<uint8_t>(0x21 | (pts >> 29 & 0x0E)));
    out.push_back(static_cast<uint8_t>(pts >> 22));
    out.push_back(static_cast<uint8_t>((pts >> 14 & 0xFE) | 1));
    out.push_back(static_cast<uint8_t>(pts >> 7));
    out.push_back(static_cast<uint8_t>((pts << 1 & 0xFE) | 1));
}

// The next packet of an elementary stream: a PES header where a PES packet begins (with a PTS,
// and the start code of a picture or an audio frame), noise after it.
sb::packet es_packet(multiplexer& mux, const es_share& es, int slot) {
    int& position = mux.pes_position[static_cast<size_t>(es.pid)];
    sb::packet_fields f;
    f.pid = es.pid;
    f.continuity_counter = mux.out.continuity[static_cast<size_t>(es.pid)];
    mux.out.continuity[static_cast<size_t>(es.pid)] = (f.continuity_counter + 1) & 0x0F;
    const uint64_t clock = static_cast<uint64_t>(slot * (90000.0 / packets_per_second));
    if (position == 0) {
        f.payload_unit_start_indicator = true;
        // packet_start_code_prefix, stream_id, an open PES_packet_length, PTS only
        // (ISO/IEC 13818-1, 2.4.3.6)
        f.payload = {0x00, 0x00, 0x01, static_cast<uint8_t>(es.stream_id), 0x00, 0x00,
                     0x80, 0x80, 0x05};
        put_pts(f.payload, clock + 27000);
        if (es.stream_id == 0xE0) {
            f.payload.insert(f.payload.end(), {0x00, 0x00, 0x01, 0x00}); // picture_start_code
        } else if (es.stream_id == 0xC0) {
            f.payload.insert(f.payload.end(), {0xFF, 0xF1, 0x4C, 0x80}); // ADTS sync
        }
    }
    if (es.carries_pcr && position % 8 == 0) {
        f.adaptation_field_control = 3;
        f.pcr = clock;
    }
    while (f.payload.size() < 184) {
        f.payload.push_back(static_cast<uint8_t>(mux.random.next() >> 24));
    }
    position = (position + 1) % es.packets_per_pes;
    return sb::build_packet(f);
}

// The elementary stream of shares that the next packet slot goes to, drawn by weight; none, for
// a null packet, with the share null_weight.
const es_share* pick_share(noise& random, std::span<const es_share> shares, int null_weight) {
    int total_weight = null_weight;
    for (const es_share& es : shares) {
        total_weight += es.weight;
    }
    int pick = static_cast<int>(random.next() % static_cast<uint32_t>(total_weight));
    for (const es_share& es : shares) {
        if (pick < es.weight) {
            return &es;
        }
        pick -= es.weight;
    }
    return nullptr;
}

// The PSI of the recording and how often each table comes.
std::vector<carousel> psi_carousels() {
    using enum sb::section_packing;
    std::vector<carousel> carousels;
    carousels.push_back({0x0000, {program_association_section()}, one_per_packet, 40, 1600});
    int pmt_first = 60;
    for (const program_plan& p : recorded_programs()) {
        carousels.push_back({p.pmt_pid, {program_map_section(p)}, one_per_packet, pmt_first, 1600});
        pmt_first += 12;
    }
    // The NIT comes often; the scan meets it after the recording has already passed an SDT
    // actual and a group of SDT other sections, which it cannot use yet.
    carousels.push_back({0x0010, {network_information_section()}, one_per_packet, 700, 3000});
    carousels.push_back({0x0011, {service_description_section(0)}, one_per_packet, 300, 2000});
    // SDT other: the other transport streams in groups of three, packed into common packets,
    // each group far less often than the SDT actual.
    constexpr int groups = 6;
    for (int group = 0; group < groups; ++group) {
        std::vector<sb::bytes> sections;
        for (size_t i = 1 + static_cast<size_t>(group) * 3;
             i < transport_streams.size() && sections.size() < 3; ++i) {
            sections.push_back(service_description_section(i));
        }
        carousels.push_back(
            {0x0011, sections, packed, 150 + 1450 * group, 9000, group == groups - 1, group == 3});
    }
    for (const program_plan& p : recorded_programs()) {
        const std::u32string_view present = p.service_id == 101 ? U"今日のニュース" : U"音楽特集";
        carousels.push_back(
            {0x0012,
             {event_section(p.service_id, 0, present), event_section(p.service_id, 1, U"天気予報")},
             packed,
             500 + p.service_id,
             1000});
    }
    return carousels;
}

// The whole recording.
sb::bytes make_recording() {
    const std::vector<carousel> carousels = psi_carousels();
    const std::array<es_share, 6> shares{{
        {0x0100, 0xE0, 52, 64, true},
        {0x0110, 0xC0, 6, 4, false},
        {0x0200, 0xE0, 24, 48, true},
        {0x0210, 0xC0, 5, 4, false},
        {0x0310, 0xC0, 3, 4, true},
        {0x0400, 0xBD, 2, 16, false},
    }};
    constexpr int null_weight = 8;

    // The recording begins in the middle of a PES packet of the main video stream and of an
    // SDT other group, as a recording started at any moment does.
    multiplexer mux;
    mux.pes_position[0x0100] = 37;
    for (const carousel& c : carousels) {
        if (c.opens_recording) {
            const std::vector<sb::packet> packets = sb::packetise(
                c.pid, mux.out.continuity[static_cast<size_t>(c.pid)], c.sections, c.packing);
            mux.psi_queue.insert(mux.psi_queue.end(), packets.begin() + 1, packets.end());
        }
    }

    // Packets sent twice (ISO/IEC 13818-1 allows a packet to be repeated once), and one packet
    // lost in reception in an SDT other group, whose transport streams then wait for the
    // group's next turn.
    constexpr std::array<int, 3> repeated_es_from{5001, 12002, 17003};
    size_t next_repeat = 0;
    constexpr int repeated_sdt_actual_from = 8300; // the SDT actual sent then is repeated
    bool sdt_actual_repeated = false;

    for (int slot = 0; slot < total_packets; ++slot) {
        for (const carousel& c : carousels) {
            if (slot >= c.first && (slot - c.first) % c.period == 0) {
                std::vector<sb::packet> packets = sb::packetise(
                    c.pid, mux.out.continuity[static_cast<size_t>(c.pid)], c.sections, c.packing);
                if (c.loses_a_packet && slot == c.first && packets.size() > 1) {
                    packets.erase(packets.begin() + 1);
                }
                mux.psi_queue.insert(mux.psi_queue.end(), packets.begin(), packets.end());
            }
        }
        if (slot % 4000 == 3999) {
            mux.out.add_section(
                0x0014,
                time_date_section(recording_start + static_cast<int>(slot / packets_per_second)));
            continue;
        }
        if (!mux.psi_queue.empty() && slot % 3 == 0) {
            const sb::packet p = mux.psi_queue.front();
            mux.psi_queue.pop_front();
            mux.out.add(p);
            const bool sdt = ((p[1] & 0x1F) << 8 | p[2]) == 0x0011;
            if (sdt && slot >= repeated_sdt_actual_from && !sdt_actual_repeated) {
                mux.out.add(p);
                sdt_actual_repeated = true;
            }
            continue;
        }
        const es_share* chosen = pick_share(mux.random, shares, null_weight);
        if (chosen == nullptr) {
            mux.out.add_null();
            continue;
        }
        const sb::packet p = es_packet(mux, *chosen, slot);
        mux.out.add(p);
        if (next_repeat < repeated_es_from.size() && slot >= repeated_es_from[next_repeat]) {
            mux.out.add(p);
            ++next_repeat;
        }
    }
    return mux.out.data;
}

// ---- the invented 110° CS networks ----
//
// Two networks share the twelve even transponders ND2 to ND24: network 6 carries ND2 to ND14,
// network 7 ND16 to ND24, one transport stream each. The recording is of ND2 (network 6): its
// NIT actual comes in two sections, network 7 in a NIT other, and its SDT actual holds more
// services than one section can, in two sections.

constexpr int cs_network_id = 6;
constexpr int cs_other_network_id = 7;

struct cs_stream_plan {
    int network_id;
    int transponder; // even, ND2 to ND24
    int relative;
    std::u32string_view provider;
    shift_style style;
    int nit_section; // the section of its network's NIT that lists it
};

constexpr std::array<cs_stream_plan, 12> cs_streams{{
    {6, 2, 0, U"翠星ＣＳプラス", right_half, 0}, // the recorded one
    {6, 4, 0, U"ひかり映画ネット", left_half, 0},
    {6, 6, 0, U"青葉スポーツ", single_shift, 0},
    {6, 8, 0, U"かもめアニメ", right_half, 0},
    {6, 10, 0, U"流星音楽館", left_half, 1},
    {6, 12, 0, U"風鈴ドラマ", single_shift, 1},
    {6, 14, 0, U"翠星ＣＳ通販", right_half, 1},
    {7, 16, 0, U"白鷺ニュース", left_half, 0},
    {7, 18, 0, U"すばる囲碁将棋", single_shift, 0},
    {7, 20, 0, U"海原釣りチャンネル", right_half, 0},
    {7, 22, 0, U"虹色キッズ", left_half, 0},
    {7, 24, 0, U"月影シネマ", single_shift, 0},
}};

constexpr std::array<service_plan, 50> cs_services{{
    {0, 201, tv, U"翠星ニュース🈑", false},     {0, 202, tv, U"翠星シネマ１", true},
    {0, 203, tv, U"翠星シネマ２", true},       {0, 204, tv, U"翠星ドラマ🈑", false},
    {0, 205, tv, U"翠星スポーツ🅊", true},      {0, 206, tv, U"翠星ゴルフ", true},
    {0, 207, tv, U"翠星サッカー🅊", true},      {0, 208, tv, U"翠星アニメ🈖", false},
    {0, 209, tv, U"翠星キッズ", false},        {0, 210, tv, U"翠星音楽🅍", false},
    {0, 211, tv, U"翠星ライブ🅍", true},        {0, 212, tv, U"翠星紀行", false},
    {0, 213, tv, U"翠星料理", false},          {0, 214, tv, U"翠星将棋", true},
    {0, 215, tv, U"翠星競馬", true},           {0, 216, tv, U"翠星ゲーム", false},
    {0, 217, tv, U"翠星歴史館", false},        {0, 218, tv, U"翠星科学", false},
    {0, 219, tv, U"翠星ショップ", false},      {0, 220, tv, U"翠星天気🈓", false},
    {0, 221, radio, U"翠星ラジオ１", false},   {0, 222, radio, U"翠星ラジオ２", false},
    {0, 223, data, U"翠星ガイド", false},      {0, 224, data, U"翠星データ🈓", false},
    {0, 225, tv, U"翠星映画館🈑", true},        {0, 226, tv, U"翠星時代劇", true},
    {0, 227, tv, U"翠星ドキュメント", false},  {0, 228, tv, U"翠星ニュース２🈑", false},
    {0, 229, tv, U"翠星旅チャンネル", false},  {0, 230, tv, U"翠星ワールド🅊", true},
    {0, 231, tv, U"翠星囲碁🈖", true},          {0, 232, radio, U"翠星ラジオ３", false},
    {1, 331, tv, U"ひかり映画🈑", true},        {1, 332, tv, U"ひかり名作劇場", true},
    {2, 341, tv, U"青葉スポーツ１🅊", true},    {2, 342, tv, U"青葉スポーツ２", true},
    {3, 351, tv, U"かもめアニメ🈖", true},      {4, 361, tv, U"流星ライブ🅍", true},
    {4, 362, radio, U"流星クラシック", false}, {5, 371, tv, U"風鈴時代劇", true},
    {5, 372, tv, U"風鈴ドラマ🈑", true},        {6, 381, tv, U"ショップ翠星", false},
    {7, 401, tv, U"白鷺ニュース２４", false},  {8, 411, tv, U"すばる囲碁・将棋", true},
    {9, 421, tv, U"海原フィッシング", true},   {10, 431, tv, U"虹色キッズ🅊", true},
    {10, 432, data, U"虹色キッズ🈓", false},    {11, 441, tv, U"月影シネマ１", true},
    {11, 442, tv, U"月影シネマ２", true},      {11, 443, tv, U"月影シネマ🈖", true},
}};

// transport_stream_id of a 110° CS stream: the network in the high bits, the transponder in
// bits 8 to 4, the relative number in bits 2 to 0.
int cs_transport_stream_id(const cs_stream_plan& ts) {
    return ts.network_id << 12 | ts.transponder << 4 | ts.relative;
}

// The 110° CS frequency plan: ND2 at 12.291 GHz, 40 MHz to the next even transponder; in units
// of 10 kHz.
uint32_t cs_transponder_frequency(int transponder) {
    return 1229100 + 4000 * static_cast<uint32_t>(transponder - 2) / 2;
}

// A section longer than a PSI section may be (1024 bytes for the NIT and SDT) is a fault of
// this writer's plan.
void require_section_size(const sb::bytes& section) {
    if (section.size() > 1024) {
        std::fprintf(stderr, "satsi_sample_recording: a section of %zu bytes\n", section.size());
        std::exit(1);
    }
}

// Section section_number of the NIT of network (actual or other), and the last section's number.
sb::bytes cs_network_section(int network, int table_id, int section_number,
                             int last_section_number) {
    std::vector<sb::nit_entry> entries;
    for (size_t i = 0; i < cs_streams.size(); ++i) {
        const cs_stream_plan& ts = cs_streams[i];
        if (ts.network_id != network || ts.nit_section != section_number) {
            continue;
        }
        entries.push_back(satellite_entry(cs_transport_stream_id(ts), ts.network_id,
                                          services_of(cs_services, i),
                                          cs_transponder_frequency(ts.transponder)));
    }
    const std::u32string_view name =
        network == cs_network_id ? U"翠星ＣＳデジタル" : U"翠星ＣＳ第２ネット";
    const sb::bytes network_name =
        sb::network_name_descriptor(arib_encode(name, shift_style::right_half));
    sb::section_fields fields = long_header(table_id, network);
    fields.version_number = network == cs_network_id ? 5 : 2;
    fields.section_number = section_number;
    fields.last_section_number = last_section_number;
    sb::bytes section = sb::nit_section(network, entries, fields, network_name);
    require_section_size(section);
    return section;
}

constexpr size_t cs_first_section_services = 17; // of the recorded stream's SDT actual

// The SDT sections of one CS transport stream: the recorded one's actual in two sections (the
// generator checks that one section could not hold them all), the others' one section each.
std::vector<sb::bytes> cs_service_sections(size_t index) {
    const cs_stream_plan& ts = cs_streams[index];
    const std::vector<service_plan> plans = services_of(cs_services, index);
    const std::vector<sb::sdt_service> loop = sdt_loop(plans, ts.provider, ts.style, false, 0x0A);
    const int id = cs_transport_stream_id(ts);
    sb::section_fields fields = long_header(index == 0 ? 0x42 : 0x46, id);
    fields.version_number = 4;
    if (index != 0) {
        sb::bytes section = sb::sdt_section(fields, ts.network_id, loop);
        require_section_size(section);
        return {section};
    }
    if (sb::sdt_section(fields, ts.network_id, loop).size() <= 1024) {
        std::fprintf(stderr,
                     "satsi_sample_recording: the SDT actual fits one section (%zu bytes)\n",
                     sb::sdt_section(fields, ts.network_id, loop).size());
        std::exit(1);
    }
    const std::span<const sb::sdt_service> all(loop);
    fields.last_section_number = 1;
    std::vector<sb::bytes> sections;
    sections.push_back(
        sb::sdt_section(fields, ts.network_id, all.first(cs_first_section_services)));
    fields.section_number = 1;
    sections.push_back(
        sb::sdt_section(fields, ts.network_id, all.subspan(cs_first_section_services)));
    for (const sb::bytes& s : sections) {
        require_section_size(s);
    }
    return sections;
}

// ---- the multiplex of the other recordings ----

// The programs of a recorded stream's services: PMT PIDs from 0x01F0, elementary streams from
// 0x0100 in steps of 0x20, the first stream of each program its PCR PID.
std::vector<program_plan> programs_of(std::span<const service_plan> plans) {
    std::vector<program_plan> programs;
    for (size_t i = 0; i < plans.size(); ++i) {
        const int base = 0x0100 + 0x20 * static_cast<int>(i);
        program_plan p{plans[i].service_id, 0x01F0 + static_cast<int>(i), base, {}};
        const int type = plans[i].service_type;
        if (type == radio) {
            p.streams.push_back({base, 0x0F, 0x10, 0xC0});
        } else if (type == data) {
            p.streams.push_back({base, 0x0D, 0x40, 0xBD});
            p.pcr_pid = 0x1FFF;
        } else {
            p.streams.push_back({base, 0x1B, 0x00, 0xE0});
            p.streams.push_back({base + 1, 0x0F, 0x10, 0xC0});
        }
        programs.push_back(p);
    }
    return programs;
}

// A recording of one transport stream: its tables, how often they come, and its length.
struct recording_plan {
    int transport_stream_id;
    std::vector<program_plan> programs;
    std::vector<carousel> carousels; // besides the PAT and the PMTs
    int total_packets;
    int start; // seconds of the day at the first packet, JST
};

// Breaks the CRC_32 of every section of sections, as a transmission error inside them would.
void damage_crc(std::vector<sb::bytes>& sections) {
    for (sb::bytes& s : sections) {
        s.back() ^= 0x5A;
    }
}

// Multiplexes the plan's tables with the first program's elementary streams and null packets,
// a PSI packet in every third slot while any is waiting, a TDT every 4000 packets.
sb::bytes multiplex(recording_plan plan) {
    using enum sb::section_packing;
    plan.carousels.push_back({0x0000,
                              {association_section(plan.transport_stream_id, plan.programs)},
                              one_per_packet,
                              40,
                              1600});
    int pmt_first = 60;
    for (const program_plan& p : plan.programs) {
        plan.carousels.push_back(
            {p.pmt_pid, {program_map_section(p)}, one_per_packet, pmt_first, 3200});
        pmt_first += 9;
    }
    std::vector<es_share> shares;
    for (const elementary_stream& es : plan.programs.front().streams) {
        const bool video = es.stream_id == 0xE0;
        shares.push_back({es.pid, es.stream_id, video ? 60 : 6, video ? 48 : 4,
                          es.pid == plan.programs.front().pcr_pid});
    }
    constexpr int null_weight = 10;
    multiplexer mux;
    for (int slot = 0; slot < plan.total_packets; ++slot) {
        for (const carousel& c : plan.carousels) {
            if (slot < c.first || (slot - c.first) % c.period != 0) {
                continue;
            }
            std::vector<sb::bytes> sections = c.sections;
            if (c.damaged_first_turn && slot == c.first) {
                damage_crc(sections);
            }
            const std::vector<sb::packet> packets = sb::packetise(
                c.pid, mux.out.continuity[static_cast<size_t>(c.pid)], sections, c.packing);
            mux.psi_queue.insert(mux.psi_queue.end(), packets.begin(), packets.end());
        }
        if (slot % 4000 == 3999) {
            mux.out.add_section(0x0014, time_date_section(plan.start + slot / 16000));
            continue;
        }
        if (!mux.psi_queue.empty() && slot % 3 == 0) {
            mux.out.add(mux.psi_queue.front());
            mux.psi_queue.pop_front();
            continue;
        }
        const es_share* chosen = pick_share(mux.random, shares, null_weight);
        if (chosen == nullptr) {
            mux.out.add_null();
        } else {
            mux.out.add(es_packet(mux, *chosen, slot));
        }
    }
    if (!mux.psi_queue.empty()) {
        std::fprintf(stderr, "satsi_sample_recording: tables left over at the end\n");
        std::exit(1);
    }
    return mux.out.data;
}

// The CS recording: the NIT (actual in two sections, other for network 7) often, the SDT actual
// (two sections) often, the SDT other sections in groups, two streams' only after a long gap,
// and one stream's with a bad CRC_32 the first time it comes.
sb::bytes make_cs_recording() {
    using enum sb::section_packing;
    recording_plan plan{cs_transport_stream_id(cs_streams[0]),
                        programs_of(services_of(cs_services, 0)),
                        {},
                        12000,
                        21 * 3600 + 4 * 60};
    plan.carousels.push_back({0x0010,
                              {cs_network_section(cs_network_id, 0x40, 0, 1),
                               cs_network_section(cs_network_id, 0x40, 1, 1)},
                              one_per_packet,
                              700,
                              3000});
    plan.carousels.push_back({0x0010,
                              {cs_network_section(cs_other_network_id, 0x41, 0, 0)},
                              one_per_packet,
                              1300,
                              3000});
    plan.carousels.push_back({0x0011, cs_service_sections(0), one_per_packet, 300, 2000});
    // SDT other: streams 1 to 9 in groups, packed; stream 2 on a turn of its own, with a bad
    // CRC_32 the first time; streams 10 and 11 first come near the end.
    const auto other = [](size_t i) { return cs_service_sections(i).front(); };
    plan.carousels.push_back({0x0011, {other(1), other(3)}, packed, 150, 4500});
    plan.carousels.push_back({0x0011, {other(2)}, one_per_packet, 180, 4500, false, false, true});
    plan.carousels.push_back({0x0011, {other(4), other(5), other(6)}, packed, 1800, 4500});
    plan.carousels.push_back({0x0011, {other(7), other(8), other(9)}, packed, 3600, 4500});
    plan.carousels.push_back({0x0011, cs_service_sections(10), one_per_packet, 9000, 6000});
    plan.carousels.push_back({0x0011, cs_service_sections(11), one_per_packet, 10500, 6000});
    return multiplex(plan);
}

// ---- the invented terrestrial area ----
//
// Three broadcasters of an invented area on UHF 27, 26 and 25, a recording of each; terrestrial
// networks carry one transport stream each, so transport_stream_id is the network_id, and each
// NIT lists only its own stream.

struct terrestrial_plan {
    int channel; // UHF channel
    int network_id;
    int remote_control_key_id;
    std::u32string_view name; // broadcaster, network and transport stream
    shift_style style;
    std::array<service_plan, 4> services; // two television, a temporary, a one-segment service
};

constexpr int temporary = 0xA1; // temporary video service
constexpr int terrestrial_area_code = 0x72A;

constexpr std::array<terrestrial_plan, 3> terrestrial_stations{{
    {27,
     0x7E51,
     4,
     U"みどり野テレビ",
     right_half,
     {{{0, 0x5400, tv, U"みどり野テレビ🅊", false},
       {0, 0x5401, tv, U"みどり野テレビ２🈑", false},
       {0, 0x5402, temporary, U"みどり野臨時", false},
       {0, 0x5598, data, U"みどり野ワンセグ", false}}}},
    {26,
     0x7E52,
     6,
     U"星見野放送",
     left_half,
     {{{0, 0x5440, tv, U"星見野放送🈑", false},
       {0, 0x5441, tv, U"星見野ニュース🅍", false},
       {0, 0x5442, temporary, U"星見野放送臨時", false},
       {0, 0x55D8, data, U"星見野ワンセグ", false}}}},
    {25,
     0x7E53,
     8,
     U"浜風テレビ",
     single_shift,
     {{{0, 0x5480, tv, U"浜風テレビ🈖", false},
       {0, 0x5481, tv, U"浜風シネマ🈓", false},
       {0, 0x5482, temporary, U"浜風テレビ臨時", false},
       {0, 0x5618, data, U"浜風ワンセグ", false}}}},
}};

// The NIT actual of a station: its name, then its own stream's terrestrial delivery system, TS
// information, service list and partial reception descriptors.
sb::bytes terrestrial_network_section(const terrestrial_plan& station) {
    const sb::bytes name = arib_encode(station.name, station.style);
    sb::terrestrial_delivery delivery;
    delivery.area_code = terrestrial_area_code;
    delivery.guard_interval = 2;    // 1/8
    delivery.transmission_mode = 2; // mode 3
    delivery.frequency = {sb::uhf_channel_frequency(station.channel)};
    std::vector<sb::service_list_entry> list;
    std::vector<sb::transmission_type> types{{0xAF, {}}, {0x0F, {}}}; // layer B, layer A
    std::vector<int> one_segment;
    for (const service_plan& s : station.services) {
        list.push_back({s.service_id, s.service_type});
        const bool partial = s.service_type == data;
        types[partial ? 1 : 0].service_id.push_back(s.service_id);
        if (partial) {
            one_segment.push_back(s.service_id);
        }
    }
    sb::bytes descriptors = sb::terrestrial_delivery_system_descriptor(delivery);
    for (const sb::bytes& d :
         {sb::ts_information_descriptor(station.remote_control_key_id, name, types),
          sb::service_list_descriptor(list), sb::partial_reception_descriptor(one_segment)}) {
        descriptors.insert(descriptors.end(), d.begin(), d.end());
    }
    const std::array<sb::nit_entry, 1> entries{
        {{station.network_id, station.network_id, descriptors}}};
    sb::section_fields fields = long_header(0x40, station.network_id);
    fields.version_number = 1;
    return sb::nit_section(station.network_id, entries, fields, sb::network_name_descriptor(name));
}

// The recording of the station on UHF channel: NIT and SDT actual, small enough to try at once.
sb::bytes make_terrestrial_recording(int channel) {
    using enum sb::section_packing;
    const terrestrial_plan* station = nullptr;
    for (const terrestrial_plan& t : terrestrial_stations) {
        if (t.channel == channel) {
            station = &t;
        }
    }
    if (station == nullptr) {
        std::fprintf(stderr, "satsi_sample_recording: no station on UHF %d\n", channel);
        std::exit(2);
    }
    sb::section_fields sdt = long_header(0x42, station->network_id);
    sdt.version_number = 3;
    const std::vector<sb::sdt_service> loop =
        sdt_loop(station->services, station->name, station->style, false, 0x0A);
    recording_plan plan{station->network_id,
                        programs_of(station->services),
                        {},
                        3000,
                        7 * 3600 + (27 - channel) * 60};
    plan.carousels.push_back(
        {0x0010, {terrestrial_network_section(*station)}, one_per_packet, 200, 1000});
    plan.carousels.push_back(
        {0x0011, {sb::sdt_section(sdt, station->network_id, loop)}, one_per_packet, 120, 1000});
    return multiplex(plan);
}

// ---- copies of the BS recording in other packet sizes ----

// The recording in longer packets: with a 4-byte header before every packet, as Blu-ray (BDAV)
// M2TS files store them (copy_permission_indicator 0 and a 30-bit arrival_time_stamp of the
// 27 MHz clock at the recording's 16000 packets per second), or with 16 bytes behind every
// packet where a receiver keeps the Reed-Solomon parity of the transmission (zeros here, since
// no reader of recordings checks them).
sb::bytes longer_packets_copy(std::span<const uint8_t> recording, bool m2ts) {
    sb::bytes out;
    for (size_t i = 0; i * 188 < recording.size(); ++i) {
        if (m2ts) {
            const uint32_t arrival = static_cast<uint32_t>(i * 27'000'000 / 16'000) & 0x3FFFFFFF;
            put16(out, static_cast<int>(arrival >> 16));
            put16(out, static_cast<int>(arrival & 0xFFFF));
        }
        const auto packet = recording.subspan(i * 188, 188);
        out.insert(out.end(), packet.begin(), packet.end());
        if (!m2ts) {
            out.insert(out.end(), 16, 0x00);
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    const std::string_view kind = argc == 3 ? argv[2] : "bs";
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr,
                     "usage: %s OUTPUT [bs|cs|terrestrial-27|terrestrial-26|"
                     "terrestrial-25|m2ts|204]\n",
                     argc > 0 ? argv[0] : "satsi_sample_recording");
        return 2;
    }
    sb::bytes recording;
    if (kind == "bs") {
        recording = make_recording();
    } else if (kind == "cs") {
        recording = make_cs_recording();
    } else if (kind.starts_with("terrestrial-")) {
        recording = make_terrestrial_recording(std::atoi(argv[2] + 12));
    } else if (kind == "m2ts") {
        recording = longer_packets_copy(make_recording(), true);
    } else if (kind == "204") {
        recording = longer_packets_copy(make_recording(), false);
    } else {
        std::fprintf(stderr, "satsi_sample_recording: unknown kind %s\n", argv[2]);
        return 2;
    }
    if (!sb::write_file(argv[1], recording)) {
        std::fprintf(stderr, "satsi_sample_recording: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
