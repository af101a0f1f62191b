// Process services: the program's path and the working directory in engine form, the
// single-instance lock file, the heap's keeping of freed memory, system metrics and the calls
// that carry nothing.
#include <fcntl.h>
#include <malloc.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/heap_ahead.h"
#include "platform/win/win.h"
#include "platform/win/win_internal.h"

namespace win {
namespace {

struct LockHandle {
    int fd = -1;
    bool held = false;
};

// Copies `text` with its terminator when it fits; the length, or 0.
uint32_t CopyOut(const std::string& text, char* buffer, uint32_t size) {
    if (!buffer || text.size() + 1 > size) return 0;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return uint32_t(text.size());
}

// True when `dir` is a real directory (not a symbolic link) of this user that nobody else may
// write to: only then can no other user take or block the lock files inside.
bool PrivateDirectory(const std::string& dir) {
    struct stat st;
    return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           !(st.st_mode & (S_IWGRP | S_IWOTH));
}

// The user's cache folder: $XDG_CACHE_HOME when it is an absolute path, else ~/.cache.
std::string CacheHome() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    std::string dir;
    if (home && home[0] == '/') {
        dir = home;
    } else {
        struct passwd entry, *found = nullptr;
        char buffer[4096];
        if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found ||
            !found->pw_dir || found->pw_dir[0] != '/')
            return "";
        dir = found->pw_dir;
    }
    return dir + "/.cache";
}

// The folder of the lock files: the session's runtime folder, else a folder of our own in the
// user's cache folder (made with mode 0700). Both must be private to this user (a runtime folder
// that is not is passed over); empty when no such folder can be had. A shared place such as /tmp is
// never used, since another user could make our folder there first.
std::string RuntimeDirectory() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && xdg[0] == '/' && PrivateDirectory(xdg)) return xdg;
    std::string cache = CacheHome();
    if (cache.empty()) return "";
    mkdir(cache.c_str(), 0700);  // may exist already
    std::string dir = cache + "/quorvel";
    mkdir(dir.c_str(), 0700);
    return PrivateDirectory(dir) ? dir : "";
}

// The lock name becomes one file name: bytes other than letters, digits, space, '.', '_' and '-'
// are written as %XX, so no title can reach outside the folder.
std::string LockFileName(const char* name) {
    std::string out;
    char hex[4];
    for (const char* p = name; *p; ++p) {
        unsigned char b = static_cast<unsigned char>(*p);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
            b == ' ' || b == '_' || b == '-' || (b == '.' && p != name)) {
            out += char(b);
        } else {
            std::snprintf(hex, sizeof hex, "%%%02X", b);
            out += hex;
        }
    }
    return out + ".lock";
}

}  // namespace

// Blocks up to 32 MB come from the heap, and up to 64 MB free at its top stay with the process.
// Setting the thresholds also stops the C library from moving them, as it otherwise does each
// time a large block is freed, which sent every block of the size just freed to the system again.
void KeepFreedMemory() {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

// The blocks are made here, so they come from this thread's heap (the main heap when a program
// calls it first), and are below the size that would be mapped on its own. The helper writes
// one byte a page and frees them; freed, they join into free heap that later blocks are cut from.
void TouchHeapAhead(size_t bytes) {
    constexpr size_t kBlock = 1 << 20, kPage = 4096;
    std::vector<char*> blocks;
    try {
        blocks.reserve(bytes / kBlock + 1);
        for (size_t made = 0; made < bytes; made += kBlock) {
            char* block = static_cast<char*>(std::malloc(kBlock));
            if (!block) break;
            blocks.push_back(block);
        }
        std::thread([blocks] {
            for (char* block : blocks)
                for (size_t at = 0; at < kBlock; at += kPage)
                    static_cast<volatile char*>(block)[at] = 0;
            for (char* block : blocks) std::free(block);
        }).detach();
        return;
    } catch (const std::exception&) {
    }
    // No thread: the blocks go back untouched, and the program runs as without this.
    for (char* block : blocks) std::free(block);
}

uint32_t GetModuleFileName(HINSTANCE, char* buffer, uint32_t size) {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return 0;
    std::string engine;
    if (!core::ToEnginePath(std::string(path, size_t(n)), engine)) return 0;
    return CopyOut(engine, buffer, size);
}

uint32_t GetCurrentDirectory(uint32_t size, char* buffer) {
    char path[PATH_MAX];
    if (!getcwd(path, sizeof path)) return 0;
    std::string engine;
    if (!core::ToEnginePath(path, engine)) return 0;
    return CopyOut(engine, buffer, size);
}

bool SetCurrentDirectory(const char* path) {
    std::string native;
    return path && *path && core::ToNativePath(path, native) && chdir(native.c_str()) == 0;
}

int32_t CoInitializeEx(void*, uint32_t) {
    return 0;
}
void CoUninitialize() {}

HANDLE CreateMutex(void*, bool initialOwner, const char* name) {
    if (!name || !*name) return nullptr;
    std::string dir = RuntimeDirectory();
    if (dir.empty()) return nullptr;
    std::string path = dir + "/" + LockFileName(name);
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return nullptr;
    auto* lock = new LockHandle{fd, false};
    if (initialOwner) WaitForSingleObject(lock, 0);
    return lock;
}

uint32_t WaitForSingleObject(HANDLE handle, uint32_t) {
    auto* lock = static_cast<LockHandle*>(handle);
    if (!lock) return WAIT_FAILED;
    if (lock->held) return WAIT_OBJECT_0;
    if (flock(lock->fd, LOCK_EX | LOCK_NB) == 0) {
        lock->held = true;
        return WAIT_OBJECT_0;
    }
    return WAIT_TIMEOUT;
}

bool CloseHandle(HANDLE handle) {
    auto* lock = static_cast<LockHandle*>(handle);
    if (!lock) return false;
    close(lock->fd);  // releases the lock with the file
    delete lock;
    return true;
}

int GetSystemMetrics(int index) {
    int width = 0, height = 0;
    switch (index) {
        case SM_CXSCREEN:
        case SM_CYSCREEN:
            core::ActiveBackend().ScreenSize(width, height);
            return index == SM_CXSCREEN ? width : height;
        case SM_CXBORDER:
        case SM_CYBORDER:
            return 1;
        case SM_CXFIXEDFRAME:
        case SM_CYFIXEDFRAME:
            return 3;
        case SM_CXEDGE:
        case SM_CYEDGE:
            return 2;
        case SM_CYCAPTION:
        case SM_CYMENU:
            return 19;
        case SM_CXICON:
        case SM_CYICON:
            return 32;
        case SM_CXSMICON:
        case SM_CYSMICON:
            return 16;
        default:
            return 0;
    }
}

}  // namespace win
