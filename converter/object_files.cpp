// The four object files: the script object (compiled bodies, labels, functions, the engine
// directory) and the image, audio and movie packs (each file's bytes as found). Each is built
// once in memory, scrambled where it lies and put on disk through the one safe writer, so a file
// reaches the disk only complete and an older one stays as it was on any failure.
#include <sys/stat.h>

#include <bit>
#include <climits>
#include <cstdio>
#include <cstring>

#include "converter/qk_system.h"
#include "shared/encryption_file.h"
#include "shared/file_write.h"
#include "shared/path_resolver.h"

namespace QKSystem {
namespace {

static_assert(std::endian::native == std::endian::little);

// Offsets and sizes are int32 fields.
constexpr uint64_t kMaxObjectSize = INT32_MAX;

void PutInt(std::string* out, uint64_t v) {
    const int32_t n = static_cast<int32_t>(v);
    out->append(reinterpret_cast<const char*>(&n), sizeof n);
}

void PutText(std::string* out, const std::string& text) {
    PutInt(out, text.size());
    out->append(text);
}

void PutInt(std::string* out, size_t at, uint64_t v) {
    const int32_t n = static_cast<int32_t>(v);
    std::memcpy(out->data() + at, &n, sizeof n);
}

bool TooLarge(const std::string& output, uint64_t size) {
    if (size <= kMaxObjectSize) return false;
    ReportError("\"%s\" 2GB を超えるオブジェクトファイルは作れません\n", output.c_str());
    return true;
}

bool WriteObject(const std::string& output, std::string* content, const char* failure) {
    EncryptionFile::ScrambleInPlace(content);
    if (QVWriteWholeFile(output, *content) != 0) {
        ReportInternalError("QKFile::FileClose(2) ファイルへの書き込みに失敗\n");
        ReportInternalError("%s", failure);
        return false;
    }
    return true;
}

uint64_t RecordsSize(const std::vector<NameRecord>& list) {
    uint64_t n = 4;
    for (const NameRecord& r : list) n += r.name.size() + r.path.size() + 12;
    return n;
}

void PutRecords(std::string* out, const std::vector<NameRecord>& list) {
    PutInt(out, list.size());
    for (const NameRecord& r : list) {
        PutText(out, r.name);
        PutText(out, r.path);
        PutInt(out, r.index);
    }
}

bool GenScrObject() {
    QKState& s = State();
    const std::string& output = s.options.outputs[kKindScript];
    if (s.scripts.empty()) return true;
    if (s.errors != 0) {
        // The release engine finds object files by content: an old script object next to new
        // packs would run old scripts over new pictures.
        if (QVPath::Exists(output))
            ReportWarning("エラーがあるため \"%s\" は更新されず、以前のものが残っています\n",
                          output.c_str());
        return true;
    }
    uint64_t header = 11;
    uint64_t bodies = 0;
    for (const auto& [path, script] : s.scripts) {
        header += path.size() + 12;
        bodies += script.body.size();
    }
    header += RecordsSize(s.labels) + RecordsSize(s.functions) + 4 + s.options.engine_dir.size();
    if (TooLarge(output, header + bodies)) return false;

    std::string content;
    content.reserve(header + bodies + 2);
    content.append("QVS", 3);
    PutInt(&content, header);
    PutInt(&content, s.scripts.size());
    uint64_t offset = header;
    for (const auto& [path, script] : s.scripts) {
        PutText(&content, path);
        PutInt(&content, offset);
        PutInt(&content, script.body.size());
        offset += script.body.size();
    }
    PutRecords(&content, s.labels);
    PutRecords(&content, s.functions);
    PutText(&content, s.options.engine_dir);
    for (auto& [path, script] : s.scripts) {
        content.append(script.body);
        std::string().swap(script.body);
    }
    return WriteObject(output, &content, "GenScrObject(8) オブジェクトへの出力に失敗\n");
}

// Appends the whole file to `content`; false when it cannot be read.
bool AppendFile(const std::string& path, std::string* content) {
    std::string os;
    if (!QVPath::ToOsPath(path, &os)) return false;
    std::FILE* f = std::fopen(os.c_str(), "rb");
    if (f == nullptr) return false;
    struct stat st;
    bool ok = ::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        const size_t at = content->size();
        const size_t size = static_cast<size_t>(st.st_size);
        content->resize(at + size);
        ok = std::fread(content->data() + at, 1, size, f) == size && std::fgetc(f) == EOF;
        if (!ok) content->resize(at);
    }
    std::fclose(f);
    return ok;
}

bool GenImgAdoObject(const char* magic, const std::vector<std::string>& list,
                     const std::string& output, const char* start, const char* end) {
    if (list.empty()) return true;
    PrintMessage("%s", start);
    uint64_t header = 11;
    uint64_t total = 0;
    for (const std::string& path : list) {
        header += path.size() + 12;
        std::string os;
        struct stat st;
        if (QVPath::ToOsPath(path, &os) && ::stat(os.c_str(), &st) == 0)
            total += static_cast<uint64_t>(st.st_size);
    }
    bool ok = !TooLarge(output, header + total);
    std::string content;
    if (ok) {
        content.reserve(header + total + 2);
        content.append(magic, 3);
        PutInt(&content, header);
        PutInt(&content, list.size());
        for (const std::string& path : list) {
            PutText(&content, path);
            content.append(8, '\0');  // offset and size, once the body is in
        }
        size_t entry = 11;
        for (const std::string& path : list) {
            const size_t offset = content.size();
            if (!AppendFile(path, &content)) {
                ReportError(kWrongName, path.c_str());
                ReportInternalError("GenImgAdoObject(3) オブジェクトファイルオープンに失敗\n");
                ok = false;
                break;
            }
            if (TooLarge(output, content.size())) {
                ok = false;
                break;
            }
            entry += 4 + path.size();
            PutInt(&content, entry, offset);
            PutInt(&content, entry + 4, content.size() - offset);
            entry += 8;
            PrintMessage("%s をコンバート中...\n", path.c_str());
        }
    }
    if (ok) ok = WriteObject(output, &content, "GenImgAdoObject(6) オブジェクトの出力に失敗\n");
    PrintMessage("%s", end);
    return ok;
}

}  // namespace

bool GenAllObjects() {
    QKState& s = State();
    for (auto& [path, script] : s.scripts) script.tokens = QVTokenGroups();
    const bool ok = GenScrObject() &&
                    GenImgAdoObject("QVI", s.media[kKindImage], s.options.outputs[kKindImage],
                                    "\nイメージファイルコンバート 開始!!\n",
                                    "イメージファイルコンバート 終了!!\n") &&
                    GenImgAdoObject("QVA", s.media[kKindAudio], s.options.outputs[kKindAudio],
                                    "\nオーディオファイルコンバート 開始!!\n",
                                    "オーディオファイルコンバート 終了!!\n") &&
                    GenImgAdoObject("QVM", s.media[kKindMovie], s.options.outputs[kKindMovie],
                                    "\nムービーファイルコンバート 開始!!\n",
                                    "ムービーファイルコンバート 終了!!\n");
    s.current = nullptr;
    s.current_path = nullptr;
    s.scripts.clear();
    for (auto& list : s.media) list.clear();
    s.labels.clear();
    s.functions.clear();
    return ok;
}

}  // namespace QKSystem
