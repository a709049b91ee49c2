// libFuzzer entry point for satsi-channels from bytes to every listing: the packet source over
// the bytes, the catalogue gatherer, and the printer of every format in the table of formats.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sys/mman.h>
#include <unistd.h>

#include "channels/channel_filter.h"
#include "channels/channels_run.h"
#include "discarding_sink.h"

// The first byte picks the options (bit 0 the other networks, bit 1 half-width names, bit 2
// bracketed symbols, bit 3 reading in the least read size, bit 4 recisdb's channel ids, bit 5
// the per-service channel lists, bit 6 the filters of --free-only and the default types of a
// per-channel format); the rest is the recording, read as a file would be.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FILE* const sink = discarding_sink_open();
    static const int fd = memfd_create("recording", MFD_CLOEXEC);
    if (size == 0 || fd < 0) {
        return 0;
    }
    channels_options options;
    options.all_networks = (data[0] & 1) != 0;
    options.halfwidth = (data[0] & 2) != 0;
    options.symbols = (data[0] & 4) != 0 ? arib_symbols::brackets : arib_symbols::unicode;
    options.types.set();
    if (ftruncate(fd, 0) != 0 ||
        pwrite(fd, data + 1, size - 1, 0) != static_cast<ssize_t>(size - 1) ||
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
    // Every format of the table, in both channel styles and both forms of the channel lists.
    for (const output_format& format : output_formats()) {
        options.format = &format;
        options.style = (data[0] & 16) != 0 ? channel_style::recisdb : channel_style::recpt1;
        options.per_service = (data[0] & 32) != 0;
        channels_print(listed, options, sink);
    }
    std::fflush(sink);
    return 0;
}
