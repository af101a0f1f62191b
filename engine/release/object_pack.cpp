// Object-file discovery, header decoding and range reads over the scrambled layout.
#include "engine/release/object_pack.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/release/script_object.h"
#include "engine/script/func_set.h"
#include "engine/script/reporters.h"
#include "engine/script/script.h"
#include "shared/encryption_file.h"
#include "shared/path_resolver.h"
#include "shared/text_utils.h"

namespace {

// magic (3) + header length (4) + entry count (4)
constexpr uint32_t kMinHeader = 11;
// The head that holds the key pair of a file of any length: the pair lies within the first
// kKeyOffset + 2 stored bytes of a long file, and a short file is shorter than that.
constexpr uint32_t kHeadBytes = EncryptionFile::kLongThreshold + 2;

const char* const kMagic[kPackKinds] = {"QVS", "QVI", "QVA", "QVM"};
const char* const kHeaderTag[kPackKinds] = {"QVScriptList::ReadHeader", "QVLayer::ReadHeader",
                                            "QVSound::ReadHeader", "QVMovie::ReadHeader"};

QVPack g_packs[kPackKinds];
using HeaderReader = bool (*)(QVPackKind kind, QVPackFile& file);
const HeaderReader kReaders[kPackKinds] = {ReadScriptHeader, ReadMediaHeader, ReadMediaHeader,
                                           ReadMediaHeader};

struct FileCloser {
    std::FILE* f;
    ~FileCloser() {
        if (f) std::fclose(f);
    }
};

std::FILE* OpenForRead(const std::string& engine_path, uint64_t* size) {
    std::string os;
    if (!QVPath::ToOsPath(engine_path, &os)) return nullptr;
    std::FILE* f = std::fopen(os.c_str(), "rb");
    if (!f) return nullptr;
    struct stat st;
    if (::fstat(::fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        return nullptr;
    }
    *size = static_cast<uint64_t>(st.st_size);
    return f;
}

bool ReadAt(std::FILE* f, uint64_t at, char* out, size_t n) {
    if (n == 0) return true;
    return std::fseek(f, static_cast<long>(at), SEEK_SET) == 0 && std::fread(out, 1, n, f) == n;
}

// The stored bytes of logical range [offset, offset + size) of a file of n data bytes, the key
// pair left out: one piece when the range lies on one side of the pair, two around it otherwise.
// 0 success, else which piece came short (1 the only or first piece, 2 the second).
int ReadLogical(std::FILE* f, uint64_t n, uint64_t offset, uint64_t size, char* out) {
    const uint64_t p = EncryptionFile::KeyPosition(static_cast<uint32_t>(n));
    if (offset >= p) return ReadAt(f, offset + 2, out, size) ? 0 : 1;
    const uint64_t first = offset + size <= p ? size : p - offset;
    if (!ReadAt(f, offset, out, first)) return 1;
    return ReadAt(f, p + 2, out + first, size - first) ? 0 : 2;
}

}  // namespace

int QVPackFile::EncryptionFileHeaderOpen(const char* name) {
    if (open_) Reset();
    magic_.clear();
    uint64_t stored = 0;
    FileCloser f{OpenForRead(name, &stored)};
    if (!f.f) {
        ReportInternalError("QVFile::EncryptionFileHeaderOpen(3)\n");
        return -1;
    }
    char head[kHeadBytes];
    const size_t got = std::fread(head, 1, sizeof head, f.f);
    if (got < 9 || stored < kMinHeader + 2 || stored - 2 > INT32_MAX) return 1;
    uint8_t key, step;
    if (!EncryptionFile::ReadKey(std::string_view(head, got), stored, &key, &step)) return 1;
    const uint64_t n = stored - 2;
    // The first 7 logical bytes: magic and header length.
    char first[7];
    if (ReadLogical(f.f, n, 0, sizeof first, first) != 0) return 1;
    EncryptionFile::Apply(key, step, 0, reinterpret_cast<uint8_t*>(first), sizeof first);
    const std::string magic(first, 3);
    bool known = false;
    for (const char* m : kMagic) known = known || magic == m;
    if (!known) return 1;
    int32_t h;
    std::memcpy(&h, first + 3, sizeof h);
    if (h < static_cast<int32_t>(kMinHeader) || static_cast<uint64_t>(h) > n) return 1;
    std::string header(static_cast<size_t>(h), '\0');
    if (ReadLogical(f.f, n, 0, header.size(), header.data()) != 0) {
        ReportInternalError("QVFile::EncryptionFileHeaderOpen(5)\n");
        return -1;
    }
    EncryptionFile::Apply(key, step, 0, reinterpret_cast<uint8_t*>(header.data()), header.size());
    key_ = key;
    step_ = step;
    stored_size_ = stored;
    magic_ = magic;
    name_ = name;
    mode_ = kFileRead | kFileBinary;
    SetContent(std::move(header));
    open_ = true;
    return 0;
}

bool QVPackFile::Covers(int64_t offset, int64_t size) const {
    return offset >= 0 && size >= 0 && stored_size_ >= 2 &&
           static_cast<uint64_t>(offset) + static_cast<uint64_t>(size) <= stored_size_ - 2;
}

bool QVPackFile::EncryptionFileRead(const std::string& path, uint32_t offset, uint32_t size,
                                    char* buffer) const {
    uint64_t stored = 0;
    FileCloser f{OpenForRead(path, &stored)};
    if (!f.f) {
        ReportInternalError("QVFile::EncryptionFileRead(1)\n");
        return false;
    }
    // A file replaced or cut since the scan would have its key pair elsewhere.
    if (stored != stored_size_ || !Covers(offset, size)) {
        ReportInternalError("QVFile::EncryptionFileRead(7)\n");
        return false;
    }
    switch (ReadLogical(f.f, stored - 2, offset, size, buffer)) {
        case 0:
            break;
        case 1:
            ReportInternalError(
                offset >= EncryptionFile::KeyPosition(static_cast<uint32_t>(stored - 2))
                    ? "QVFile::EncryptionFileRead(7)\n"
                    : "QVFile::EncryptionFileRead(3)\n");
            return false;
        default:
            ReportInternalError("QVFile::EncryptionFileRead(5)\n");
            return false;
    }
    EncryptionFile::Apply(key_, step_, offset, reinterpret_cast<uint8_t*>(buffer), size);
    return true;
}

QVPack& GetPack(QVPackKind kind) {
    return g_packs[kind];
}

void ClosePack(QVPackKind kind) {
    QVPack& pack = g_packs[kind];
    pack.path.clear();
    pack.file.reset();
    pack.index.clear();
}

int ReadPackEntry(QVPackFile& file, std::string* name, QVPackEntry* entry) {
    int32_t length = 0;
    if (file.Read("%i", &length) <= 0) return 1;
    int32_t offset = 0, size = 0;
    std::string raw;
    if (length < 0 || file.ReadBytes(static_cast<uint32_t>(length), &raw) < 0 ||
        file.Read("%i%i", &offset, &size) <= 0 || !file.Covers(offset, size))
        return 2;
    *name = LowerPackName(raw);
    entry->offset = static_cast<uint32_t>(offset);
    entry->size = static_cast<uint32_t>(size);
    return 0;
}

bool ReadMediaHeader(QVPackKind kind, QVPackFile& file) {
    auto fail = [kind](int n) {
        std::string tag = std::string(kHeaderTag[kind]) + "(" + std::to_string(n) + ")\n";
        ReportInternalError("%s", tag.c_str());
        return false;
    };
    file.Seek(7, 0);
    int32_t count = 0;
    if (file.Read("%i", &count) <= 0 || count < 0) return fail(1);
    PackIndex& index = g_packs[kind].index;
    for (int32_t i = 0; i < count; ++i) {
        std::string name;
        QVPackEntry entry;
        const int r = ReadPackEntry(file, &name, &entry);
        if (r != 0) return fail(r + 1);
        index.emplace(std::move(name), entry);
    }
    return true;
}

bool ScanObjectPacks() {
    std::string dir;
    std::vector<QVPath::DirectoryEntry> entries;
    if (!QVPath::CurrentDirectory(&dir) || !QVPath::ListDirectory(dir, &entries)) return false;
    dir += '\\';
    bool seen[kPackKinds] = {false, false, false, false};
    uint32_t seenCount = 0;
    for (const QVPath::DirectoryEntry& e : entries) {
        if (seenCount == kPackKinds) break;
        if (e.directory) continue;
        auto file = std::make_unique<QVPackFile>();
        const std::string path = dir + e.name;
        if (file->EncryptionFileHeaderOpen(path.c_str()) != 0) continue;
        uint32_t kind = 0;
        while (file->GetMagic() != kMagic[kind]) ++kind;
        if (seen[kind]) continue;
        seen[kind] = true;
        ++seenCount;
        QVPack& pack = g_packs[kind];
        pack.path = path;
        pack.index.clear();
        kReaders[kind](static_cast<QVPackKind>(kind), *file);
        // Only the key pair and the length are needed from here on.
        file->Reset();
        pack.file = std::move(file);
    }
    return seen[kPackScript];
}

std::string LowerPackName(std::string_view name) {
    std::string out(name);
    for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t b = static_cast<uint8_t>(out[i]);
        if (IsSjisLeadByte(b)) {
            ++i;
        } else if (b >= 'A' && b <= 'Z') {
            out[i] = static_cast<char>(b - 'A' + 'a');
        }
    }
    return out;
}

