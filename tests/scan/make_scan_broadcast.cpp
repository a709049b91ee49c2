// Writes the channel streams of a simulated broadcast for the fake tuner, as the benchmark's
// scan reads them: terrestrial stations on a few UHF channels, the BS network on BS15_0 and the
// two 110 degrees CS networks on CS2 and CS4, each channel's stream carrying the NIT actual and
// the SDT (actual, and other on the satellite channels) of its network, and the CS ones the NIT
// other of the other network.
//
// usage: satsi_scan_broadcast DIR
#include <cstdio>
#include <string>
#include <vector>

#include "scan_streams.h"

namespace ss = scan_streams;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: satsi_scan_broadcast DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    bool written = true;
    // Five stations, as a city receives them.
    const int channels[] = {20, 22, 24, 26, 27};
    for (int index = 0; index < 5; ++index) {
        const int channel = channels[index];
        written = written && ss::put(dir, std::to_string(channel) + ".ts",
                                     ss::terrestrial(channel, 0x7FE0 + index,
                                                     "Station " + std::to_string(channel), 3));
    }
    // BS: the odd transponders with two or three streams each, a few services on each.
    std::vector<ss::satellite_stream> bs;
    int service_id = 101;
    for (int transponder = 1; transponder <= 23; transponder += 2) {
        for (int slot = 0; slot < (transponder % 3 == 0 ? 3 : 2); ++slot) {
            bs.push_back({0x4000 | (transponder << 4) | slot, {service_id, service_id + 1}});
            service_id += 10;
        }
    }
    size_t own = 0;
    for (size_t index = 0; index < bs.size(); ++index) {
        own = bs[index].transport_stream_id == (0x4000 | (15 << 4)) ? index : own;
    }
    written = written && ss::put(dir, "BS15_0.ts", ss::satellite(4, "BS", bs, own));
    // The CS networks: 6 on CS2, CS8 and CS10; 7 on the other even transponders; each announces
    // the other in a NIT other, as both do on the air.
    std::vector<ss::satellite_stream> cs[2];
    for (int transponder = 2; transponder <= 24; transponder += 2) {
        const bool of_6 = transponder == 2 || transponder == 8 || transponder == 10;
        const int network_id = of_6 ? 6 : 7;
        cs[of_6 ? 0 : 1].push_back({ss::cs_transport_stream_id(network_id, transponder),
                                    {service_id, service_id + 1, service_id + 2}});
        service_id += 10;
    }
    written = written && ss::put(dir, "CS2.ts", ss::satellite(6, "CS", cs[0], 0, {}, {{7, cs[1]}}));
    written = written && ss::put(dir, "CS4.ts", ss::satellite(7, "CS", cs[1], 0, {}, {{6, cs[0]}}));
    if (!written) {
        std::fprintf(stderr, "satsi_scan_broadcast: %s: cannot write\n", dir.c_str());
        return 1;
    }
    return 0;
}
