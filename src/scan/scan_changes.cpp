/*
 * Compares two channel lists and presents the differences. Either list is first reduced to a
 * listed_channels, by listed_channels_of from a catalogue or by listed_channels_read from JSON
 * text, and scan_changes_between then looks up the keys of one in the other. Its result feeds both
 * scan_changes_json and scan_changes_report. Channel ids are compared as plain strings, so both
 * lists must spell them in the same style: "CS2" against "CS02" would count as one channel gone
 * and another added.
 */
#include "scan/scan_changes.h"

#include <nlohmann/json.hpp>

#include "cli/quoted_name.h"
#include "scan/scan_messages.h"

namespace {

using json = nlohmann::ordered_json;

} // namespace

listed_channels listed_channels_of(const catalog& listed, channel_style style) {
    listed_channels out;
    for (const catalog_network& network : listed.networks) {
        for (const catalog_transport_stream& ts : network.transport_streams) {
            const std::string channel_id = channel_id_styled(ts, style);
            // Without a channel id there is nothing to compare the stream by, so its services are
            // left out too.
            if (channel_id.empty()) {
                continue;
            }
            out.channel_ids.insert(channel_id);
            for (const catalog_service& service : ts.services) {
                const std::string name =
                    service.service_descriptor ? service.service_descriptor->service_name.text : "";
                // insert keeps the first entry of a key. If service 1024 of network 32736 is
                // listed on channel 27 and again on 21, it stays on 27, while channel_ids holds
                // both.
                out.services.insert(
                    {{ts.original_network_id, service.service_id}, {channel_id, name}});
            }
        }
    }
    return out;
}

std::optional<listed_channels> listed_channels_read(std::string_view json_text) {
    // The last argument turns exceptions off: text that does not parse gives a discarded value,
    // which is no object and so ends in the nullopt below.
    const json document = json::parse(json_text.begin(), json_text.end(), nullptr, false);
    if (!document.is_object() || !document.contains("networks") ||
        !document["networks"].is_array()) {
        return std::nullopt;
    }
    // An empty networks array is still a valid list, and gives one without channels rather than
    // nullopt.
    listed_channels out;
    // Whatever of a hand-edited or damaged file does not have its type is passed over, so that
    // reading it never throws.
    for (const json& network : document["networks"]) {
        if (!network.is_object() || !network.contains("transport_streams") ||
            !network["transport_streams"].is_array()) {
            continue;
        }
        for (const json& ts : network["transport_streams"]) {
            // value() gives a null for a missing key, which fails the type test just as a wrong
            // type does. is_object() has to come first, since value() throws on anything but an
            // object.
            if (!ts.is_object() || !ts.value("channel_id", json()).is_string() ||
                !ts.value("original_network_id", json()).is_number_integer()) {
                continue;
            }
            const std::string channel_id = ts["channel_id"].get<std::string>();
            const int32_t original_network_id = ts["original_network_id"].get<int32_t>();
            // Entered before the services are looked at, so a stream without a services array
            // still counts as a channel.
            out.channel_ids.insert(channel_id);
            if (!ts.value("services", json()).is_array()) {
                continue;
            }
            for (const json& service : ts["services"]) {
                if (!service.is_object() ||
                    !service.value("service_id", json()).is_number_integer()) {
                    continue;
                }
                const json name = service.value("service_name", json());
                // A missing or non-string name becomes empty, as listed_channels_of does for a
                // service without a descriptor, so the two compare equal. Here too the first entry
                // of a key stands.
                out.services.insert(
                    {{original_network_id, service["service_id"].get<int32_t>()},
                     {channel_id, name.is_string() ? name.get<std::string>() : ""}});
            }
        }
    }
    return out;
}

// The sets and the map are sorted, so each result comes out in key order whatever the order of the
// lists; as strings, "CS10" comes before "CS2".
scan_changes scan_changes_between(const listed_channels& before, const listed_channels& after) {
    scan_changes out;
    for (const std::string& channel_id : after.channel_ids) {
        if (before.channel_ids.count(channel_id) == 0) {
            out.channels_added.push_back(channel_id);
        }
    }
    for (const std::string& channel_id : before.channel_ids) {
        if (after.channel_ids.count(channel_id) == 0) {
            out.channels_gone.push_back(channel_id);
        }
    }
    for (const auto& [key, now] : after.services) {
        const auto earlier = before.services.find(key);
        // A service that only one list holds is neither moved nor renamed, and is not reported.
        if (earlier == before.services.end()) {
            continue;
        }
        const scan_service_change change{key.first, key.second, earlier->second, now};
        // The two tests are independent: a service that went from BS01_0 to BS03_1 under a new
        // name is put in both lists.
        if (earlier->second.channel_id != now.channel_id) {
            out.services_moved.push_back(change);
        }
        if (earlier->second.name != now.name) {
            out.services_renamed.push_back(change);
        }
    }
    return out;
}

bool scan_changes_none(const scan_changes& changes) {
    return changes.channels_added.empty() && changes.channels_gone.empty() &&
           changes.services_moved.empty() && changes.services_renamed.empty();
}

nlohmann::ordered_json scan_changes_json(const scan_changes& changes) {
    // Starts as an array so that no moves gives [] and not null.
    json moved = json::array();
    for (const scan_service_change& change : changes.services_moved) {
        // before and after are channel ids here, but names in the renamed entries below; the value
        // that is not compared is the later one.
        moved.push_back({{"original_network_id", change.original_network_id},
                         {"service_id", change.service_id},
                         {"service_name", change.after.name},
                         {"before", change.before.channel_id},
                         {"after", change.after.channel_id}});
    }
    json renamed = json::array();
    for (const scan_service_change& change : changes.services_renamed) {
        renamed.push_back({{"original_network_id", change.original_network_id},
                           {"service_id", change.service_id},
                           {"channel_id", change.after.channel_id},
                           {"before", change.before.name},
                           {"after", change.after.name}});
    }
    return {{"channels_added", changes.channels_added},
            {"channels_gone", changes.channels_gone},
            {"services_moved", std::move(moved)},
            {"services_renamed", std::move(renamed)}};
}

void scan_changes_report(const scan_changes& changes, FILE* err) {
    // An empty result still gets its one line, so silence never stands for "no change".
    if (scan_changes_none(changes)) {
        scan_message_put(err, scan_message_no_change);
        return;
    }
    for (const std::string& channel_id : changes.channels_added) {
        scan_message_put(err, scan_message_channel_added, quoted_name(channel_id).c_str());
    }
    for (const std::string& channel_id : changes.channels_gone) {
        scan_message_put(err, scan_message_channel_gone, quoted_name(channel_id).c_str());
    }
    for (const scan_service_change& change : changes.services_moved) {
        // The arguments follow the order of the format's conversions: service, network, name, old
        // channel, new channel. The renamed message below puts the channel ahead of the two names.
        scan_message_put(err, scan_message_service_moved, change.service_id,
                         change.original_network_id, quoted_word(change.after.name).c_str(),
                         quoted_name(change.before.channel_id).c_str(),
                         quoted_name(change.after.channel_id).c_str());
    }
    for (const scan_service_change& change : changes.services_renamed) {
        scan_message_put(err, scan_message_service_renamed, change.service_id,
                         change.original_network_id, quoted_name(change.after.channel_id).c_str(),
                         quoted_word(change.before.name).c_str(),
                         quoted_word(change.after.name).c_str());
    }
}
