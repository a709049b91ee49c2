// What the service information tests share: a completed section record, a packet feed through
// the real reader, a memory output sink and in-process runs of satsi.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "psi/section_buffer.h"
#include "run_satsi.h"
#include "si/nit_section.h"
#include "stream_builder.h"
#include "ts/ts_reader.h"

namespace si_fixture {

// The header fields of a section of table_id, the builder's defaults for the rest.
stream_builder::section_fields section_header(int table_id, int table_id_extension = 0);

// A service of an SDT loop, the builder's defaults for all but its id and its descriptors.
stream_builder::sdt_service sdt_service_of(int service_id, stream_builder::bytes descriptors = {});

// The parts one after another.
stream_builder::bytes joined(std::initializer_list<stream_builder::bytes> parts);

// A service of service_id whose other fields' bits are all set, up to descriptors_loop_length,
// stated as 0xF00: its last byte is zero, as it reads when the CRC_32 of zeros stands there.
stream_builder::sdt_service sdt_service_all_set(int service_id);

// An SDT actual section of transport_stream_id in network 4 with the one service, its
// section_length cut to a service loop of loop_size bytes behind which a CRC_32 of zeros ends it.
stream_builder::bytes sdt_cut_to_loop(int transport_stream_id,
                                      const stream_builder::sdt_service& service, int loop_size);

// A variation of a section's header and whether a table reader accepts the section with it.
struct header_case {
    const char* what;
    void (*change)(stream_builder::section_fields&);
    bool accepted;
};

// The variations that the NIT and SDT readers judge alike: the version is not looked at, while
// a next (not current) section, a later section number, the short header and a section_length
// of 12 are refused; a section_length of 13 is enough.
std::vector<header_case> common_header_cases();

// A section_buffer as the assembler leaves it after completing section, its header fields
// parsed from the section's bytes; data beyond the section is zero.
section_buffer completed_section(const stream_builder::bytes& section);

// The builder's satellite delivery system descriptor as the decoder reads it.
satellite_delivery_system decoded(const stream_builder::satellite_delivery& delivery);

// The labelled NIT line of one satellite delivery system descriptor, as its printer writes it.
std::string nit_text_line(int32_t network_id, int32_t transport_stream_id,
                          int32_t original_network_id, const satellite_delivery_system& delivery);

// A memory stream that collects what a printer or a stage writes.
class output_sink {
  public:
    output_sink();
    ~output_sink();
    output_sink(const output_sink&) = delete;
    output_sink& operator=(const output_sink&) = delete;

    FILE* file() const { return file_; }
    // Everything written so far.
    std::string text();

  private:
    char* data_ = nullptr;
    size_t size_ = 0;
    FILE* file_ = nullptr;
};

// The packets of a stream delivered one by one through a real ts_reader.
class packet_feed {
  public:
    explicit packet_feed(const stream_builder::bytes& data);
    ~packet_feed();
    packet_feed(const packet_feed&) = delete;
    packet_feed& operator=(const packet_feed&) = delete;

    // Delivers the next packet; false at the end of the input.
    bool next();
    const ts_reader& reader() const { return reader_; }

  private:
    std::vector<uint8_t> data_;
    FILE* file_ = nullptr;
    ts_reader reader_;
};

// satsi run in this process over the stream, written to a file, in run_mode: its output and
// exit status as the binary gives them, standard error aside.
stream_builder::run_output run_satsi(const stream_builder::stream& stream, int run_mode);

// satsi run in this process over a sample recording of tests/data in run_mode; a missing sample
// fails the test.
stream_builder::run_output run_satsi_on_sample(const std::string& name, int run_mode);

} // namespace si_fixture
