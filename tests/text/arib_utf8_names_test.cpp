// Real names of broadcast recordings and the invented ones of the sample recording, in UTF-8.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "arib_oracles.h"
#include "psi/section_buffer.h"
#include "si/sdt_section.h"
#include "text/arib_utf8.h"
#include "ts/ts_reader.h"
#include "utf8_folding.h"

namespace {

using name_bytes = std::vector<uint8_t>;

// The provider and service names of every service descriptor in the SDT sections 0 of the
// recording at path, each distinct string once, in the order first met.
std::vector<name_bytes> names_in(const std::string& path) {
    std::vector<name_bytes> names;
    std::set<name_bytes> seen;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        ADD_FAILURE() << "cannot open " << path;
        return names;
    }
    static ts_reader reader; // too large for the stack of a test
    static section_buffer buffer;
    ts_reader_init(reader);
    section_buffer_init(buffer);
    const auto keep = [&](std::span<const uint8_t> name) {
        name_bytes bytes(name.begin(), name.end());
        if (!bytes.empty() && seen.insert(bytes).second) {
            names.push_back(bytes);
        }
    };
    while (ts_reader_next(reader, file) >= ts_packet_size) {
        while (section_buffer_push(0x0011, buffer, reader.current_packet,
                                   ts_reader_checks(reader)) == 1) {
            sdt_walk walk{};
            if (!sdt_walk_begin(walk, buffer)) {
                continue;
            }
            sdt_service service{};
            while (sdt_walk_next(walk, service)) {
                service_descriptor descriptor{};
                while (sdt_service_next_descriptor(service, descriptor)) {
                    keep(descriptor.provider_name);
                    keep(descriptor.service_name);
                }
            }
        }
    }
    std::fclose(file);
    return names;
}

// Checks each name against libaribb24 and returns the names in UTF-8. libaribb24 writes
// Alphanumeric characters full-width in middle size as well, so both sides are compared with
// the full-width forms of ASCII folded.
std::vector<std::string> checked_names(const std::string& path) {
    aribb24_oracle oracle;
    std::vector<std::string> out;
    for (const name_bytes& name : names_in(path)) {
        const arib_utf8_result ours = arib_text_to_utf8(name, {});
        const arib_utf8_result folded = arib_text_to_utf8(name, {.halfwidth = true});
        const std::optional<std::string> theirs = oracle.utf8_of(name);
        EXPECT_EQ(ours.replaced, 0) << ours.text;
        EXPECT_TRUE(theirs.has_value()) << ours.text;
        EXPECT_EQ(folded.text, fold_ascii_forms(theirs.value_or(""))) << ours.text;
        out.push_back(ours.text);
    }
    return out;
}

// True when every one of the expected names is among the names.
void expect_names_among(const std::vector<std::string>& names,
                        const std::vector<std::string>& expected) {
    const std::set<std::string> all(names.begin(), names.end());
    for (const std::string& name : expected) {
        EXPECT_TRUE(all.contains(name)) << name;
    }
}

TEST(arib_utf8_names, real_terrestrial_names) {
    const std::string dir = SATSI_SAMPLES_DIR;
    const std::vector<std::string> six = checked_names(dir + "/isdbt-nit-sdt-six-services.ts");
    const std::vector<std::string> three = checked_names(dir + "/isdbt-nit-sdt-three-services.ts");
    EXPECT_EQ(six, (std::vector<std::string>{"ＴＯＫＹＯ　ＭＸ１", "ＴＯＫＹＯ　ＭＸ２",
                                             "ＴＯＫＹＯ　ＭＸ臨時", "ＭＸワンセグ１",
                                             "ＭＸワンセグ２"}));
    EXPECT_EQ(three, (std::vector<std::string>{"ＮＨＫ総合１・秋田", "ＮＨＫ総合２・秋田",
                                               "ＮＨＫ携帯Ｇ・秋田"}));
}

TEST(arib_utf8_names, sample_recording_names) {
    const std::vector<std::string> names = checked_names(SATSI_SAMPLE_RECORDING);
    EXPECT_EQ(names.size(), 52u); // 19 providers and 34 services, one name shared
    // Names written in every way the sample's encoders use, among them the Alphanumeric runs
    // between MSZ and NSZ that read as ASCII.
    expect_names_among(names, {"星見衛星放送", "こもれび２", "ルリカケス・シネマ", "KAZE　MEDIA",
                               "KAZE!TV", "ポラリスFM", "ポラリス(ジャズ)", "七星天気／交通",
                               "AOI　info", "北風学園　第２"});
}

TEST(arib_utf8_names, cs_and_terrestrial_sample_names) {
    for (const char* path : {SATSI_SAMPLE_CS, SATSI_SAMPLE_TERRESTRIAL_27,
                             SATSI_SAMPLE_TERRESTRIAL_26, SATSI_SAMPLE_TERRESTRIAL_25}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(checked_names(path).empty());
    }
    // The additional symbols of rows 90 to 94 that the names carry.
    expect_names_among(checked_names(SATSI_SAMPLE_CS),
                       {"翠星ニュース🈑", "翠星スポーツ🅊", "翠星アニメ🈖", "翠星音楽🅍"});
}

} // namespace
