// The peer of the benchmark: a bare harness over libdvbpsi (Debian libdvbpsi-dev), written as a
// C programmer would use the library. It reads the file in 1 MiB fread blocks, pushes every
// 188-byte packet of PIDs 0x0010 (NIT) and 0x0011 (SDT) into a libdvbpsi handle with a sub-table
// demultiplexer, whose NIT and SDT decoders are attached as their sub-tables appear, and counts
// the tables decoded. Packets are taken at 188-byte steps from each sync byte found.
// Usage: satsi_bench_dvbpsi FILE
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// libdvbpsi's headers need dvbpsi.h first and psi.h before the decoders.
extern "C" {
#include <dvbpsi/dvbpsi.h>

#include <dvbpsi/psi.h>

#include <dvbpsi/demux.h>
#include <dvbpsi/descriptor.h>
#include <dvbpsi/nit.h>
#include <dvbpsi/sdt.h>
}

namespace {

struct counts {
    unsigned long nit_tables = 0;
    unsigned long sdt_tables = 0;
    unsigned long transport_streams = 0;
    unsigned long services = 0;
};

counts totals;

void on_nit(void*, dvbpsi_nit_t* nit) {
    ++totals.nit_tables;
    for (dvbpsi_nit_ts_t* ts = nit->p_first_ts; ts != nullptr; ts = ts->p_next) {
        ++totals.transport_streams;
    }
    dvbpsi_nit_delete(nit);
}

void on_sdt(void*, dvbpsi_sdt_t* sdt) {
    ++totals.sdt_tables;
    for (dvbpsi_sdt_service_t* service = sdt->p_first_service; service != nullptr;
         service = service->p_next) {
        ++totals.services;
    }
    dvbpsi_sdt_delete(sdt);
}

// Attaches a decoder to each new NIT (actual, other) and SDT (actual, other) sub-table.
void on_new_sub_table(dvbpsi_t* handle, uint8_t table_id, uint16_t extension, void*) {
    if (table_id == 0x40 || table_id == 0x41) {
        dvbpsi_nit_attach(handle, table_id, extension, on_nit, nullptr);
    } else if (table_id == 0x42 || table_id == 0x46) {
        dvbpsi_sdt_attach(handle, table_id, extension, on_sdt, nullptr);
    }
}

dvbpsi_t* new_handle() {
    dvbpsi_t* handle = dvbpsi_new(nullptr, DVBPSI_MSG_NONE);
    if (handle == nullptr || !dvbpsi_AttachDemux(handle, on_new_sub_table, nullptr)) {
        std::fprintf(stderr, "libdvbpsi: no handle\n");
        std::exit(1);
    }
    return handle;
}

unsigned char block[(1 << 20) + 188];

} // namespace

int main(int argc, char** argv) {
    FILE* file = argc == 2 ? std::fopen(argv[1], "rb") : nullptr;
    if (file == nullptr) {
        std::fprintf(stderr, "usage: %s FILE\n", argc > 0 ? argv[0] : "harness");
        return 2;
    }
    dvbpsi_t* nit = new_handle();
    dvbpsi_t* sdt = new_handle();
    unsigned long long packets = 0;
    size_t kept = 0;
    for (;;) {
        const size_t got = std::fread(block + kept, 1, 1 << 20, file);
        if (got == 0) {
            break;
        }
        const size_t filled = kept + got;
        size_t at = 0;
        while (at + 188 <= filled) {
            unsigned char* packet = block + at;
            if (packet[0] != 0x47) {
                ++at;
                continue;
            }
            const int pid = ((packet[1] & 0x1F) << 8) | packet[2];
            if (pid == 0x10) {
                dvbpsi_packet_push(nit, packet);
            } else if (pid == 0x11) {
                dvbpsi_packet_push(sdt, packet);
            }
            ++packets;
            at += 188;
        }
        kept = filled - at;
        std::memmove(block, block + at, kept);
    }
    std::fclose(file);
    std::printf("%llu packets, %lu NIT tables (%lu streams), %lu SDT tables (%lu services)\n",
                packets, totals.nit_tables, totals.transport_streams, totals.sdt_tables,
                totals.services);
    dvbpsi_DetachDemux(nit);
    dvbpsi_DetachDemux(sdt);
    dvbpsi_delete(nit);
    dvbpsi_delete(sdt);
    return 0;
}
