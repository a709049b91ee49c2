/*
 * Feeds satsi's code from memory or a file and captures what it writes, all within the test
 * process. Output goes to a growing memory stream, which is read back as a string copy that
 * outlives the sink. Whole runs pass through satsi_run with a built command line, so argument
 * handling is exercised too.
 */
#include "satsi_fixture.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "satsi/run.h"
#include "satsi/si_lines.h"

namespace satsi_fixture {

std::string nit_text_line(int32_t network_id, int32_t original_network_id,
                          int32_t transport_stream_id, const satellite_delivery_system& delivery) {
    const nit_transport_stream stream{.original_network_id = original_network_id,
                                      .transport_stream_id = transport_stream_id,
                                      .descriptors = {}};
    output_sink sink;
    print_nit_text_line(sink.file(), network_id, stream, delivery);
    return sink.text();
}

output_sink::output_sink() : file_(open_memstream(&data_, &size_)) {}

// Closing comes first, since the stream may still write to the buffer until then; the buffer is
// the caller's to free.
output_sink::~output_sink() {
    std::fclose(file_);
    std::free(data_);
}

std::string output_sink::text() {
    // data_ and size_ are only current after a flush, and later writes may move the buffer.
    std::fflush(file_);
    return std::string(data_, size_);
}

packet_feed::packet_feed(const stream_builder::bytes& data)
    : data_(data.empty() ? stream_builder::bytes{0} : data),
      file_(fmemopen(data_.data(), data_.size(), "rb")) {
    ts_reader_init(reader_);
}

packet_feed::~packet_feed() {
    std::fclose(file_);
}

bool packet_feed::next() {
    // A trailing partial packet also counts as the end.
    return ts_reader_next(reader_, file_) >= ts_packet_size;
}

namespace {

// satsi's run on its command line, program name aside, in this process.
stream_builder::run_output run_satsi_in_process(const std::vector<std::string>& args) {
    stream_builder::argument_vector command_line("satsi", args);
    output_sink sink;
    const run_outcome outcome = satsi_run(command_line.argc(), command_line.argv(), sink.file());
    return {.out = sink.text(), .err = "", .status = satsi_exit_status(outcome)};
}

} // namespace

stream_builder::run_output run_satsi(const stream_builder::stream& stream, int run_mode) {
    return run_satsi_in_process({stream_builder::temp_file(stream.data), std::to_string(run_mode)});
}

stream_builder::run_output run_satsi_on_sample(const std::string& name, int run_mode) {
    const std::string path = std::string(SATSI_SAMPLES_DIR) + "/" + name;
    if (!std::filesystem::exists(path)) {
        // This failure does not stop the test, so the caller goes on with an empty result.
        ADD_FAILURE() << "missing sample recording " << path;
        return {};
    }
    return run_satsi_in_process({path, std::to_string(run_mode)});
}

} // namespace satsi_fixture
