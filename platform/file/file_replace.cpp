// Whole-file replacement through an exclusive temporary file in the target's folder.
#include "platform/file/file_replace.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

namespace PlatformFile {
namespace {

// Closes a descriptor on every way out of a scope.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// 64 random bits for a temporary name: the kernel's generator, else the clock and a counter,
// which is still unique within the process; O_EXCL settles any collision.
uint64_t RandomBits() {
    uint64_t v = 0;
    if (::getrandom(&v, sizeof v, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof v)) return v;
    static std::atomic<uint64_t> counter{0};
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    v = static_cast<uint64_t>(ts.tv_nsec) ^ (static_cast<uint64_t>(ts.tv_sec) << 30) ^
        (static_cast<uint64_t>(::getpid()) << 48) ^ (counter++ * 0x9E3779B97F4A7C15ull);
    return v;
}

bool WriteAll(int fd, std::string_view data) {
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

int ReplaceFile(const char* path, std::string_view data) {
    if (path == nullptr || *path == 0) return ENOENT;
    const std::string full(path);
    const size_t slash = full.rfind('/');
    const std::string dir =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : full.substr(0, slash));
    const std::string base = slash == std::string::npos ? full : full.substr(slash + 1);
    if (base.empty() || base == "." || base == "..") return EISDIR;

    Fd folder;
    folder.fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder.fd < 0) return errno;

    // What the name holds now decides whether it may be replaced at all.
    struct stat st;
    bool exists = false;
    if (::fstatat(folder.fd, base.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(st.st_mode)) return EISDIR;
        if (S_ISLNK(st.st_mode)) return ELOOP;
        if (!S_ISREG(st.st_mode)) return EINVAL;
        exists = true;
    } else if (errno != ENOENT) {
        return errno;
    }

    // A fresh name that nothing else can hold: O_EXCL never opens an existing file or follows
    // a link planted under the name.
    std::string temp;
    Fd out;
    for (int attempt = 0; attempt < 16 && out.fd < 0; ++attempt) {
        char name[40];
        std::snprintf(name, sizeof name, ".qv-%016llx.tmp",
                      static_cast<unsigned long long>(RandomBits()));
        temp = name;
        out.fd = ::openat(folder.fd, temp.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (out.fd < 0 && errno != EEXIST) return errno;
    }
    if (out.fd < 0) return EEXIST;

    int error = 0;
    if (exists && ::fchmod(out.fd, st.st_mode & 07777) != 0) error = errno;
    if (error == 0 && !WriteAll(out.fd, data)) error = errno;
    if (error == 0 && ::fsync(out.fd) != 0) error = errno;
    const int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::renameat(folder.fd, temp.c_str(), folder.fd, base.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlinkat(folder.fd, temp.c_str(), 0);
        return error;
    }
    // The new name must survive a crash too. Some file systems cannot flush a folder; the file
    // itself is on disk by now, so only a real failure counts.
    if (::fsync(folder.fd) != 0 && errno != EINVAL && errno != EROFS) return errno;
    return 0;
}

}  // namespace PlatformFile
