// The bytes a test process holds on the heap now, from the allocator in use.
#pragma once
#include <malloc.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime: the allocator replaces malloc's own accounting.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

inline size_t LiveHeapBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    struct mallinfo2 m = ::mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}
