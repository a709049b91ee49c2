// The way both table stages take a packet into their section buffer.
#pragma once

#include <concepts>
#include <cstdint>

#include "psi/section_buffer.h"
#include "ts/ts_reader.h"

// Pushes the reader's packet into buffer, again after every section it completes, and hands
// each completed section to interpret while wanted holds. A section completed while wanted does
// not hold is dropped unread and ends the work on this packet, leaving buffer as that push left
// it: the stage has nothing to take from the rest of the packet.
void section_intake_packet(int32_t pid, section_buffer& buffer, const ts_reader& reader,
                           std::predicate auto wanted, std::invocable auto interpret) {
    while (section_buffer_push(pid, buffer, reader) == 1) {
        if (!wanted()) {
            return;
        }
        interpret();
    }
}
