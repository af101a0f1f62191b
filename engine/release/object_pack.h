// The release engine's object files: finding the four of them in the current directory by
// their content, decoding each one's header once, and reading single bodies (a script, an image,
// a sound, a movie) from disk on demand, decoding only their own byte range.
//
// Readers of a kind use GetPack(kind): its index maps the lower-cased full path of every file
// the converter packed to the body's logical range; EncryptionFileRead fetches that range.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "shared/qv_file.h"

enum QVPackKind : uint32_t { kPackScript = 0, kPackImage = 1, kPackAudio = 2, kPackMovie = 3 };
constexpr uint32_t kPackKinds = 4;

// Where one packed file's body lies, in logical bytes of its object file.
struct QVPackEntry {
    uint32_t offset = 0;
    uint32_t size = 0;
};
// Lower-cased full path -> body; the first entry of a name is kept.
using PackIndex = std::map<std::string, QVPackEntry>;

// One object file: its decoded header as the content (read with the file class's binary
// reader from position 0), and the key pair and stored length that decode its bodies.
class QVPackFile : public QVFile {
  public:
    // Opens the file `name` (engine form) and decodes its header: 0 success, 1 not an object
    // file (too short, no key pair, another magic, a header length that the file cannot hold),
    // -1 an error (unreadable). Only the head of the file is read, so a large file that is no
    // object file costs nothing.
    int EncryptionFileHeaderOpen(const char* name);
    // Reads the logical bytes [offset, offset + size) of the object file at `path`, which must
    // still be the file this header came from (same length), into `buffer`. False, after its
    // message, when the file cannot be opened, has changed or ends before the range does.
    bool EncryptionFileRead(const std::string& path, uint32_t offset, uint32_t size,
                            char* buffer) const;
    // Whether a body range lies within the file's data (a header entry that points past the end
    // of a cut file is refused before anything is allocated for it).
    bool Covers(int64_t offset, int64_t size) const;
    // The header's magic ("QVS", "QVI", "QVA" or "QVM").
    const std::string& GetMagic() const { return magic_; }

  private:
    uint8_t key_ = 0;
    uint8_t step_ = 0;
    uint64_t stored_size_ = 0;
    std::string magic_;
};

// The pack state of one kind. The path is empty while the kind has no object file.
struct QVPack {
    std::string path;  // current directory, '\' and the file name (engine form)
    std::unique_ptr<QVPackFile> file;
    PackIndex index;
};
QVPack& GetPack(QVPackKind kind);
// Closes a kind's pack: path emptied, file deleted, index cleared.
void ClosePack(QVPackKind kind);

// The header readers fill a kind's index from its decoded header; false after the message of the
// entry that failed, the entries before it staying. The script kind has its own reader
// (script_object.h), which also reads the labels, functions and base directory. The media header:
// the entry count and each entry's name, offset and size, each name lower-cased into the index.
// Messages: "QVLayer::ReadHeader(n)\n", "QVSound::ReadHeader(n)\n", "QVMovie::ReadHeader(n)\n" (1
// count, 2 name length, 3 name, offset, size or a range outside the file).
bool ReadMediaHeader(QVPackKind kind, QVPackFile& file);
// One entry of a header: int32 name length, the name, int32 offset and int32 size; the name
// lower-cased. 1 when the length cannot be read, 2 when the rest cannot, or the range lies
// outside the file; 0 success.
int ReadPackEntry(QVPackFile& file, std::string* name, QVPackEntry* entry);

// Scans the current directory (its files in byte order of their names) for object files; the
// first file of each kind is that kind's pack, later ones of a kind are skipped, so no entry
// ever addresses another file's bytes. Files that are no object files are passed over without
// a message. True when a script object was found.
bool ScanObjectPacks();

// The release check of a save path, against the script object's base directory (the folder the
// title was converted in). A path by its root (a drive letter and a colon, or a leading '\' or
// '/') that lies under that directory becomes ".\" and the rest after it, so it names the same
// place under the folder the title runs in; true. A path by its root that lies elsewhere, and any
// path whose ".." components climb above its start, is refused: false, the path unchanged. Any
// other path is kept as given; true.
bool MakeBaseRelative(std::string& path);

// The pack key of a name: ASCII letters lower-cased, double-byte characters (engine lead bytes)
// copied unchanged.
std::string LowerPackName(std::string_view name);
