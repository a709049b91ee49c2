// A preloaded shim that counts the heap allocations of a process and reports the count on
// standard error when the process ends: LD_PRELOAD=libsatsi_count_allocations.so satsi FILE 4
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <unistd.h>

extern "C" {
// glibc's own entry points, which the overrides below forward to.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

// One thread in the program measured; a plain counter is enough.
unsigned long long allocations = 0;
unsigned long long allocated_bytes = 0;

void count(size_t size) {
    ++allocations;
    allocated_bytes += size;
}

// Reports with write(2), which allocates nothing, after everything else has finished.
__attribute__((destructor)) void report() {
    char line[96];
    const int length = std::snprintf(line, sizeof line, "allocations: %llu (%llu bytes)\n",
                                     allocations, allocated_bytes);
    if (length > 0 && write(STDERR_FILENO, line, static_cast<size_t>(length)) < 0) {
        return;
    }
}

} // namespace

extern "C" {

void* malloc(size_t size) noexcept {
    count(size);
    return __libc_malloc(size);
}

void* calloc(size_t count_of, size_t size) noexcept {
    count(count_of * size);
    return __libc_calloc(count_of, size);
}

void* realloc(void* pointer, size_t size) noexcept {
    count(size);
    return __libc_realloc(pointer, size);
}

void* aligned_alloc(size_t alignment, size_t size) noexcept {
    count(size);
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** pointer, size_t alignment, size_t size) noexcept {
    count(size);
    *pointer = __libc_memalign(alignment, size);
    return *pointer == nullptr ? ENOMEM : 0;
}

} // extern "C"
