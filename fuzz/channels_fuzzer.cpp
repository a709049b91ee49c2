// libFuzzer entry point for satsi-channels from bytes to every listing: the packet source over
// the bytes, the catalogue gatherer, and the printer of a format of the table of formats.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <sys/mman.h>
#include <unistd.h>

#include "channels/channel_filter.h"
#include "channels/channels_run.h"
#include "discarding_sink.h"

// The first byte picks the options (bit 0 the other networks, bit 1 half-width names, bit 2
// bracketed symbols, bit 3 reading in the least read size, bit 4 recisdb's channel ids, bit 5
// the per-service channel lists, bit 6 the filters of --free-only and the default types of a
// per-channel format); the second the format, by its place in the table of formats (modulo
// their number), or 0xFF every format as a folder of listings holds them; the rest is the
// recording, read as a file would be. One format per input keeps an execution cheap, as the
// JSON document costs more than the rest of the run together.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FILE* const sink = discarding_sink_open();
    static const int fd = memfd_create("recording", MFD_CLOEXEC);
    if (size < 2 || fd < 0) {
        return 0;
    }
    channels_options options;
    options.all_networks = (data[0] & 1) != 0;
    options.halfwidth = (data[0] & 2) != 0;
    options.symbols = (data[0] & 4) != 0 ? arib_symbols::brackets : arib_symbols::unicode;
    options.types.set();
    if (ftruncate(fd, 0) != 0 ||
        pwrite(fd, data + 2, size - 2, 0) != static_cast<ssize_t>(size - 2) ||
        lseek(fd, 0, SEEK_SET) != 0) {
        return 0;
    }
    packet_source_options source_options = channels_source_options(options);
    source_options.read_size = (data[0] & 8) == 0 ? 0 : packet_source_least_read_size;
    catalog_gatherer gatherer;
    catalog_gatherer_init(gatherer, channels_gatherer_options(options));
    packet_source source;
    if (packet_source_attach(source, fd, "fuzz", source_options)) {
        channels_read_source(gatherer, source, "fuzz", nullptr);
    }
    catalog listed = catalog_build(gatherer);
    if ((data[0] & 64) != 0) {
        listed = channels_filter(listed, {service_type_set_broadcast(), true, {}, true});
    }
    options.style = (data[0] & 16) != 0 ? channel_style::recisdb : channel_style::recpt1;
    options.per_service = (data[0] & 32) != 0;
    const std::span<const output_format> formats = output_formats();
    for (size_t index = 0; index < formats.size(); ++index) {
        if (data[1] == 0xFF || index == data[1] % formats.size()) {
            options.format = &formats[index];
            channels_print(listed, options, sink);
        }
    }
    std::fflush(sink);
    return 0;
}
