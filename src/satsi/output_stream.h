// The stream the program writes its lines to: stdio over a descriptor, whose writes survive a
// signal.
#pragma once

#include <cstdio>

// Opens a write-only stdio stream over fd that retries a write(2) interrupted by a signal
// (EINTR) and goes on after a partial one, so that no buffered byte is lost; line-buffered on a
// terminal, fully buffered elsewhere, as stdout is. Closing the stream leaves fd open. Null when
// the stream cannot be made.
FILE* output_stream_open(int fd);
