// The network search of a scan: which channels are tuned (the terrestrial ones asked for, and per
// satellite network its candidates until one gives the NIT, then the streams whose SDT is owed,
// all within the band plans), what a finished channel means for its network, where each reading
// was tuned by its stream's delivery descriptor, and the catalogue of everything read.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/catalog_gatherer.h"
#include "scan/scan_job.h"
#include "scan/scan_options.h"
#include "scan/scan_output.h"
#include "scan/scan_plan.h"

// A satellite network being found: its plan, its gatherer over every channel tuned for it.
struct network_search {
    satellite_network_plan plan;
    std::unique_ptr<catalog_gatherer> gatherer;
    std::set<std::string> tried;
    size_t next_candidate = 0;
    // The channels that another network's NIT other names for this one, tried before the
    // candidates of the plan.
    std::vector<std::string> named;
    // The channels that another network's NIT actual places in that network: not tried.
    std::vector<std::string> elsewhere;
    bool outside_noted = false; // the streams its NIT places outside the band plan were noted
    bool done = false;
};

// What the search tells the user, once, at the end of the scan.
enum class scan_note_kind {
    outside_plan,        // count streams of network_id's NIT lie outside the band plan
    delivered_elsewhere, // the tuner delivered channel when asked for asked
    unnamed_relay,       // asked gave network_id, whose descriptor names channel, not asked
};

struct scan_note {
    scan_note_kind kind;
    int32_t network_id = -1;
    std::string channel; // the channel the stream names, or that the listing keeps
    std::string asked;   // the channel the tuner was asked for
    size_t count = 0;
};

// The channels of a scan, in the order they are to be tuned, and the gatherers they feed.
struct scan_search {
    std::vector<std::unique_ptr<scan_job>> jobs;
    std::vector<std::unique_ptr<catalog_gatherer>> terrestrial_gatherers;
    std::vector<network_search> networks;
    // Gatherers of searches that found another network; their jobs still point to them.
    std::vector<std::unique_ptr<catalog_gatherer>> retired_gatherers;
    // How every gatherer of the scan gathers and converts names: as satsi-channels does for
    // the list options.
    catalog_options gathering;
    std::vector<scan_note> notes;
    // By (original_network_id, transport_stream_id): true once a channel that the stream's
    // delivery descriptor names gave it, false while it came only from channels it does not.
    std::map<std::pair<int32_t, int32_t>, bool> tuned_streams;
};

// What a channel's reading says of where it was tuned: the stream it carried and the channel
// ids its delivery descriptor names for it; checked is false when the reading names none.
struct scan_tuned {
    int32_t network_id = -1;
    int32_t original_network_id = -1;
    int32_t transport_stream_id = -1;
    std::vector<std::string> named;
    bool checked = false;
};

// Where job's own reading says it was tuned: the stream of its SDT actual (or the one stream
// its NIT actual lists) and the channels of that stream's delivery descriptor: the transponder
// of a satellite frequency, the UHF channels of the terrestrial frequencies.
scan_tuned scan_job_tuned(const scan_search& search, const scan_job& job);

// True when the reading was tuned where asked: its descriptor names the channel, or names none.
bool scan_tuned_as_asked(const scan_tuned& tuned, const std::string& asked);

// True when a stream of the scan came only from channels that its delivery descriptor does not
// name: the tuner may have tuned elsewhere.
bool scan_search_found_elsewhere_only(const scan_search& search);

// The first NIT actual network of a catalogue (or of what a gatherer holds): its id, name and
// the services of its transport streams; network_id -1 when none came.
struct found_network {
    int32_t network_id = -1;
    std::string name;
    size_t services = 0;
};

// The first NIT actual network that gatherer holds.
found_network scan_search_network_found(const catalog_gatherer& gatherer);

// True when a tuner of the scan receives type.
bool scan_tuner_for(const scan_options& options, scan_tuner_type type);

// Sets up the jobs of the plan: satellite networks first, as they take longest, then the
// terrestrial channels; kinds that no tuner receives are left out.
void scan_search_plan(scan_search& search, const scan_options& options);

// Takes what the finished job means for its satellite network (nothing for a terrestrial
// channel): the network done, or the next channel of its search queued.
void scan_search_finished(scan_search& search, const scan_job& job, bool interrupted);

// The catalogue of every channel read, with the terrestrial networks received on more than one
// channel in relays; a terrestrial channel whose stream was found on a channel it names is
// not listed, but noted as delivered elsewhere.
catalog scan_search_listing(scan_search& search, std::vector<scan_relay>& relays);
