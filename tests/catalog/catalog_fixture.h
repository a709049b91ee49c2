// What the catalogue tests share: a gatherer on the heap, recordings fed to it packet by packet,
// and the pieces of the streams they build.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/catalog_gatherer.h"
#include "stream_builder.h"
#include "ts/packet_source.h"

namespace catalog_fixture {

// How feeding one recording ended.
struct fed {
    bool complete = false; // the gatherer said so, and the feed stopped there
    uint64_t packets = 0;  // packets pushed, the completing one included
};

// A gatherer set up with options; it is too large for a test's stack.
std::unique_ptr<catalog_gatherer> gatherer_with(const catalog_options& options = {});

// Feeds the 188-byte packets of data to the gatherer as one recording, up to the packet with
// which it reports the recording's tables complete.
fed feed(catalog_gatherer& gatherer, const stream_builder::bytes& data,
         const std::string& name = "test");

// How reading one recording through a packet source ended.
struct sourced {
    bool opened = false;
    bool complete = false; // the gatherer said so
    packet_source_end end_reason = packet_source_end::none;
    int32_t packet_size = 0;
    uint64_t packets = 0;
    uint64_t bytes_read = 0;
};

// Reads the file at path through a packet source opened with options, the NIT and SDT PIDs
// checked, and feeds its packets to the gatherer as one recording named path: up to the packet
// with which it reports the recording's tables complete or, with to_the_end, the whole input.
sourced feed_file(catalog_gatherer& gatherer, const std::string& path,
                  packet_source_options options = {}, bool to_the_end = false);

// The bytes of a sample of tests/data.
stream_builder::bytes sample(const std::string& name);

// The section header of a sub-table's section: table_id, its extension, version and numbers.
stream_builder::section_fields section_of(int table_id, int table_id_extension, int section_number,
                                          int last_section_number, int version_number = 0);

// ASCII text in the ARIB 8-unit code: Alphanumeric characters of middle size.
stream_builder::bytes ascii_text(const std::string& text);

// A service descriptor with ASCII names.
stream_builder::bytes service_named(int service_type, const std::string& provider,
                                    const std::string& name);

// A service list descriptor (0x41) of service id and type pairs.
stream_builder::bytes service_list(std::initializer_list<std::pair<int, int>> services);

// The transport stream with these ids in the catalogue, or nullptr.
const catalog_transport_stream* find_stream(const catalog& built, int original_network_id,
                                            int transport_stream_id);

// The service ids of a transport stream, in its order.
std::vector<int32_t> service_ids(const catalog_transport_stream& stream);

// The catalogue's model as text, one field after another, the recordings left out: two catalogues
// built from the same tables render the same whatever reading them took.
std::string rendering(const catalog& built);

// One network of the catalogue as rendering writes it.
std::string rendering(const catalog_network& network);

} // namespace catalog_fixture
