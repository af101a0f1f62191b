// Heap allocations of a benchmark, counted by replacing the global allocation functions, each
// thread apart so that the engine's other threads do not blur the figure. Include it in one file
// of the benchmark only, and read AllocationCount() around what is measured.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <new>

inline thread_local uint64_t t_allocation_count = 0;

// The allocations made so far by the calling thread.
inline uint64_t AllocationCount() {
    return t_allocation_count;
}

void* operator new(size_t size) {
    ++t_allocation_count;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}
