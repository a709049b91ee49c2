// The fixed numbers of the broadcast that every layer shares: the PIDs of the tables, their
// table_ids, the descriptor tags and the shortest sections, as ISO/IEC 13818-1 (2.4.4, tables
// 2-3 and 2-31) and ARIB STD-B10 (the PID, table_id and descriptor_tag allocations) give them.
#pragma once

#include <cstdint>

// PIDs.
inline constexpr int32_t program_association_pid = 0x0000;
inline constexpr int32_t network_information_pid = 0x0010; // NIT
inline constexpr int32_t service_description_pid = 0x0011; // SDT (and BAT)
inline constexpr int32_t event_information_pid = 0x0012;   // EIT
inline constexpr int32_t ts_null_pid = 0x1FFF;             // null packets

// table_ids.
inline constexpr int32_t network_information_table_id = 0x40;       // NIT actual network
inline constexpr int32_t network_information_other_table_id = 0x41; // NIT other network
inline constexpr int32_t service_description_table_id = 0x42;       // SDT actual stream
inline constexpr int32_t service_description_other_table_id = 0x46; // SDT other stream

// descriptor_tags.
inline constexpr int32_t network_name_descriptor_tag = 0x40;
inline constexpr int32_t service_list_descriptor_tag = 0x41;
inline constexpr int32_t satellite_delivery_system_descriptor_tag = 0x43;
inline constexpr int32_t cable_delivery_system_descriptor_tag = 0x44;
inline constexpr int32_t service_descriptor_tag = 0x48;
inline constexpr int32_t ts_information_descriptor_tag = 0xCD;
inline constexpr int32_t terrestrial_delivery_system_descriptor_tag = 0xFA;
inline constexpr int32_t partial_reception_descriptor_tag = 0xFB;

// service_type of a digital television service (service descriptor).
inline constexpr int32_t digital_television_service_type = 0x01;

// The shortest section_length with every fixed field and the CRC_32: a NIT with its two loop
// lengths and empty loops, an SDT with original_network_id and no service.
inline constexpr int32_t nit_min_section_length = 13;
inline constexpr int32_t sdt_min_section_length = 12;
