// The library's file layer: the search entries, whole-file and streamed reads, temporary copies
// and the Shift-JIS and path helpers. Every name reaches the system through the one path
// resolver, so components match without regard to ASCII case and '\' separates them.
#include "library/core/vesk_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "library/core/log.h"
#include "library/core/vesk.h"
#include "library/core/vesk_locks.h"
#include "library/core/vesk_lzss.h"
#include "library/core/vesk_memory.h"
#include "shared/path_resolver.h"

namespace {

struct SearchEntry {
    std::string prefix;
    std::string archivePath;
    int archive = -1;
    VeskArchiveRecord* directory = nullptr;
    uint32_t count = 0;
};

// A temporary copy still on disk: the path handed out and the system's name for it.
struct TempCopy {
    std::string path;
    std::string osPath;
};

struct FileState {
    SearchEntry entries[VeskFile::kEntryCount];
    std::string subDirectory;
    uint32_t tempCounter = 0;
    std::vector<TempCopy> temps;
};

FileState& S() {
    static FileState state;
    return state;
}

bool Fits(const std::string& text) {
    return text.size() < VeskFile::kPathSize;
}

bool CopyOut(char* destination, const std::string& text) {
    if (!Fits(text)) return false;
    std::memcpy(destination, text.c_str(), text.size() + 1);
    return true;
}

// Copies a text, handing every byte that is not part of a double-byte character to `map`. A lead
// byte just before the terminator is a character of its own.
template <typename Map>
std::string MapSingleBytes(const char* source, Map map) {
    std::string out;
    for (size_t i = 0; source[i] != 0;) {
        const uint8_t c = static_cast<uint8_t>(source[i]);
        if (Vesk::IsSjisLeadByte(c) && source[i + 1] != 0) {
            out += source[i];
            out += source[i + 1];
            i += 2;
        } else {
            out += map(static_cast<char>(c));
            ++i;
        }
    }
    return out;
}

// Archive lookups and the record of a plain file use the name upper-cased with '\' separators.
std::string Normalize(const char* name) {
    return MapSingleBytes(name, [](char c) {
        if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
        return c == '/' ? '\\' : c;
    });
}

// The position of the last real '\' (or '/' when `slash`), npos when there is none.
size_t LastSeparator(const std::string& path, bool slash) {
    size_t cut = std::string::npos;
    for (size_t i = 0; i < path.size();) {
        const uint8_t c = static_cast<uint8_t>(path[i]);
        if (Vesk::IsSjisLeadByte(c) && i + 1 < path.size()) {
            i += 2;
            continue;
        }
        if (c == '\\' || (slash && c == '/')) cut = i;
        ++i;
    }
    return cut;
}

// Opens an engine-form name, relative to the base directory, when it is a regular file whose
// size fits the record's 32 bits. O_NONBLOCK keeps the open itself from waiting on a pipe
// (which is refused once fstat has seen it); reads then block as usual. -1 on failure.
int OpenRegular(const std::string& name, bool write, struct stat* st) {
    Vesk::SetBaseDirectory();
    std::string os;
    if (!QVPath::ToOsPath(name, &os) || os.empty()) return -1;
    const int fd = ::open(os.c_str(), (write ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    bool ok = ::fstat(fd, st) == 0 && S_ISREG(st->st_mode) &&
              static_cast<uint64_t>(st->st_size) <= UINT32_MAX;
    if (ok) {
        const int flags = ::fcntl(fd, F_GETFL);
        ok = flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
    }
    if (!ok) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads exactly `size` bytes from `offset`; false when the file ends first or a read fails.
bool ReadAt(int fd, void* buffer, size_t size, uint64_t offset) {
    uint8_t* p = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const void* buffer, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(buffer);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Reads `size` bytes at `offset` into a new block and unpacks it. The size is that of data the
// file really holds (checked against fstat or at mount), and capped like every unpacked file.
bool LoadBytes(int fd, uint64_t offset, uint32_t size, void** buffer, uint32_t* outSize) {
    if (size > VeskLzss::kMaxUnpackedSize) return false;
    void* data = Vesk::MemAlloc(size != 0 ? size : 1);
    if (data == nullptr) return false;
    if (!ReadAt(fd, data, size, offset)) {
        Vesk::MemFree(data);
        return false;
    }
    *buffer = data;
    *outSize = size;
    return VeskFile::Decode(buffer, outSize);
}

VFILE NewRecord(int fd, const struct stat& st, uint32_t member, uint32_t base, uint32_t size,
                const std::string& path) {
    VFILE file = static_cast<VFILE>(Vesk::MemAlloc(sizeof(VeskFileRecord)));
    if (file == nullptr) {
        ::close(fd);
        return nullptr;
    }
    file->handle = fd;
    file->archiveMember = member;
    file->baseOffset = base;
    file->size = size;
    file->accessTime = st.st_atim;
    file->writeTime = st.st_mtim;
    CopyOut(file->path, path);
    return file;
}

// The search order of Load, GetFilePath and Open: for each entry the plain candidate (prefix,
// common sub-directory, name) and then the archive candidate (sub-directory and name); the bare
// name last. A candidate too long for a path buffer is passed over.
template <typename Plain, typename Archive>
bool Search(const char* name, Plain plain, Archive archive) {
    FileState& s = S();
    for (uint32_t i = 0; i < VeskFile::kEntryCount; ++i) {
        const std::string inArchive = s.subDirectory + name;
        const std::string candidate = s.entries[i].prefix + inArchive;
        if (Fits(candidate) && plain(candidate)) return true;
        if (Fits(inArchive) && archive(inArchive, i)) return true;
    }
    const std::string bare = name;
    return Fits(bare) && plain(bare);
}

const char* (*g_tempNameSource)() = nullptr;

std::string RandomText(size_t length) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    if (g_tempNameSource != nullptr) return g_tempNameSource();
    std::random_device device;
    std::string out;
    for (size_t i = 0; i < length; ++i) out += kLetters[device() % (sizeof kLetters - 1)];
    return out;
}

// The system's temporary folder in engine form, each component as named on disk; ".\" when it
// has no engine form.
std::string TempDirectory() {
    const char* env = std::getenv("TMPDIR");
    std::string os = (env != nullptr && *env != 0) ? env : "/tmp";
    struct stat st;
    if (::stat(os.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) os = "/tmp";
    std::string engine;
    char expanded[VeskFile::kPathSize];
    if (!QVPath::ToEnginePath(os, &engine) || !ExpandLongPath(engine.c_str(), expanded))
        return ".\\";
    return expanded;
}

void ReleaseEntry(SearchEntry& e) {
    if (e.archive >= 0) ::close(e.archive);
    e.archive = -1;
    Vesk::MemFree(e.directory);
    e.directory = nullptr;
    e.count = 0;
    e.archivePath.clear();
}

}  // namespace

namespace VeskFile {

bool Initialize() {
    Vesk::LogTitle("VeskFileクラスの初期化");
    CCriticalSectionLock lock(VeskLock::File);
    for (SearchEntry& e : S().entries) ReleaseEntry(e);
    return true;
}

void Finalize() {
    Vesk::LogTitle("VeskFileクラスの解放");
    CCriticalSectionLock lock(VeskLock::File);
    FileState& s = S();
    for (SearchEntry& e : s.entries) ReleaseEntry(e);
    for (const TempCopy& t : s.temps) ::unlink(t.osPath.c_str());
    s.temps.clear();
}

// ---- the search order --------------------------------------------------------------------

bool Load(const char* name, void** buffer, uint32_t* size) {
    if (name == nullptr || buffer == nullptr || size == nullptr) return false;
    CCriticalSectionLock lock(VeskLock::File);
    return Search(
        name, [&](const std::string& path) { return LoadPlain(path.c_str(), buffer, size); },
        [&](const std::string& member, uint32_t entry) {
            return LoadFromArchive(member.c_str(), entry, buffer, size);
        });
}

bool GetFilePath(char* path, const char* name) {
    if (path == nullptr || name == nullptr) return false;
    CCriticalSectionLock lock(VeskLock::File);
    return Search(
        name,
        [&](const std::string& candidate) {
            struct stat st;
            const int fd = OpenRegular(candidate, false, &st);
            if (fd < 0) return false;
            ::close(fd);
            return CopyOut(path, candidate);
        },
        [&](const std::string& member, uint32_t entry) {
            return LoadFromArchive(member.c_str(), entry, nullptr, nullptr) &&
                   CopyOut(path, member);
        });
}

VFILE Open(const char* name, bool readOnly) {
    if (name == nullptr) return nullptr;
    CCriticalSectionLock lock(VeskLock::File);
    VFILE file = nullptr;
    Search(
        name, [&](const std::string& path) { return (file = OpenPlain(path.c_str(), readOnly)); },
        [&](const std::string& member, uint32_t entry) {
            return (file = OpenFromArchive(member.c_str(), entry, readOnly));
        });
    return file;
}

bool ExistsInArchive(const char* name) {
    if (name == nullptr) return false;
    CCriticalSectionLock lock(VeskLock::File);
    const std::string wanted = Normalize((S().subDirectory + name).c_str());
    for (const SearchEntry& e : S().entries) {
        if (e.archive < 0 || e.count == 0) continue;
        if (FindArchiveEntry(wanted.c_str(), e.count, e.directory, nullptr, nullptr, nullptr))
            return true;
    }
    return false;
}

// ---- temporary copies --------------------------------------------------------------------

// The copy is named "quorvel_<number>_<random>_<last component of the name>" in the temporary
// folder: the number counts the attempts of the run (a failed one uses its number up), the random
// part keeps the name from being guessed in advance, and the file's own name keeps its extension
// for players that go by it. The file is created with O_EXCL, so nothing that already exists (a
// file or a planted link) is ever opened or overwritten; a taken name is simply drawn again.
bool ExtractToTemp(const char* name, char* path) {
    if (name == nullptr || path == nullptr) return false;
    CCriticalSectionLock lock(VeskLock::File);
    FileState& s = S();
    VFILE source = Open(name, false);
    if (source == nullptr) return false;
    const std::string directory = TempDirectory();
    const uint32_t number = s.tempCounter++;
    std::string base = name;
    const size_t cut = LastSeparator(base, true);
    if (cut != std::string::npos) base.erase(0, cut + 1);

    int fd = -1;
    std::string enginePath, osPath;
    for (int attempt = 0; attempt < 64 && fd < 0; ++attempt) {
        char head[64];
        std::snprintf(head, sizeof head, "\\quorvel_%04u_%s_", number, RandomText(6).c_str());
        enginePath = directory + head + base;
        if (!Fits(enginePath) || !QVPath::ToOsPath(enginePath, &osPath)) break;
        fd = ::open(osPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        Close(source);
        return false;
    }
    // A copy that comes out short (the source shrank, the disk is full) is a failure, not a
    // truncated file handed out as good.
    uint64_t copied = 0;
    bool ok = true;
    char chunk[260];
    while (ok) {
        const uint32_t n = Read(source, sizeof chunk, chunk);
        if (n == 0) break;
        ok = WriteAll(fd, chunk, n);
        copied += n;
    }
    ok = ok && copied == GetSize(source);
    if (::close(fd) != 0) ok = false;
    Close(source);
    if (!ok) {
        ::unlink(osPath.c_str());
        return false;
    }
    s.temps.push_back({enginePath, osPath});
    CopyOut(path, enginePath);
    return true;
}

bool DeleteTemp(const char* path) {
    if (path == nullptr) return false;
    CCriticalSectionLock lock(VeskLock::File);
    std::vector<TempCopy>& temps = S().temps;
    for (size_t i = 0; i < temps.size(); ++i) {
        if (temps[i].path != path) continue;
        const bool removed = ::unlink(temps[i].osPath.c_str()) == 0 || errno == ENOENT;
        temps.erase(temps.begin() + static_cast<std::ptrdiff_t>(i));
        return removed;
    }
    return false;
}

// ---- open files --------------------------------------------------------------------------

uint32_t Read(VFILE file, uint32_t count, void* buffer) {
    if (file == nullptr || file->handle < 0 || buffer == nullptr) return 0;
    const off_t position = ::lseek(file->handle, 0, SEEK_CUR);
    const uint64_t end = uint64_t(file->baseOffset) + file->size;
    if (position < 0 || uint64_t(position) >= end) return 0;
    const uint64_t left = end - uint64_t(position);
    uint32_t wanted = count < left ? count : static_cast<uint32_t>(left);
    uint8_t* p = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < wanted) {
        const ssize_t n = ::read(file->handle, p + done, wanted - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<uint32_t>(n);
    }
    return done;
}

bool Seek(VFILE file, int32_t offset, uint32_t origin) {
    if (file == nullptr || file->handle < 0) return false;
    const int64_t base = file->baseOffset;
    const int64_t end = base + file->size;
    int64_t target;
    switch (origin) {
        case 0: {
            const off_t position = ::lseek(file->handle, 0, SEEK_CUR);
            if (position < 0) return false;
            target = int64_t(position) + offset;
            break;
        }
        case 1:
            target = base + offset;
            break;
        case 2:
            target = end + offset;
            break;
        default:
            return true;
    }
    if (target < base || target > end) return false;
    return ::lseek(file->handle, static_cast<off_t>(target), SEEK_SET) >= 0;
}

uint32_t GetSize(VFILE file) {
    return file != nullptr ? file->size : 0;
}

void Close(VFILE file) {
    if (file == nullptr) return;
    if (file->handle >= 0) {
        const timespec times[2] = {file->accessTime, file->writeTime};
        ::futimens(file->handle, times);  // fails harmlessly on a file we do not own
        ::close(file->handle);
    }
    Vesk::MemFree(file);
}

// ---- single candidates -------------------------------------------------------------------

bool LoadPlain(const char* path, void** buffer, uint32_t* size) {
    if (path == nullptr) return false;
    struct stat st;
    const int fd = OpenRegular(path, false, &st);
    if (fd < 0) return false;
    bool ok = true;
    if (buffer != nullptr) {
        uint32_t ignored = 0;
        ok = LoadBytes(fd, 0, static_cast<uint32_t>(st.st_size), buffer,
                       size != nullptr ? size : &ignored);
    }
    ::close(fd);
    return ok;
}

bool LoadFromArchive(const char* name, uint32_t entry, void** buffer, uint32_t* size) {
    if (name == nullptr || entry >= kEntryCount) return false;
    const SearchEntry& e = S().entries[entry];
    if (e.archive < 0) return false;
    uint32_t offset = 0, length = 0;
    if (!FindArchiveEntry(name, e.count, e.directory, &offset, &length, nullptr)) return false;
    if (buffer == nullptr) return true;
    uint32_t ignored = 0;
    return LoadBytes(e.archive, offset, length, buffer, size != nullptr ? size : &ignored);
}

// The name is opened as written (the resolver matches each component without regard to case
// only when the exact one does not exist), so of two files that differ in case the one named is
// read; the record keeps the normalized form.
VFILE OpenPlain(const char* path, bool readOnly) {
    if (path == nullptr) return nullptr;
    const std::string normalized = Normalize(path);
    if (!Fits(normalized)) return nullptr;
    struct stat st;
    const int fd = OpenRegular(path, !readOnly, &st);
    if (fd < 0) return nullptr;
    return NewRecord(fd, st, 0, 0, static_cast<uint32_t>(st.st_size), normalized);
}

VFILE OpenFromArchive(const char* name, uint32_t entry, bool readOnly) {
    if (name == nullptr || entry >= kEntryCount) return nullptr;
    const SearchEntry& e = S().entries[entry];
    uint32_t offset = 0, length = 0;
    if (!FindArchiveEntry(name, e.count, e.directory, &offset, &length, nullptr)) return nullptr;
    struct stat st;
    const int fd = OpenRegular(e.archivePath, !readOnly, &st);
    if (fd < 0) return nullptr;
    // The archive may have changed since it was mounted: the member must still lie inside it.
    if (uint64_t(offset) + length > uint64_t(st.st_size) ||
        ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
        ::close(fd);
        return nullptr;
    }
    return NewRecord(fd, st, 1, offset, length, e.archivePath);
}

// A declared size that the coded bytes cannot produce, or one above the cap, is refused before
// anything is allocated for it; like a stream that ends early it is a decode failure.
bool Decode(void** buffer, uint32_t* size) {
    if (buffer == nullptr || size == nullptr || *buffer == nullptr) return false;
    const uint32_t packedSize = *size;
    const uint32_t declared = LzssGetSize(*buffer, packedSize);
    if (packedSize < 8 || std::memcmp(*buffer, "LZSS", 4) != 0) return true;
    void* unpacked = nullptr;
    bool ok = declared <= VeskLzss::kMaxUnpackedSize &&
              declared <= VeskLzss::MaxDecodedSize(packedSize - 8);
    if (ok) {
        unpacked = Vesk::MemAlloc(declared != 0 ? declared : 1);
        ok = unpacked != nullptr && LzssDecode(*buffer, packedSize, unpacked);
    }
    Vesk::MemFree(*buffer);
    if (!ok) {
        Vesk::MemFree(unpacked);
        *buffer = nullptr;
        *size = 0;
        Vesk::Log(" {");
        Vesk::LogLineBreak();
        Vesk::LogRed("　　ファイルのデコードに失敗");
        Vesk::LogLineBreak();
        Vesk::Log("} ");
        return false;
    }
    *buffer = unpacked;
    *size = declared;
    return true;
}

// ---- archives ----------------------------------------------------------------------------

uint32_t Crc32(const void* bytes, int32_t length) {
    if (bytes == nullptr || length <= 0) return 0;
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    uint32_t crc = 0xFFFFFFFFu;
    for (int32_t i = 0; i < length; ++i) {
        crc ^= p[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// A binary search that narrows the range to at most five records and scans those; mid stays in
// the range on either side, which the narrowing to five records keeps from looping.
bool FindArchiveEntry(const char* name, uint32_t count, const VeskArchiveRecord* directory,
                      uint32_t* offset, uint32_t* size, uint32_t* extra) {
    if (name == nullptr || directory == nullptr || count == 0) return false;
    const std::string normalized = Normalize(name);
    const uint32_t crc = Crc32(normalized.data(), static_cast<int32_t>(normalized.size()));
    uint32_t lo = 0, hi = count - 1;
    if (crc < directory[lo].crc || crc > directory[hi].crc) return false;
    const VeskArchiveRecord* found = nullptr;
    while (found == nullptr) {
        const uint32_t d = hi - lo;
        const uint32_t mid = lo + d / 2;
        if (d < 5) {
            for (uint32_t i = lo; i <= hi && found == nullptr; ++i)
                if (directory[i].crc == crc) found = &directory[i];
            if (found == nullptr) return false;
            break;
        }
        if (directory[mid].crc == crc) {
            found = &directory[mid];
        } else if (crc < directory[mid].crc) {
            hi = mid;
        } else {
            lo = mid;
        }
        if (lo > hi) return false;
    }
    if (offset != nullptr) *offset = found->offset;
    if (size != nullptr) *size = found->size;
    if (extra != nullptr) *extra = found->extra;
    return true;
}

bool SetDirectory(uint32_t entry, const char* prefix) {
    if (entry >= kEntryCount || prefix == nullptr || !Fits(prefix)) return false;
    CCriticalSectionLock lock(VeskLock::File);
    S().entries[entry].prefix = prefix;
    return true;
}

bool SetSubDirectory(const char* directory) {
    if (directory == nullptr || !Fits(directory)) return false;
    CCriticalSectionLock lock(VeskLock::File);
    S().subDirectory = directory;
    return true;
}

bool MountArchive(uint32_t entry, const char* archivePath, const VeskArchiveRecord* records,
                  uint32_t count) {
    if (entry >= kEntryCount || archivePath == nullptr || !Fits(archivePath)) return false;
    if (count > 0 && records == nullptr) return false;
    CCriticalSectionLock lock(VeskLock::File);
    struct stat st;
    const int fd = OpenRegular(archivePath, false, &st);
    if (fd < 0) return false;
    bool ok = true;
    for (uint32_t i = 0; i < count && ok; ++i) {
        ok = uint64_t(records[i].offset) + records[i].size <= uint64_t(st.st_size) &&
             (i == 0 || records[i].crc > records[i - 1].crc);
    }
    VeskArchiveRecord* copy = nullptr;
    if (ok && count > 0) {
        copy = static_cast<VeskArchiveRecord*>(
            Vesk::MemAlloc(size_t(count) * sizeof(VeskArchiveRecord)));
        ok = copy != nullptr;
        if (ok) std::memcpy(copy, records, size_t(count) * sizeof(VeskArchiveRecord));
    }
    if (!ok) {
        ::close(fd);
        return false;
    }
    SearchEntry& e = S().entries[entry];
    ReleaseEntry(e);
    e.archivePath = archivePath;
    e.archive = fd;
    e.directory = copy;
    e.count = count;
    return true;
}

void UnmountArchive(uint32_t entry) {
    if (entry >= kEntryCount) return;
    CCriticalSectionLock lock(VeskLock::File);
    ReleaseEntry(S().entries[entry]);
}

}  // namespace VeskFile

void VeskFile::test::SetTempNameSource(const char* (*source)()) {
    g_tempNameSource = source;
}

// ---- Shift-JIS and path helpers ----------------------------------------------------------

namespace Vesk {

bool IsSjisLeadByte(uint8_t byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFE);
}

int ReadSjisChar(const char* text, uint16_t* code) {
    uint16_t value = 0;
    int length = 0;
    if (text != nullptr) {
        const uint8_t first = static_cast<uint8_t>(text[0]);
        if (IsSjisLeadByte(first) && text[1] != 0) {
            value = static_cast<uint16_t>(first << 8 | static_cast<uint8_t>(text[1]));
            length = 2;
        } else {
            value = first;
            length = 1;
        }
    }
    if (code != nullptr) *code = value;
    return length;
}

uint16_t GetSjisCode(const char* text) {
    uint16_t code = 0;
    ReadSjisChar(text, &code);
    return code;
}

bool ToUpperPath(char* destination, const char* source, size_t size) {
    if (destination == nullptr || source == nullptr) return false;
    const std::string out = Normalize(source);
    if (out.size() >= size) return false;
    std::memcpy(destination, out.c_str(), out.size() + 1);
    return true;
}

bool ReplaceChar(char* destination, const char* source, char newByte, char oldByte, size_t size) {
    if (destination == nullptr || source == nullptr) return false;
    const std::string out =
        MapSingleBytes(source, [&](char c) { return c == oldByte ? newByte : c; });
    if (out.size() >= size) return false;
    std::memcpy(destination, out.c_str(), out.size() + 1);
    return true;
}

}  // namespace Vesk

namespace {

// The name on disk of the last component of a path that exists, looked up through the resolver;
// false when the component is empty or does not exist.
bool NameOnDisk(const std::string& path, std::string* name) {
    std::string os;
    struct stat st;
    if (!QVPath::ToOsPath(path, &os) || ::stat(os.c_str(), &st) != 0) return false;
    const size_t slash = os.rfind('/');
    return QVPath::ToEnginePath(slash == std::string::npos ? os : os.substr(slash + 1), name);
}

std::string Expand(const std::string& path) {
    const size_t cut = LastSeparator(path, false);
    if (cut == std::string::npos) return path;
    const std::string parent = Expand(path.substr(0, cut));
    std::string name;
    if (cut + 1 == path.size() || !NameOnDisk(path, &name)) return parent;
    return parent + "\\" + name;
}

}  // namespace

bool ExpandLongPath(const char* path, char* longPath) {
    if (path == nullptr || longPath == nullptr) return false;
    longPath[0] = 0;
    const std::string source = path;
    if (!Fits(source)) return false;
    return CopyOut(longPath, Expand(source));
}
