// The filters over the catalogue model, in process: on the BS and CS samples every service
// kept passes the filter and every one that passes is kept; the transport streams and networks
// left out are those the filter emptied, and in a per-channel format those without a channel
// worth tuning; what the recordings lack stays as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalog/catalog_build.h"
#include "catalog_fixture.h"
#include "channels/channel_filter.h"
#include "channels/channels_options.h"

namespace sb = stream_builder;
namespace cf = catalog_fixture;

namespace {

// True when the printer of format finds an entry in listed, the test of -o for an empty list.
bool lists_an_entry(const char* format, const catalog& listed) {
    FILE* sink = std::fopen("/dev/null", "w");
    const bool any = output_format_find(format)->print(listed, {}, sink);
    std::fclose(sink);
    return any;
}

// The catalogue of a sample of the build folder, with the NIT other when asked.
catalog sample_catalogue(const std::string& name, bool nit_other = false) {
    catalog_options options;
    options.nit_other = nit_other;
    auto gatherer = cf::gatherer_with(options);
    EXPECT_TRUE(cf::feed_file(*gatherer, std::string(SATSI_BUILD_DIR) + "/" + name).opened);
    return catalog_build(*gatherer);
}

// One service where the catalogue lists it.
struct placed_service {
    int32_t network_id;
    int32_t transport_stream_id;
    int32_t service_id;
    bool operator==(const placed_service&) const = default;
};

std::vector<placed_service>
services_of(const catalog& listed,
            const std::function<bool(const catalog_network&, const catalog_service&)>& keep) {
    std::vector<placed_service> out;
    for (const catalog_network& network : listed.networks) {
        for (const catalog_transport_stream& ts : network.transport_streams) {
            for (const catalog_service& service : ts.services) {
                if (keep(network, service)) {
                    out.push_back({network.network_id, ts.transport_stream_id, service.service_id});
                }
            }
        }
    }
    return out;
}

// The transport_stream_ids a catalogue lists.
std::vector<int32_t> stream_ids(const catalog& listed) {
    std::vector<int32_t> out;
    for (const catalog_network& network : listed.networks) {
        for (const catalog_transport_stream& ts : network.transport_streams) {
            out.push_back(ts.transport_stream_id);
        }
    }
    return out;
}

bool contains(const std::vector<int32_t>& ids, int32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

service_type_set types_of(const char* list) {
    const std::optional<service_type_set> types = service_type_set_parse(list);
    EXPECT_TRUE(types.has_value());
    return types.value_or(service_type_set{});
}

} // namespace

TEST(channel_filter, keeps_exactly_the_services_that_pass_it) {
    const catalog bs = sample_catalogue("sample.ts");
    const catalog cs = sample_catalogue("sample-cs.ts", true);
    ASSERT_TRUE(bs.complete);
    ASSERT_TRUE(cs.complete);
    struct case_t {
        const char* name;
        const catalog& listed;
        channel_filter filter;
        std::function<bool(const catalog_network&, const catalog_service&)> passes;
    };
    const auto any = [](const catalog_network&, const catalog_service&) { return true; };
    const case_t cases[] = {
        {"no filter", bs, {}, any},
        {"free only",
         bs,
         {std::nullopt, true, {}, false},
         [](const catalog_network&, const catalog_service& s) { return s.free_CA_mode == 0; }},
        {"data",
         bs,
         {types_of("data"), false, {}, false},
         [](const catalog_network&, const catalog_service& s) { return s.service_type == 0xC0; }},
        {"radio, free",
         cs,
         {types_of("radio"), true, {}, false},
         [](const catalog_network&, const catalog_service& s) {
             return s.service_type == 0x02 && s.free_CA_mode == 0;
         }},
        {"network 7",
         cs,
         {std::nullopt, false, {7}, false},
         [](const catalog_network& n, const catalog_service&) { return n.network_id == 7; }},
        {"networks 7 and 6", cs, {std::nullopt, false, {7, 6}, false}, any},
        {"a network not there",
         cs,
         {std::nullopt, false, {5}, false},
         [](const catalog_network&, const catalog_service&) { return false; }},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const catalog filtered = channels_filter(c.listed, c.filter);
        EXPECT_EQ(services_of(filtered, any), services_of(c.listed, c.passes));
        // Completeness is the recording's, whatever is listed.
        EXPECT_EQ(filtered.complete, c.listed.complete);
        EXPECT_EQ(filtered.statistics.sections_taken, c.listed.statistics.sections_taken);
        EXPECT_EQ(filtered.recordings.size(), c.listed.recordings.size());
    }
    EXPECT_FALSE(services_of(cs, [](const catalog_network& n, const catalog_service&) {
                     return n.network_id == 7;
                 }).empty());
}

TEST(channel_filter, leaves_out_the_streams_it_empties_and_in_per_channel_formats_data_only_ones) {
    const catalog bs = sample_catalogue("sample.ts");
    // BS01_2 (16402) carries one scrambled service, BS03_1 (16433) two free data services.
    const channel_filter free_only{std::nullopt, true, {}, false};
    const std::vector<int32_t> listed = stream_ids(channels_filter(bs, free_only));
    EXPECT_FALSE(contains(listed, 16402));
    EXPECT_TRUE(contains(listed, 16433));
    EXPECT_TRUE(contains(listed, 16400));

    channel_filter per_channel = free_only;
    per_channel.per_channel = true;
    const std::vector<int32_t> channels = stream_ids(channels_filter(bs, per_channel));
    EXPECT_FALSE(contains(channels, 16402));
    EXPECT_FALSE(contains(channels, 16433));
    EXPECT_TRUE(contains(channels, 16400));
    // Without --free-only a data-only channel is still one: only its services were asked for.
    per_channel.free_only = false;
    EXPECT_TRUE(contains(stream_ids(channels_filter(bs, per_channel)), 16433));
    // A network whose streams are all left out goes with them.
    EXPECT_TRUE(channels_filter(bs, {types_of("0xA1"), false, {}, false}).networks.empty());
}

TEST(channel_filter, keeps_a_stream_without_an_sdt_in_the_listings_but_not_as_a_channel) {
    // A NIT of two streams and the SDT of the first only: the second has no service to filter.
    const std::vector<sb::nit_entry> entries{{0x4010, 4, {}}, {0x4011, 4, {}}};
    sb::stream stream;
    stream.add_section(0x0010, sb::nit_section(4, entries));
    sb::sdt_service scrambled;
    scrambled.service_id = 101;
    scrambled.free_CA_mode = 1;
    scrambled.descriptors = cf::service_named(0x01, "P", "Pay");
    stream.add_section(0x0011, sb::sdt_section(cf::section_of(0x42, 0x4010, 0, 0), 4,
                                               std::vector<sb::sdt_service>{scrambled}));
    auto gatherer = cf::gatherer_with();
    cf::feed(*gatherer, stream.data);
    const catalog listed = catalog_build(*gatherer);
    ASSERT_FALSE(listed.complete);

    const catalog filtered = channels_filter(listed, {std::nullopt, true, {}, false});
    // The stream whose one service was scrambled is gone; the one without an SDT stays, and so
    // does the account of its missing SDT.
    EXPECT_EQ(stream_ids(filtered), std::vector<int32_t>{0x4011});
    ASSERT_EQ(filtered.missing.sdts.size(), 1u);
    EXPECT_EQ(filtered.missing.sdts[0].transport_stream_id, 0x4011);
    EXPECT_FALSE(lists_an_entry("text", filtered));
    // As a channel it has no service worth tuning.
    EXPECT_TRUE(channels_filter(listed, {std::nullopt, true, {}, true}).networks.empty());
    EXPECT_TRUE(lists_an_entry("json", listed));
}

TEST(channel_filter, follows_the_options_and_the_channel_lists_default_types) {
    channels_options options;
    options.format = output_format_find("text");
    EXPECT_FALSE(channel_filter_of(options).types); // every service, those of no type too
    // EDCB's list, as EDCB's own scan writes it, holds every service too.
    options.format = output_format_find("edcb");
    EXPECT_FALSE(channel_filter_of(options).types);
    for (const char* tuners : {"channels", "mirakc", "dvbv5"}) {
        options.format = output_format_find(tuners);
        ASSERT_TRUE(channel_filter_of(options).types) << tuners;
        EXPECT_EQ(*channel_filter_of(options).types, service_type_set_broadcast()) << tuners;
    }
    EXPECT_TRUE(channel_filter_of(options).per_channel); // dvbv5: an entry per stream
    // --per-service gives Mirakurun's list an entry per service, while mirakc's keeps one per
    // channel that names its services.
    options.per_service = true;
    for (const auto& [format, per_channel] : {std::pair{"mirakurun", false}, {"mirakc", true}}) {
        options.format = output_format_find(format);
        EXPECT_EQ(channel_filter_of(options).per_channel, per_channel) << format;
    }
    options.per_service = false;
    options.format = output_format_find("tsv");
    options.types = types_of("data");
    options.types_given = true;
    options.free_only = true;
    options.network_ids = {6, 7};
    const channel_filter filter = channel_filter_of(options);
    EXPECT_EQ(filter.types, types_of("data"));
    EXPECT_TRUE(filter.free_only);
    EXPECT_EQ(filter.network_ids, (std::vector<int32_t>{6, 7}));
}
