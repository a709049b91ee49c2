// libFuzzer entry point for the packet source: one input in a memory file, read once in reads of
// the default size and once in the least one, each packet offered to section buffers for the
// NIT and SDT PIDs. Both ways must deliver the same packets with the same checks.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "psi/section_buffer.h"
#include "ts/packet_source.h"

namespace {

// A digest of what the source delivered, so that the two ways can be compared.
struct scan_digest {
    uint64_t packets = 0;
    uint64_t sum = 0;
    int32_t packet_size = 0;
    uint64_t bytes_read = 0;
};

scan_digest scan(int fd, uint64_t max_bytes, bool small_reads) {
    ::lseek(fd, 0, SEEK_SET);
    packet_source_options options;
    options.checked_pids = {0x0010, 0x0011};
    options.max_bytes = max_bytes;
    options.read_size = small_reads ? packet_source_least_read_size : 0;
    packet_source source;
    scan_digest digest;
    if (!packet_source_attach(source, fd, "memory file", options)) {
        return digest;
    }
    static section_buffer buffers[2];
    section_buffer_init(buffers[0]);
    section_buffer_init(buffers[1]);
    while (packet_source_next(source)) {
        if (source.packet.packet_bytes[0] != ts_sync_byte) {
            __builtin_trap();
        }
        uint64_t value = 0;
        std::memcpy(&value, source.packet.packet_bytes + 180, sizeof value);
        digest.sum = digest.sum * 31 + value +
                     static_cast<uint64_t>(source.checks.duplicate_count) +
                     static_cast<uint64_t>(source.checks.continuity_error) * 2;
        for (int i = 0; i < 2; ++i) {
            while (section_buffer_push(0x0010 + i, buffers[i], source.packet, source.checks) == 1) {
                digest.sum += section_buffer_section(buffers[i]).size();
            }
        }
    }
    digest.packets = source.packets_delivered;
    digest.packet_size = source.packet_size;
    digest.bytes_read = source.bytes_read;
    return digest;
}

} // namespace

// The first byte sets a byte limit (0: none), the rest is the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int fd = ::memfd_create("packet_source_fuzzer", MFD_CLOEXEC);
    if (size == 0 || fd < 0 || ::ftruncate(fd, 0) != 0) {
        return 0;
    }
    if (::pwrite(fd, data + 1, size - 1, 0) != static_cast<ssize_t>(size - 1)) {
        return 0;
    }
    const uint64_t max_bytes = uint64_t{data[0]} * 61;
    const scan_digest small = scan(fd, max_bytes, true);
    const scan_digest large = scan(fd, max_bytes, false);
    if (small.packets != large.packets || small.sum != large.sum ||
        small.packet_size != large.packet_size || small.bytes_read != large.bytes_read) {
        __builtin_trap();
    }
    return 0;
}
