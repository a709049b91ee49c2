// What satsi's stage and printer tests share: a memory output sink, a packet feed through the
// real reader, the printed NIT line and in-process runs of satsi.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "run_satsi.h"
#include "si/nit_section.h"
#include "si_fixture.h"
#include "stream_builder.h"
#include "ts/ts_reader.h"

namespace satsi_fixture {

// The labelled NIT line of one satellite delivery system descriptor, as its printer writes it.
std::string nit_text_line(int32_t network_id, int32_t original_network_id,
                          int32_t transport_stream_id, const satellite_delivery_system& delivery);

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
    const ts_packet& packet() const { return reader_.current_packet; }
    ts_packet_checks checks() const { return ts_reader_checks(reader_); }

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

} // namespace satsi_fixture
