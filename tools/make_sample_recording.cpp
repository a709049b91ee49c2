// Writes sample.ts, a few megabytes that look like a recording of one BS transport stream of an
// invented network: the stream's own PAT, PMTs, EIT, TDT and elementary-stream packets, the
// NIT of the whole network and the SDTs of all its transport streams, repeated as a
// multiplexer repeats them, with a few repeated packets and one lost packet. The same bytes
// come out on every run.
//
// usage: satsi_sample_recording OUTPUT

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

constexpr std::array<kanji_code, 46> kanji_codes{{
    {U'星', 0x4031}, {U'見', 0x382B}, {U'衛', 0x3152}, {U'放', 0x4A7C}, {U'送', 0x4177},
    {U'七', 0x3C37}, {U'天', 0x4537}, {U'気', 0x3524}, {U'交', 0x3872}, {U'通', 0x444C},
    {U'雪', 0x4063}, {U'割', 0x3364}, {U'草', 0x4170}, {U'音', 0x323B}, {U'楽', 0x335A},
    {U'銀', 0x3664}, {U'砂', 0x3A3D}, {U'映', 0x3147}, {U'画', 0x3268}, {U'館', 0x345B},
    {U'名', 0x4C3E}, {U'作', 0x3A6E}, {U'座', 0x3A42}, {U'野', 0x4C6E}, {U'北', 0x4B4C},
    {U'風', 0x4977}, {U'学', 0x3358}, {U'園', 0x3160}, {U'第', 0x4268}, {U'販', 0x484E},
    {U'川', 0x406E}, {U'火', 0x3250}, {U'朝', 0x442B}, {U'霧', 0x4C38}, {U'釣', 0x4460},
    {U'紀', 0x352A}, {U'行', 0x3954}, {U'予', 0x4D3D}, {U'報', 0x4A73}, {U'特', 0x4643},
    {U'集', 0x3D38}, {U'今', 0x3A23}, {U'日', 0x467C}, {U'夜', 0x4C6B}, {U'旅', 0x4E39},
    {U'浜', 0x494D},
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

// The services of one transport stream, in the order of the table.
std::vector<service_plan> services_of(size_t transport_stream) {
    std::vector<service_plan> out;
    for (const service_plan& s : services) {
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

// The NIT actual of the network: a network name, then per transport stream its service list
// descriptor and its satellite delivery system descriptor.
sb::bytes network_information_section() {
    std::vector<sb::nit_entry> entries;
    for (size_t i = 0; i < transport_streams.size(); ++i) {
        const transport_stream_plan& ts = transport_streams[i];
        sb::bytes list;
        for (const service_plan& s : services_of(i)) {
            put16(list, s.service_id);
            list.push_back(static_cast<uint8_t>(s.service_type));
        }
        sb::bytes descriptors = sb::descriptor(0x41, list);
        sb::satellite_delivery d;
        d.frequency = transponder_frequency(ts.transponder);
        d.orbital_position = 1100; // 110.0 degrees
        d.west_east_flag = 1;      // east
        d.polarisation = 3;        // right-hand circular
        d.modulation = 8;          // ISDB-S: the TMCC signal tells the modulation
        d.symbol_rate = 288600;    // 28.86 Msymbol/s
        d.fec_inner = 8;           // ISDB-S: the TMCC signal tells the inner code
        const sb::bytes delivery = sb::satellite_delivery_descriptor(d);
        descriptors.insert(descriptors.end(), delivery.begin(), delivery.end());
        entries.push_back({transport_stream_id(ts), network_id, descriptors});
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
    std::vector<sb::sdt_service> loop;
    for (const service_plan& s : services_of(index)) {
        sb::sdt_service service;
        service.service_id = s.service_id;
        service.EIT_schedule_flag = s.service_type == data ? 0 : 1;
        service.EIT_present_following_flag = 1;
        service.free_CA_mode = s.pay ? 1 : 0;
        if (s.pay) {
            service.descriptors = sb::descriptor(0x53, std::array<uint8_t, 2>{0x00, 0x05});
        }
        const sb::bytes name = sb::service_descriptor(
            s.service_type, arib_encode(ts.provider, ts.style, ts.middle_size),
            arib_encode(s.name, ts.style, ts.middle_size));
        service.descriptors.insert(service.descriptors.end(), name.begin(), name.end());
        loop.push_back(service);
    }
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

// The PAT of the recorded stream, with program 0 pointing at the NIT.
sb::bytes program_association_section() {
    sb::bytes body;
    put16(body, 0);
    put16(body, 0xE000 | 0x0010);
    for (const program_plan& p : recorded_programs()) {
        put16(body, p.service_id);
        put16(body, 0xE000 | p.pmt_pid);
    }
    return sb::build_section(long_header(0x00, recorded_transport_stream_id), body);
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
    bool opens_recording = false; // its tail, without its first packet, opens the recording
    bool loses_a_packet = false;  // its first turn loses its second packet in reception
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
    int total_weight = 8; // the rest: null packets
    for (const es_share& es : shares) {
        total_weight += es.weight;
    }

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
        int pick = static_cast<int>(mux.random.next() % static_cast<uint32_t>(total_weight));
        const es_share* chosen = nullptr;
        for (const es_share& es : shares) {
            if (pick < es.weight) {
                chosen = &es;
                break;
            }
            pick -= es.weight;
        }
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

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argc > 0 ? argv[0] : "satsi_sample_recording");
        return 2;
    }
    if (!sb::write_file(argv[1], make_recording())) {
        std::fprintf(stderr, "satsi_sample_recording: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
