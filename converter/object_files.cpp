// The four object files: the script object (compiled bodies, labels, functions, the engine
// directory) and the image, audio and movie packs (each file's bytes as found). Each is
// scrambled piece by piece on its way to the one safe writer, so a file reaches the disk only
// complete and an older one stays as it was on any failure.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>

#include "converter/qk_system.h"
#include "platform/file/file_replace.h"
#include "shared/encryption_file.h"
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

bool TooLarge(const std::string& output, uint64_t size) {
    if (size <= kMaxObjectSize) return false;
    ReportError("\"%s\" 2GB を超えるオブジェクトファイルは作れません\n", output.c_str());
    return true;
}

// An object file put on disk as it is made: each piece is scrambled where it lies and goes
// straight to the safe writer, so no object is ever held whole in memory. The first failure is
// reported with the tag of the step that met it; the old file stays as it was.
class ObjectWriter {
  public:
    // `open_failure` is reported, after the wrong-name error, when the output cannot be created.
    ObjectWriter(const std::string& output, uint64_t size, const char* open_failure)
        : scrambler_(size) {
        std::string os;
        failed_ = !QVPath::ToOsPath(output, &os) || file_.Begin(os.c_str()) != 0;
        if (failed_) {
            ReportError(kWrongName, output.c_str());
            ReportInternalError("%s", open_failure);
        }
    }
    // Scrambles the bytes where they lie; `failure` is the step's message.
    bool Put(char* bytes, size_t n, const char* failure) {
        if (failed_) return false;
        failed_ =
            !scrambler_.Put(reinterpret_cast<uint8_t*>(bytes), n,
                            [this](std::string_view piece) { return file_.Append(piece) == 0; });
        if (failed_) ReportInternalError("%s", failure);
        return !failed_;
    }
    bool Put(std::string* bytes, const char* failure) {
        return Put(bytes->data(), bytes->size(), failure);
    }
    // The write of the whole file; `failure` follows the close's own message.
    bool Commit(const char* failure) {
        if (failed_) {
            file_.Abandon();
            return false;
        }
        if (scrambler_.Complete() && file_.Commit() == 0) return true;
        file_.Abandon();
        ReportInternalError("QKFile::FileClose(2) ファイルへの書き込みに失敗\n");
        ReportInternalError("%s", failure);
        return false;
    }

  private:
    EncryptionFile::Scrambler scrambler_;
    PlatformFile::ReplacingFile file_;
    bool failed_;
};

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

    ObjectWriter out(output, header + bodies,
                     "GenScrObject(1) スクリプトオブジェクトの生成に失敗\n");
    std::string piece("QVS", 3);
    PutInt(&piece, header);
    if (!out.Put(&piece, "GenScrObject(2) ファイル識別記号出力に失敗\n")) return false;
    piece.clear();
    PutInt(&piece, s.scripts.size());
    uint64_t offset = header;
    for (const auto& [path, script] : s.scripts) {
        PutText(&piece, path);
        PutInt(&piece, offset);
        PutInt(&piece, script.body.size());
        offset += script.body.size();
    }
    if (!out.Put(&piece, "GenScrObject(3) ファイルリスト出力に失敗\n")) return false;
    piece.clear();
    PutRecords(&piece, s.labels);
    if (!out.Put(&piece, "GenScrObject(4) ラベル出力に失敗\n")) return false;
    piece.clear();
    PutRecords(&piece, s.functions);
    if (!out.Put(&piece, "GenScrObject(5) 関数出力に失敗\n")) return false;
    piece.clear();
    PutText(&piece, s.options.engine_dir);
    if (!out.Put(&piece, "GenScrObject(6) 実行ファイルパス出力に失敗\n")) return false;
    // The bodies are held in memory, so none has to be read back from a temporary file.
    for (auto& [path, script] : s.scripts) {
        if (!out.Put(&script.body, "GenScrObject(8) オブジェクトへの出力に失敗\n")) return false;
        std::string().swap(script.body);
    }
    return out.Commit("GenScrObject(8) オブジェクトへの出力に失敗\n");
}

constexpr char kBodyFailure[] = "GenImgAdoObject(5) オブジェクトへの出力に失敗\n";

// Puts the file's `size` bytes through `out`, a piece at a time: 0 when done, 1 when it cannot
// be read or its size is no longer the one the pack's table gives, 2 when the output failed
// (reported by the writer).
int PutFile(const std::string& path, uint64_t size, std::string* buffer, ObjectWriter* out) {
    std::string os;
    if (!QVPath::ToOsPath(path, &os)) return 1;
    const int fd = ::open(os.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 1;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) == size;
    bool written = true;
    for (uint64_t left = size; ok && left > 0;) {
        const ssize_t n = ::read(fd, buffer->data(), std::min<uint64_t>(left, buffer->size()));
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0 && (written = out->Put(buffer->data(), size_t(n), kBodyFailure));
        if (ok) left -= uint64_t(n);
    }
    // The file must end where the table says it does.
    ssize_t beyond;
    do beyond = ok ? ::read(fd, buffer->data(), 1) : 0;
    while (beyond < 0 && errno == EINTR);
    ok = ok && beyond == 0;
    ::close(fd);
    return ok ? 0 : written ? 1 : 2;
}

bool GenImgAdoObject(const char* magic, const std::vector<std::string>& list,
                     const std::string& output, const char* start, const char* end) {
    if (list.empty()) return true;
    PrintMessage("%s", start);
    uint64_t header = 11;
    uint64_t total = 0;
    std::vector<uint64_t> sizes;
    sizes.reserve(list.size());
    for (const std::string& path : list) {
        header += path.size() + 12;
        std::string os;
        struct stat st;
        const bool found = QVPath::ToOsPath(path, &os) && ::stat(os.c_str(), &st) == 0;
        sizes.push_back(found ? uint64_t(st.st_size) : 0);
        total += sizes.back();
    }
    bool ok = !TooLarge(output, header + total);
    if (ok) {
        ObjectWriter out(output, header + total, "GenImgAdoObject(1) オブジェクトの生成に失敗\n");
        std::string piece(magic, 3);
        PutInt(&piece, header);
        PutInt(&piece, list.size());
        ok = out.Put(&piece, "GenImgAdoObject(2) ファイル識別記号出力に失敗\n");
        uint64_t offset = header;
        for (size_t i = 0; ok && i < list.size(); ++i) {
            piece.clear();
            PutText(&piece, list[i]);
            PutInt(&piece, offset);
            PutInt(&piece, sizes[i]);
            offset += sizes[i];
            ok = out.Put(&piece, "GenImgAdoObject(4) ファイルリスト出力に失敗\n");
        }
        std::string buffer(size_t(1) << 20, '\0');
        for (size_t i = 0; ok && i < list.size(); ++i) {
            const int put = PutFile(list[i], sizes[i], &buffer, &out);
            if (put == 1) {
                ReportError(kWrongName, list[i].c_str());
                ReportInternalError("GenImgAdoObject(3) オブジェクトファイルオープンに失敗\n");
            }
            ok = put == 0;
            if (ok) PrintMessage("%s をコンバート中...\n", list[i].c_str());
        }
        if (ok) ok = out.Commit("GenImgAdoObject(6) オブジェクトの出力に失敗\n");
    }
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
    s.label_places.clear();
    s.function_places.clear();
    return ok;
}

}  // namespace QKSystem
