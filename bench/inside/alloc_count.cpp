// SPDX-License-Identifier: MIT
// The counting malloc. Defined in the executable, these take the place of
// the C library's for every shared library too (the executable comes
// first in symbol lookup), and hand the work to glibc's own entry points.
// operator new reaches them through malloc.
#include "bench/inside/alloc_count.h"

#include <cerrno>
#include <cstddef>

// A sanitizer's runtime is the process's malloc, and its own start-up
// allocates before anything of the executable's may run: under one there is
// no counting (every figure of allocations reads 0), only the sanitizer's
// heap.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define KVELT_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
#define KVELT_SANITIZED_HEAP 1
#endif
#endif

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* pointer);
}

namespace {

// Static thread-local storage of the executable itself: reaching it
// allocates nothing, so malloc may use it.
thread_local std::uint64_t allocations = 0;

[[maybe_unused]] void Count() { ++allocations; }

}  // namespace

std::uint64_t kvelt::bench::AllocationsSoFar() { return allocations; }

#ifndef KVELT_SANITIZED_HEAP
extern "C" {

void* malloc(std::size_t size) {
    Count();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
    Count();
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, std::size_t size) {
    Count();
    return __libc_realloc(pointer, size);
}

void free(void* pointer) { __libc_free(pointer); }

void* memalign(std::size_t alignment, std::size_t size) {
    Count();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
    Count();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    Count();
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) {
        return EINVAL;
    }
    void* pointer = __libc_memalign(alignment, size);
    if (pointer == nullptr) {
        return ENOMEM;
    }
    *out = pointer;
    return 0;
}

}  // extern "C"
#endif
