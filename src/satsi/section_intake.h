// The way both table stages take a packet into their section buffer.
#pragma once

#include <concepts>
#include <cstdint>

#include "psi/section_buffer.h"
#include "ts/ts_reader.h"

// Pushes the reader's packet, with the reader's checks, into buffer and hands each completed
// section to interpret, pushing again after each, until a push completes none or completes one
// while wanted does not hold. That last section is dropped unread and ends the stage's work on
// the packet: the record stays as that push left it.
void section_intake_packet(int32_t pid, section_buffer& buffer, const ts_reader& reader,
                           std::predicate auto wanted, std::invocable auto interpret) {
    section_buffer_take_sections(pid, buffer, reader.current_packet, ts_reader_checks(reader), [&] {
        if (!wanted()) {
            return false;
        }
        interpret();
        return true;
    });
}
