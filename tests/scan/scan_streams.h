// Builder-made streams of a simulated broadcast for the scan's tests and benchmark: the NIT and
// SDT packets of one terrestrial station or of one transport stream of a satellite network, laid
// out for the fake tuner to serve under its channel id.
#pragma once

#include <string>
#include <vector>

#include "stream_builder.h"

namespace scan_streams {

// One transport stream of a satellite network and the services it carries.
struct satellite_stream {
    int transport_stream_id;
    std::vector<int> service_ids;
};

// The packets of a terrestrial station on UHF channel: NIT actual of network_id (network name
// name, its terrestrial delivery system descriptor on that channel and on the relays' channels)
// and SDT actual with services services; with errors, that many null packets with
// transport_error_indicator set among them.
stream_builder::bytes terrestrial(int channel, int network_id, const std::string& name,
                                  int services, int errors = 0,
                                  const std::vector<int>& relays = {});

// Another network that a NIT other describes: its id and streams.
struct announced_network {
    int network_id;
    std::vector<satellite_stream> streams;
};

// The service_ids of the services of a terrestrial station of network_id (as they are cut to
// 16 bits).
std::vector<int> terrestrial_service_ids(int network_id, int services);

// The packets of the transport stream own of a satellite network: the NIT actual of every stream,
// the SDT actual of own and the SDT other of each stream not in without_sdt; with announced, the
// NIT other of each of those networks. Each stream's satellite delivery descriptor gives the
// centre frequency of its transponder.
stream_builder::bytes satellite(int network_id, const std::string& name,
                                const std::vector<satellite_stream>& streams, size_t own,
                                const std::vector<int>& without_sdt = {},
                                const std::vector<announced_network>& announced = {});

// The BS network (network 4) of a few transport streams: BS15_0, BS15_1, BS01_0, BS03_0.
std::vector<satellite_stream> bs_streams();

// The transport_stream_id of CS transponder on network_id (6 or 7).
int cs_transport_stream_id(int network_id, int transponder);

// Writes data as DIR/NAME; false on failure.
bool put(const std::string& dir, const std::string& name, const stream_builder::bytes& data);

} // namespace scan_streams
