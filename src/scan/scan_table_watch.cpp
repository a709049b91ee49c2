/*
 * Judges whether a channel's own NIT and SDT are all it has to give. Pushed packets fill the
 * watch's section buffer, which yields the stream's ids and a lasting flag for SDT other. The
 * query looks those ids up in a gatherer that the push never feeds, so the caller must give it the
 * same reading.
 */
#include "scan/scan_table_watch.h"

#include "ts/broadcast_constants.h"
#include "ts/byte_view.h"

void scan_table_watch_init(scan_table_watch& watch) {
    watch = scan_table_watch{};
    section_buffer_init(watch.sdt_buffer);
}

void scan_table_watch_push(scan_table_watch& watch, const ts_packet& packet,
                           const ts_packet_checks& checks) {
    section_buffer_take_sections(service_description_pid, watch.sdt_buffer, packet, checks, [&] {
        const section_buffer& buffer = watch.sdt_buffer;
        // Any section of an SDT other tells that more may come, whatever its CRC_32.
        if (buffer.table_id == service_description_other_table_id) {
            watch.sdt_other = true;
        } else if (buffer.table_id == service_description_table_id &&
                   watch.own_transport_stream_id < 0) {
            // original_network_id follows the section header of an SDT (ARIB STD-B10).
            byte_cursor fields = byte_cursor_at(byte_view{section_buffer_section(buffer)}, 8);
            const uint32_t original_network_id = byte_cursor_bits(fields, 16);
            // A section too short for the field leaves both ids at -1, so a later one can still
            // set them. Once set they stay until the next init, as 16-bit values are never
            // negative.
            if (!fields.error) {
                watch.own_transport_stream_id = buffer.table_id_extension;
                watch.own_original_network_id = static_cast<int32_t>(original_network_id);
            }
        }
        return true;
    });
}

bool scan_table_watch_own_tables_only(const scan_table_watch& watch,
                                      const catalog_gatherer& gatherer) {
    // One SDT other section settles the answer as false for the rest of the reading; without the
    // ids there are no keys to look up.
    if (watch.sdt_other || watch.own_transport_stream_id < 0) {
        return false;
    }
    // The network_id of BS, CS and terrestrial networks is the original_network_id of their
    // streams.
    const gathered_sub_table* nit =
        catalog_gatherer_find(gatherer, sub_table_key_of_nit(network_information_table_id,
                                                             watch.own_original_network_id));
    const gathered_sub_table* sdt = catalog_gatherer_find(
        gatherer, sub_table_key_of_sdt(service_description_table_id, watch.own_original_network_id,
                                       watch.own_transport_stream_id));
    // A table not gathered yet is null, which counts as incomplete.
    return nit != nullptr && sdt != nullptr && gathered_sub_table_complete(*nit) &&
           gathered_sub_table_complete(*sdt);
}
