// An output stream that takes every byte and keeps none, for running the printing code at full
// speed without a system call or a growing buffer.
#pragma once

#include <cstdio>
#include <stdio_ext.h>

// Opens a write stream whose bytes are dropped; it stays open for the life of the process.
inline FILE* discarding_sink_open() {
    cookie_io_functions_t functions{};
    functions.write = [](void*, const char*, size_t size) { return static_cast<ssize_t>(size); };
    FILE* sink = fopencookie(nullptr, "w", functions);
    if (sink != nullptr) {
        __fsetlocking(sink, FSETLOCKING_BYCALLER); // one thread writes, as to satsi's stdout
    }
    return sink;
}
