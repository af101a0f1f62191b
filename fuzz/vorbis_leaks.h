// libvorbisfile loses what it parsed of a chained stream's link when a later link of the stream
// fails to open: ov_open_callbacks fails, has cleared the file, and the blocks are no one's. Each
// such input would leave more allocations than frees, and after a thousand of them libFuzzer
// switches its leak check off for every input. So the targets that open Ogg data note the blocks
// allocated on their thread while an open runs and, when it fails, give back those still live
// that the Ogg and Vorbis libraries allocated themselves; a block that any code of ours allocated
// is never touched, so our own leaks are still found.
#pragma once
#include <dlfcn.h>
#include <sanitizer/allocator_interface.h>
#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace vorbis_leaks {

inline constexpr size_t kMaxNoted = 1 << 16;

struct Noted {
    const volatile void* blocks[kMaxNoted];
    size_t count = 0;
    int thread = -1;  // the sanitizer's number of the noting thread
};

inline Noted& Blocks() {
    static Noted noted;
    return noted;
}

inline thread_local bool t_noting = false;

inline void OnMalloc(const volatile void* block, size_t) {
    Noted& n = Blocks();
    if (t_noting && n.count < kMaxNoted) n.blocks[n.count++] = block;
}
inline void OnFree(const volatile void*) {}

// Once, before the target starts a thread.
inline void Install() {
    if (__sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) == 0) std::abort();
}

// The sanitizer's number of the thread that allocated the block, and the code that called the
// allocator (frame 0 of the allocation's stack is the allocator itself); false when unknown.
inline bool Allocation(const volatile void* block, int* thread, void** caller) {
    void* trace[2];
    return __asan_get_alloc_stack(const_cast<void*>(block), trace, 2, thread) == 2 &&
           (*caller = trace[1]) != nullptr;
}

// True when the Ogg or Vorbis libraries called the allocator for the block on the noting thread.
inline bool AllocatedByLibrary(const volatile void* block) {
    int thread = -1;
    void* caller = nullptr;
    Dl_info info;
    if (!Allocation(block, &thread, &caller) || thread != Blocks().thread ||
        !dladdr(caller, &info) || !info.dli_fname)
        return false;
    const char* base = std::strrchr(info.dli_fname, '/');
    base = base ? base + 1 : info.dli_fname;
    return std::strncmp(base, "libvorbis", 9) == 0 || std::strncmp(base, "libogg", 6) == 0;
}

// Notes the blocks allocated on this thread from here on.
inline void Begin() {
    Noted& n = Blocks();
    void* probe = std::malloc(1);
    void* caller = nullptr;
    if (!probe || !Allocation(probe, &n.thread, &caller)) std::abort();
    std::free(probe);
    n.count = 0;
    t_noting = true;
}

// Stops noting; after a failed open, frees the libraries' blocks that are still live (a block
// noted twice is freed once: it is no longer live the second time).
inline void End(bool failed) {
    t_noting = false;
    Noted& n = Blocks();
    for (size_t i = 0; failed && i < n.count; ++i)
        if (__sanitizer_get_ownership(n.blocks[i]) && AllocatedByLibrary(n.blocks[i]))
            std::free(const_cast<void*>(n.blocks[i]));
    n.count = 0;
}

}  // namespace vorbis_leaks
