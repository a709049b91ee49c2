// Google Benchmark micro-benchmarks of the three inner loops of a scan: delivering a packet,
// offering it to a section buffer, converting a name.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "broadcast_pids.h"
#include "discarding_sink.h"
#include "psi/section_buffer.h"
#include "text/arib_shift_jis.h"
#include "ts/ts_reader.h"
#include "worst_case_stream.h"

namespace sb = stream_builder;

namespace {

// Two blocks of the benchmark recording: 8000 packets in the mix of a broadcast.
const sb::bytes& recording_sample() {
    static const sb::bytes sample = [] {
        worst_case_stream recording;
        sb::bytes out;
        for (int block = 0; block < 2; ++block) {
            worst_case_stream_next_block(recording);
            out.insert(out.end(), recording.stream.data.begin(), recording.stream.data.end());
        }
        return out;
    }();
    return sample;
}

// Read position of an endless input that repeats the sample.
struct cyclic_input {
    const sb::bytes* bytes;
    size_t position;
};

// A read stream that never ends: the sample over and over, with satsi's 1 MiB buffer.
FILE* open_cyclic_input(cyclic_input& input) {
    cookie_io_functions_t functions{};
    functions.read = [](void* cookie, char* buffer, size_t size) {
        cyclic_input& in = *static_cast<cyclic_input*>(cookie);
        for (size_t done = 0; done < size;) {
            const size_t count = std::min(size - done, in.bytes->size() - in.position);
            std::copy_n(in.bytes->data() + in.position, count, buffer + done);
            done += count;
            in.position = (in.position + count) % in.bytes->size();
        }
        return static_cast<ssize_t>(size);
    };
    FILE* file = fopencookie(&input, "r", functions);
    std::setvbuf(file, nullptr, _IOFBF, size_t{1} << 20);
    return file;
}

void ts_reader_next_mix(benchmark::State& state) {
    cyclic_input input{&recording_sample(), 0};
    FILE* file = open_cyclic_input(input);
    const auto reader = std::make_unique<ts_reader>();
    ts_reader_init(*reader);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ts_reader_next(*reader, file));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * ts_packet_size);
    std::fclose(file);
}
BENCHMARK(ts_reader_next_mix);

using reader_snapshots = std::vector<std::unique_ptr<ts_reader>>;

// Readers stopped at the packets of the sample that keep accepts, at most limit of them, as
// section_buffer_push sees them. Each copy holds the reader's 32 KiB continuity table, so only
// a few dozen are taken, so that the benchmark measures push and not cache misses on the copies.
reader_snapshots take_snapshots(size_t limit, bool (*keep)(const ts_packet&)) {
    const sb::bytes& data = recording_sample();
    FILE* file = fmemopen(const_cast<uint8_t*>(data.data()), data.size(), "rb");
    const auto reader = std::make_unique<ts_reader>();
    ts_reader_init(*reader);
    reader_snapshots out;
    while (out.size() < limit && ts_reader_next(*reader, file) >= ts_packet_size) {
        if (!keep(reader->current_packet)) {
            continue;
        }
        auto& copy = out.emplace_back(std::make_unique<ts_reader>(*reader));
        // The copied view still points into the original's buffer.
        copy->current_packet.packet_bytes = copy->input_buffer.data() + copy->packet_position;
    }
    std::fclose(file);
    return out;
}

// Offers the snapshots' packets in turn to one record of pid, each as the stages do, until push
// returns 0; one iteration per packet.
void push_in_turn(benchmark::State& state, int32_t pid, const reader_snapshots& snapshots) {
    section_buffer buffer;
    section_buffer_init(buffer);
    size_t index = 0;
    int64_t sections = 0;
    for (auto _ : state) {
        while (section_buffer_push(pid, buffer, snapshots[index]->current_packet,
                                   ts_reader_checks(*snapshots[index])) == 1) {
            ++sections;
        }
        index = index + 1 == snapshots.size() ? 0 : index + 1;
    }
    state.counters["sections_per_packet"] =
        benchmark::Counter(static_cast<double>(sections) / static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations());
}

// Push for PID 0x0010 over the elementary stream packets that make up nearly all of a
// recording: the case that every packet of a scan meets twice.
void section_buffer_push_other_pid(benchmark::State& state) {
    push_in_turn(state, network_information_pid, take_snapshots(64, [](const ts_packet& p) {
                     return p.PID == video_pid || p.PID == audio_pid || p.PID == ts_null_pid;
                 }));
}
BENCHMARK(section_buffer_push_other_pid);

// Push for the EIT PID over its own packets only: every packet is gathered, sections complete.
void section_buffer_push_gathering(benchmark::State& state) {
    push_in_turn(state, event_information_pid, take_snapshots(64, [](const ts_packet& p) {
                     return p.PID == event_information_pid;
                 }));
    state.SetBytesProcessed(state.iterations() * 184);
}
BENCHMARK(section_buffer_push_gathering);

// Names of the shapes a service descriptor carries.
const std::vector<std::vector<uint8_t>>& names() {
    static const std::vector<std::vector<uint8_t>> all = {
        {0x0E, 'Q', 'Z', 'X', ' ', 'S', 'A', 'T'},                   // alphanumerics
        {0x40, 0x31, 0x38, 0x2B, 0x4A, 0x7C, 0x41, 0x77, 0x0E, '1'}, // kanji, then a digit
        [] {                                                         // the longest: 255 bytes
            std::vector<uint8_t> name;
            while (name.size() + 7 <= 255) {
                name.insert(name.end(), {0x0F, 0x46, 0x7C, 0xA4, 0xA2, 0x0E, 'A'});
            }
            return name;
        }(),
    };
    return all;
}

void arib_shift_jis_name(benchmark::State& state) {
    static FILE* const sink = discarding_sink_open();
    const std::vector<uint8_t>& name = names()[static_cast<size_t>(state.range(0))];
    char out[arib_shift_jis_size_limit(255)];
    for (auto _ : state) {
        std::fwrite(out, 1, arib_shift_jis_convert(name, out), sink);
    }
    std::fflush(sink);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(name.size()));
}
BENCHMARK(arib_shift_jis_name)->Arg(0)->Arg(1)->Arg(2);

} // namespace

BENCHMARK_MAIN();
