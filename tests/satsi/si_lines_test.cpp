/*
 * Runs the NIT and SDT line printers against a memory sink and compares each whole line, padding
 * and newline included, with the expected text. The first two tests give every case to both the
 * text and the numeric printer, so one set of values shows both layouts. The last test calls those
 * printers directly for reference lines, then checks that the printer chosen for a run mode writes
 * the same line or nothing.
 */
#include "satsi/si_lines.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "satsi_fixture.h"
#include "text/arib_shift_jis.h"

namespace {

// What print writes to a memory sink.
std::string printed(const std::function<void(FILE*)>& print) {
    satsi_fixture::output_sink sink;
    print(sink.file());
    return sink.text();
}

// The Shift_JIS form of an ARIB name, as the text converter writes it.
std::string converted(std::span<const uint8_t> name) {
    // The buffer starts at the converter's upper limit and is cut to the size the converter
    // returns; without the cut, trailing zero bytes would stay in the expected name.
    std::string out(arib_shift_jis_size_limit(name.size()), '\0');
    out.resize(arib_shift_jis_convert(name, out));
    return out;
}

// Names of 255 spaces, the longest a service descriptor holds, each written as the ideographic
// space, two bytes of Shift_JIS: the most a name can take.
const std::vector<uint8_t> longest_arib(255, 0x20);

nit_transport_stream stream_of(int32_t original_network_id, int32_t transport_stream_id) {
    return {.original_network_id = original_network_id,
            .transport_stream_id = transport_stream_id,
            .descriptors = {}};
}

// flags packs the fields from the lowest bit up: three bits of EIT_user_defined_flags, one for
// each EIT flag, three of running_status, one of free_CA_mode. 0x98 is binary 0 100 1 1 000, which
// gives free_CA_mode 0, running_status 4, both EIT flags 1 and user flags 0; 0x1FF sets all nine
// bits.
sdt_service service_of(int32_t service_id, int32_t flags) {
    return {.service_id = service_id,
            .EIT_user_defined_flags = flags & 7,
            .EIT_schedule_flag = flags >> 3 & 1,
            .EIT_present_following_flag = flags >> 4 & 1,
            .running_status = flags >> 5 & 7,
            .free_CA_mode = flags >> 8 & 1,
            .descriptors = {}};
}

// The provider and service names differ, so a line with the two exchanged fails.
const uint8_t provider_arib[] = {0x0E, 'B', 'S'};
const uint8_t name_arib[] = {0x0E, 'Q', 'Z', 'X'};

} // namespace

TEST(nit_lines, print_every_field_in_its_column) {
    struct case_t {
        const char* what;
        int32_t network_id;
        nit_transport_stream stream;
        satellite_delivery_system delivery;
        const char* text;
        const char* numeric;
    };
    // The expected numeric columns follow from the stream id and the frequency alone. For 0x4010,
    // bits 4 to 8 give 01 and the low three bits 0; 0x40F1 gives 15 and 1. The frequency 1172748
    // times 10 is 11727480, and less 10678000 it is 1049480, so a zero frequency ends up negative.
    // The largest case, 166666665, becomes 1666666650, still within int32_t.
    const case_t cases[] = {
        {"BS-1 at 11.72748 GHz",
         4,
         stream_of(4, 0x4010),
         {1172748, 1100, 1, 1, 8, 288600, 8},
         "nid=    4, tsid=16400, onid=    4, f= 1172748, op=1100, wef=1, p=1, m= 8, sr= 288600, "
         "fi= 8\n",
         "01\t0\t11727480\t1049480\t16400\t0x4010\n"},
        {"every field at its widest",
         65535,
         stream_of(65535, 0xFFFF),
         {1261300, 1280, 0, 3, 31, 9999999, 15},
         "nid=65535, tsid=65535, onid=65535, f= 1261300, op=1280, wef=0, p=3, m=31, sr=9999999, "
         "fi=15\n",
         "31\t7\t12613000\t1935000\t65535\t0xFFFF\n"},
        {"zeros, below the local oscillator",
         0,
         stream_of(0, 0),
         {0, 0, 0, 0, 0, 0, 0},
         "nid=    0, tsid=    0, onid=    0, f=       0, op=   0, wef=0, p=0, m= 0, sr=      0, "
         "fi= 0\n",
         "00\t0\t0\t-10678000\t0\t0x0000\n"},
        {"a frequency wider than its column",
         1,
         stream_of(1, 0x40F1),
         {166666665, 9999, 1, 2, 3, 1, 4},
         "nid=    1, tsid=16625, onid=    1, f=166666665, op=9999, wef=1, p=2, m= 3, sr=      1, "
         "fi= 4\n",
         "15\t1\t1666666650\t1655988650\t16625\t0x40F1\n"},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(printed([&](FILE* out) {
                      print_nit_text_line(out, c.network_id, c.stream, c.delivery);
                  }),
                  c.text)
            << c.what;
        EXPECT_EQ(printed([&](FILE* out) {
                      print_nit_numeric_line(out, c.stream.transport_stream_id,
                                             c.delivery.frequency);
                  }),
                  c.numeric)
            << c.what;
    }
}

