// The way both table stages take a packet into their section buffer.
#pragma once

#include <concepts>
#include <cstdint>

#include "psi/section_buffer.h"
#include "ts/ts_packet.h"
#include "ts/ts_packet_checks.h"

// Pushes the packet, with its checks, into buffer and hands each completed section to
// interpret, pushing again after each, until a push completes none or completes one while wanted
// does not hold. That last section is dropped unread and ends the stage's work on the packet:
// the record stays as that push left it.
void section_intake_packet(int32_t pid, section_buffer& buffer, const ts_packet& packet,
                           const ts_packet_checks& checks, std::predicate auto wanted,
                           std::invocable auto interpret) {
    section_buffer_take_sections(pid, buffer, packet, checks, [&] {
        if (!wanted()) {
            return false;
        }
        interpret();
        return true;
    });
}
