// The network search of a scan: which channels are tuned (the terrestrial ones asked for, and per
// satellite network its candidates until one gives the NIT, then the streams whose SDT is owed),
// what a finished channel means for its network, and the catalogue of everything read.
#pragma once

#include <cstdint>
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
    bool done = false;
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
};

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
// channel in relays.
catalog scan_search_listing(const scan_search& search, std::vector<scan_relay>& relays);