TEST(sdt_lines, print_every_field_in_its_column_and_the_names_converted) {
    // The expected names come from the converter itself, so these cases check where a name lands
    // in the line, not the conversion.
    const std::string provider = converted(provider_arib);
    const std::string name = converted(name_arib);
    std::string longest;
    // Spelled out without the converter: 255 times two bytes is 510 bytes, so a name cut short or
    // left unconverted shows up as a difference.
    for (int i = 0; i < 255; ++i) {
        longest += "\x81\x40";
    }
    struct case_t {
        const char* what;
        ts_entry entry;
        sdt_service service;
        service_descriptor descriptor;
        std::string text;
        std::string numeric;
    };
    // A stream without a frequency still gets a numeric line: its marker goes through the same
    // arithmetic, -1 times 10 giving -10, and less 10678000 giving -10678010. An empty service
    // name keeps its column, which leaves a tab just before the newline.
    const case_t cases[] = {
        {"a television service",
         {4, 0x4010, 1172748, ts_entry_done},
         service_of(101, 0x98),
         {1, provider_arib, name_arib},
         "tsid=16400, onid=    4, sid=  101, eudf=0, esf=1, epff=1, rs=4, fcm=0, st=0x01, spn=" +
             provider + ", sn=" + name + "\n",
         "01\t0\t11727480\t1049480\t16400\t0x4010\t101\t" + name + "\n"},
        {"every flag set, names empty",
         {65535, 0xFFFF, 1261300, ts_entry_done},
         service_of(65535, 0x1FF),
         {0xC0, {}, {}},
         "tsid=65535, onid=65535, sid=65535, eudf=7, esf=1, epff=1, rs=7, fcm=1, st=0xC0, spn=, "
         "sn=\n",
         "31\t7\t12613000\t1935000\t65535\t0xFFFF\t65535\t\n"},
        {"a stream without a satellite delivery descriptor",
         {4, 0x4050, ts_entry_no_frequency, ts_entry_done},
         service_of(501, 0),
         {1, {}, name_arib},
         "tsid=16464, onid=    4, sid=  501, eudf=0, esf=0, epff=0, rs=0, fcm=0, st=0x01, spn=, "
         "sn=" +
             name + "\n",
         "05\t0\t-10\t-10678010\t16464\t0x4050\t501\t" + name + "\n"},
        {"the longest names, whole",
         {4, 0x4010, 1172748, ts_entry_done},
         service_of(101, 0),
         {1, longest_arib, longest_arib},
         "tsid=16400, onid=    4, sid=  101, eudf=0, esf=0, epff=0, rs=0, fcm=0, st=0x01, spn=" +
             longest + ", sn=" + longest + "\n",
         "01\t0\t11727480\t1049480\t16400\t0x4010\t101\t" + longest + "\n"},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(
            printed([&](FILE* out) { print_sdt_text_line(out, c.entry, c.service, c.descriptor); }),
            c.text)
            << c.what;
        EXPECT_EQ(printed([&](FILE* out) {
                      print_sdt_numeric_line(out, c.entry, c.service, c.descriptor);
                  }),
                  c.numeric)
            << c.what;
    }
}

TEST(line_printers, each_run_mode_picks_its_own) {
    const int32_t network_id = 4;
    const nit_transport_stream stream = stream_of(4, 0x4010);
    const satellite_delivery_system delivery{1172748, 1100, 1, 1, 8, 288600, 8};
    const ts_entry entry{4, 0x4010, 1172748, ts_entry_done};
    const sdt_service service = service_of(101, 0);
    const service_descriptor television{digital_television_service_type, {}, name_arib};
    // Differs from television in its type alone, so when a mode prints one and not the other, the
    // type decided it.
    const service_descriptor data{0xC0, {}, name_arib};
    // Being generic, the lambda takes a printer named directly as well as one returned by
    // nit_line_printer_for, and gives both the same arguments.
    const auto nit = [&](auto print) {
        return printed([&](FILE* out) { print(out, network_id, stream, delivery); });
    };
    const auto sdt = [&](auto print, const service_descriptor& descriptor) {
        return printed([&](FILE* out) { print(out, entry, service, descriptor); });
    };
    const std::string nit_text = nit(print_nit_text_line);
    // This printer takes fewer arguments than the nit lambda passes, so its reference line is
    // printed directly from the same stream and delivery.
    const std::string nit_numeric = printed([&](FILE* out) {
        print_nit_numeric_line(out, stream.transport_stream_id, delivery.frequency);
    });
    const std::string tv_text = sdt(print_sdt_text_line, television);
    const std::string data_text = sdt(print_sdt_text_line, data);
    const std::string tv_numeric = sdt(print_sdt_numeric_line, television);
    // An empty string means the mode writes nothing for that kind of line.
    struct case_t {
        run_mode mode;
        std::string nit_line;
        std::string television_line;
        std::string data_line; // mode 5 prints television services only
    };
    const case_t cases[] = {
        {run_mode::network_text, nit_text, "", ""},
        {run_mode::network_tuning, nit_numeric, "", ""},
        {run_mode::services_text, "", tv_text, data_text},
        {run_mode::network_and_services_text, nit_text, tv_text, data_text},
        {run_mode::television_tuning, "", tv_numeric, ""},
    };
    for (const case_t& c : cases) {
        const int32_t number = run_mode_number(c.mode);
        // The chosen printer is called even where no output is expected, so a mode without NIT
        // lines must still supply one that can be called; the same holds for SDT below.
        EXPECT_EQ(nit(nit_line_printer_for(c.mode)), c.nit_line) << number;
        EXPECT_EQ(sdt(sdt_line_printer_for(c.mode), television), c.television_line) << number;
        EXPECT_EQ(sdt(sdt_line_printer_for(c.mode), data), c.data_line) << number;
    }
}
