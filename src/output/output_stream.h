// The stream a program writes its output to: stdio over a descriptor, whose writes survive a
// signal and whose first failed write is its last.
#pragma once

#include <cstdio>
#include <span>

// A descriptor written through a stdio stream, and how its writing ended.
struct output_stream {
    int fd;
    int error; // errno of the first write that failed, 0 while none has; then nothing is written
};

// How the stream buffers: as glibc buffers stdout (by line on a terminal, else in blocks of the
// descriptor's st_blksize up to the buffer's size), or always in blocks of the whole buffer.
enum class output_buffering { as_standard_output, whole_buffer };

// Opens a write-only stdio stream over stream.fd, with the caller's buffer, that retries a
// write(2) interrupted by a signal (EINTR) and goes on after a partial one, so that no buffered
// byte is lost; once a write fails it writes nothing more and keeps that write's errno in
// stream.error. Closing it leaves the descriptor open; stream and buffer must outlive it. Null
// when the stream cannot be made.
FILE* output_stream_open(output_stream& stream, std::span<char> buffer, output_buffering buffering);
