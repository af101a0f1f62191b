// Process services: the program's path and the working directory in engine form, the
// single-instance lock file, the heap's keeping of freed memory, system metrics, standard error
// kept quiet for a probe, and the calls that carry nothing.
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
    std::string path;
};

int OpenLockFile(const std::string& path) {
    return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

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
// calls it first), and are below the size that would be mapped on its own. They are freed at
// once, before the program makes any block of its own, so they join into free heap that later
// blocks are cut from, and the program's blocks never lie beyond them; the helper then has the
// kernel fault in those pages without writing to them, so it cannot disturb a block the program
// has meanwhile made there. Whenever the helper runs, the process ends up with the same pages:
// its peak memory does not depend on how soon the helper ran, and the helper is waited for when
// the process exits. Kernels without MADV_POPULATE_WRITE (before 5.14) touch nothing ahead.
void TouchHeapAhead(size_t bytes) {
    constexpr size_t kBlock = 1 << 20;
    static struct Helper {
        std::thread thread;
        ~Helper() {
            if (thread.joinable()) thread.join();
        }
    } helper;
    if (helper.thread.joinable()) helper.thread.join();  // an earlier call's
    try {
        std::vector<std::pair<uintptr_t, uintptr_t>> ranges;
        ranges.reserve(bytes / kBlock + 1);
        std::vector<char*> blocks;
        blocks.reserve(bytes / kBlock + 1);
        for (size_t made = 0; made < bytes; made += kBlock) {
            char* block = static_cast<char*>(std::malloc(kBlock));
            if (!block) break;
            blocks.push_back(block);
        }
        const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
        for (char* block : blocks) {
            const uintptr_t from = (uintptr_t(block) + page - 1) & ~(page - 1);
            const uintptr_t to = (uintptr_t(block) + kBlock) & ~(page - 1);
            if (from < to) ranges.emplace_back(from, to);
            std::free(block);
        }
        helper.thread = std::thread([ranges = std::move(ranges)] {
            for (const auto& [from, to] : ranges)
                if (madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) != 0 &&
                    errno == EINVAL)
                    return;
        });
    } catch (const std::exception&) {
        // No thread: nothing is touched ahead, and the program runs as without this.
    }
}

namespace {
std::string g_programPath;  // test host: the program's path in place of its own (SetProgramPath)
}  // namespace

uint32_t GetModuleFileName(HINSTANCE, char* buffer, uint32_t size) {
    std::string native = g_programPath;
    if (native.empty()) {
        char path[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        if (n <= 0) return 0;
        native.assign(path, size_t(n));
    }
    std::string engine;
    if (!core::ToEnginePath(native, engine)) return 0;
    return CopyOut(engine, buffer, size);
}

namespace test {
void SetProgramPath(const std::string& osPath) {
    g_programPath = osPath;
}
}  // namespace test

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
    int fd = OpenLockFile(path);
    if (fd < 0) return nullptr;
    auto* lock = new LockHandle{fd, false, path};
    if (initialOwner) WaitForSingleObject(lock, 0);
    return lock;
}

// The holder removes the lock file when it lets go (CloseHandle), so a lock taken may be on a
// file that is gone from the folder, or was replaced there by a newer one that another handle
// may hold: a lock counts only on the file that has the name now, and is tried again on that.
uint32_t WaitForSingleObject(HANDLE handle, uint32_t) {
    auto* lock = static_cast<LockHandle*>(handle);
    if (!lock) return WAIT_FAILED;
    if (lock->held) return WAIT_OBJECT_0;
    for (int tries = 0; tries < 8; ++tries) {
        if (flock(lock->fd, LOCK_EX | LOCK_NB) != 0) return WAIT_TIMEOUT;
        struct stat locked, named;
        if (fstat(lock->fd, &locked) == 0 && lstat(lock->path.c_str(), &named) == 0 &&
            locked.st_dev == named.st_dev && locked.st_ino == named.st_ino) {
            lock->held = true;
            return WAIT_OBJECT_0;
        }
        const int fd = OpenLockFile(lock->path);
        if (fd < 0) break;
        close(lock->fd);
        lock->fd = fd;
    }
    flock(lock->fd, LOCK_UN);
    return WAIT_TIMEOUT;
}

// A held lock's file is removed before the lock is let go, so nothing of the run is left in the
// folder, and no one can take the lock on it in between (they retry on the name).
bool CloseHandle(HANDLE handle) {
    auto* lock = static_cast<LockHandle*>(handle);
    if (!lock) return false;
    if (lock->held) unlink(lock->path.c_str());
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

// ---- standard error ----

namespace {
// The real standard error while it is quiet, else -1. The lock is never destroyed: an end on
// another thread may write while the process ends.
pthread_mutex_t g_stderrLock = PTHREAD_MUTEX_INITIALIZER;
int g_realStderr = -1;
}  // namespace

QuietStandardError::QuietStandardError() {
    pthread_mutex_lock(&g_stderrLock);
    const int saved = fcntl(2, F_DUPFD_CLOEXEC, 3);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0 && dup2(null, 2) == 2)
        g_realStderr = saved;
    else if (saved >= 0)
        close(saved);
    if (null >= 0) close(null);
    pthread_mutex_unlock(&g_stderrLock);
}

QuietStandardError::~QuietStandardError() {
    pthread_mutex_lock(&g_stderrLock);
    if (g_realStderr >= 0) {
        dup2(g_realStderr, 2);
        close(g_realStderr);
        g_realStderr = -1;
    }
    pthread_mutex_unlock(&g_stderrLock);
}

void WriteStandardError(const char* text, size_t size) {
    pthread_mutex_lock(&g_stderrLock);
    const int fd = g_realStderr >= 0 ? g_realStderr : 2;
    while (size > 0) {
        const ssize_t n = write(fd, text, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text += n;
        size -= size_t(n);
    }
    pthread_mutex_unlock(&g_stderrLock);
}

}  // namespace win
