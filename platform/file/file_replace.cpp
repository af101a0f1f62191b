// Whole-file replacement through an exclusive temporary file in the target's folder, and the
// write root that holds a title's writes inside its own folder tree.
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
#include <vector>

#include "platform/file/failure_cause.h"

namespace PlatformFile {
namespace {

std::string& WriteRoot() {
    static std::string root;
    return root;
}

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

// The non-empty components of a path other than ".".
std::vector<std::string> Components(const std::string& path) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string part = path.substr(i, j - i);
        if (!part.empty() && part != ".") parts.push_back(part);
        i = j + 1;
    }
    return parts;
}

// Opens the folder `dir` for writing into it. Without a write root the path is followed as the
// system follows it. With one, `dir` must name the root or a folder under it without "..":
// the root is opened and each folder below it entered without following a link, so neither a
// name nor a link planted in the tree leads out of it. Returns the descriptor or -errno.
int OpenFolder(const std::string& dir) {
    const std::string& root = WriteRoot();
    if (root.empty()) {
        int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        return fd >= 0 ? fd : -errno;
    }
    std::string absolute = dir;
    if (dir.empty() || dir[0] != '/') {
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd)) return -errno;
        absolute = std::string(cwd) + "/" + dir;
    }
    const std::vector<std::string> rootParts = Components(root);
    const std::vector<std::string> parts = Components(absolute);
    if (parts.size() < rootParts.size()) return -kOutsideWriteRoot;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i] == "..") return -kOutsideWriteRoot;
        if (i < rootParts.size() && parts[i] != rootParts[i]) return -kOutsideWriteRoot;
    }
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -errno;
    for (size_t i = rootParts.size(); i < parts.size(); ++i) {
        int next = ::openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int error = errno;
        struct stat st;
        if (next < 0 && ::fstatat(fd, parts[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(st.st_mode))
            error = kOutsideWriteRoot;  // a link is never followed, wherever it points
        ::close(fd);
        if (next < 0) return -error;
        fd = next;
    }
    return fd;
}

// What `base` in `folder` holds now decides whether it may be replaced at all: 0 for nothing
// or a regular file (its mode in `mode`, else 0), or the refusal.
int CheckTarget(int folder, const std::string& base, mode_t* mode) {
    struct stat st;
    *mode = 0;
    if (::fstatat(folder, base.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(st.st_mode)) return EISDIR;
        if (S_ISLNK(st.st_mode)) return ELOOP;
        if (!S_ISREG(st.st_mode)) return EINVAL;
        *mode = st.st_mode & 07777;
        return 0;
    }
    return errno == ENOENT ? 0 : errno;
}

}  // namespace

void SetWriteRoot(const std::string& root) {
    WriteRoot() = root;
}

// A folder that cannot be opened for another reason (missing, not a folder) holds nothing to
// read: the read itself fails then.
bool InsideWriteRoot(const char* path) {
    if (WriteRoot().empty() || path == nullptr || *path == 0) return true;
    const std::string full(path);
    const size_t slash = full.rfind('/');
    const std::string dir =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : full.substr(0, slash));
    const std::string base = slash == std::string::npos ? full : full.substr(slash + 1);
    if (base == "..") return false;
    const int folder = OpenFolder(dir);
    if (folder < 0) return folder != -kOutsideWriteRoot;
    struct stat st;
    const bool link = !base.empty() &&
                      ::fstatat(folder, base.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                      S_ISLNK(st.st_mode);
    ::close(folder);
    return !link;
}

int ReplacingFile::Fail(int error) {
    Abandon();
    return error;
}

int ReplacingFile::Begin(const char* path) {
    Abandon();
    if (path == nullptr || *path == 0) return ENOENT;
    const std::string full(path);
    const size_t slash = full.rfind('/');
    const std::string dir =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : full.substr(0, slash));
    base_ = slash == std::string::npos ? full : full.substr(slash + 1);
    if (base_.empty() || base_ == "." || base_ == "..") return EISDIR;

    folder_ = OpenFolder(dir);
    if (folder_ < 0) {
        const int error = -folder_;
        folder_ = -1;
        return error;
    }
    mode_t mode;
    if (int error = CheckTarget(folder_, base_, &mode)) return Fail(error);

    // A fresh name that nothing else can hold: O_EXCL never opens an existing file or follows
    // a link planted under the name.
    for (int attempt = 0; attempt < 16 && out_ < 0; ++attempt) {
        char name[40];
        std::snprintf(name, sizeof name, ".qv-%016llx.tmp",
                      static_cast<unsigned long long>(RandomBits()));
        temp_ = name;
        out_ = ::openat(folder_, temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0666);
        if (out_ < 0 && errno != EEXIST) {
            const int error = errno;
            temp_.clear();
            return Fail(error);
        }
    }
    if (out_ < 0) {
        temp_.clear();
        return Fail(EEXIST);
    }
    return 0;
}

int ReplacingFile::Append(std::string_view data) {
    if (out_ < 0) return EBADF;
    if (!WriteAll(out_, data)) return Fail(errno);
    return 0;
}

int ReplacingFile::Truncate() {
    if (out_ < 0) return EBADF;
    if (::ftruncate(out_, 0) != 0 || ::lseek(out_, 0, SEEK_SET) != 0) return Fail(errno);
    return 0;
}

int ReplacingFile::ReadBack(std::string* out) const {
    out->clear();
    if (out_ < 0) return EBADF;
    char buffer[65536];
    for (off_t at = 0;;) {
        ssize_t n = ::pread(out_, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        out->append(buffer, size_t(n));
        at += n;
    }
}

int ReplacingFile::Commit() {
    if (out_ < 0) return EBADF;
    // The target is looked at again: it may have changed while the stream was open.
    mode_t mode;
    if (int error = CheckTarget(folder_, base_, &mode)) return Fail(error);
    if (mode != 0 && ::fchmod(out_, mode) != 0) return Fail(errno);
    if (::fsync(out_) != 0) return Fail(errno);
    const int fd = out_;
    out_ = -1;
    if (::close(fd) != 0) return Fail(errno);
    if (::renameat(folder_, temp_.c_str(), folder_, base_.c_str()) != 0) return Fail(errno);
    temp_.clear();
    // The new name must survive a crash too. Some file systems cannot flush a folder; the file
    // itself is on disk by now, so only a real failure counts.
    int error = 0;
    if (::fsync(folder_) != 0 && errno != EINVAL && errno != EROFS) error = errno;
    Abandon();
    return error;
}

void ReplacingFile::Abandon() {
    if (out_ >= 0) ::close(out_);
    out_ = -1;
    if (folder_ >= 0) {
        if (!temp_.empty()) ::unlinkat(folder_, temp_.c_str(), 0);
        ::close(folder_);
    }
    folder_ = -1;
    temp_.clear();
}

int ReplaceFile(const char* path, std::string_view data) {
    ReplacingFile file;
    int error = file.Begin(path);
    if (error == 0) error = file.Append(data);
    if (error == 0) error = file.Commit();
    if (error != 0) SetFailureCause(WriteFailureCause(error));
    return error;
}

}  // namespace PlatformFile