namespace {

// The components of a path between real separators ('\' or '/'; a trail byte 0x5C is part of its
// character), "." left out and ".." taking the component before it, never the empty first one
// of a path that begins at the root. `climbed` tells whether some ".." found nothing to take.
std::vector<std::string> FoldPath(std::string_view path, bool* climbed) {
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < path.size(); ++i) {
        const uint8_t b = static_cast<uint8_t>(path[i]);
        if (IsSjisLeadByte(b) && i + 1 < path.size()) {
            parts.back() += path[i];
            parts.back() += path[++i];
        } else if (b == '\\' || b == '/') {
            parts.emplace_back();
        } else {
            parts.back() += path[i];
        }
    }
    std::vector<std::string> kept;
    *climbed = false;
    for (const std::string& part : parts) {
        if (part == ".") continue;
        if (part == "..") {
            if (!kept.empty() && !(kept.size() == 1 && kept[0].empty())) {
                kept.pop_back();
            } else {
                *climbed = true;
            }
            continue;
        }
        kept.push_back(part);
    }
    return kept;
}

std::string JoinPath(const std::vector<std::string>& parts) {
    std::string joined;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) joined += '\\';
        joined += parts[i];
    }
    return joined;
}

}  // namespace

// The release form makes a pack key without looking at the disk: directory and name joined,
// '/' made '\', "." and ".." components folded, letters lower-cased.
bool QVFuncSet::GetFullPath(std::string& out, const char* name, const char* base) {
    bool climbed;
    out = LowerPackName(
        JoinPath(FoldPath(std::string(base ? base : "") + (name ? name : ""), &climbed)));
    return true;
}

// A title converted in one place runs in another: a path by its root that lies under the folder
// it was converted in names the same place under the folder the title runs in, and any other
// place outside that folder is refused, as is a relative path that climbs out of it.
bool MakeBaseRelative(std::string& path) {
    bool climbed;
    const std::vector<std::string> parts = FoldPath(path, &climbed);
    if (climbed) return false;
    const char letter = static_cast<char>(path.empty() ? 0 : path[0] | 0x20);
    const bool drive = path.size() >= 2 && letter >= 'a' && letter <= 'z' && path[1] == ':';
    if (!drive && !path.starts_with('\\') && !path.starts_with('/')) return true;
    std::string base = QVScriptList::GetBaseDirectory();
    if (base.empty()) return false;
    if (!base.ends_with('\\')) base += '\\';
    const std::string folded = JoinPath(parts);
    if (!LowerPackName(folded).starts_with(base)) return false;
    path = ".\\" + folded.substr(base.size());
    return true;
}
