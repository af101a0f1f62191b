// Pictures, sounds and movies of the image, audio and movie packs: a script's file name is
// looked up by its key in the kind's index, the entry's bytes are read into a block of their own
// and handed to the creation from memory. A name the index lacks (or a kind without a pack) is
// created from the file of that name instead, in the folder the title runs in where the key lies
// under the folder it was converted in; an ogg then fails, its player reading blocks only.
#include <string>

#include "engine/display/texture.h"
#include "engine/media/movie.h"
#include "engine/media/sound.h"
#include "engine/release/object_pack.h"
#include "engine/script/reporters.h"
#include "library/core/vesk_memory.h"

namespace {

// A body read from a pack, the name the creation is told, and the file read instead when the
// pack has none: the same relative name under the folder the title runs in, so a shipped title
// reads nothing of the machine it was converted on.
struct PackBlock {
    void* block = nullptr;  // null: none in the pack (the file `disk` is used)
    uint32_t size = 0;
    std::string name;
    std::string disk;
};

// Looks `name` up in the kind's pack and reads its entry into a fresh block; false after `tag`
// when the entry cannot be read (the file changed or went, or there is no memory for it).
bool ReadPackBlock(QVPackKind kind, const char* name, const char* tag, PackBlock* out) {
    out->name = name ? name : "";
    out->disk = out->name;
    if (!MakeBaseRelative(out->disk)) out->disk = out->name;  // elsewhere: read as named
    const QVPack& pack = GetPack(kind);
    if (!name || pack.path.empty() || !pack.file) return true;
    out->name = LowerPackName(out->name);
    const auto it = pack.index.find(out->name);
    if (it == pack.index.end()) return true;
    const QVPackEntry entry = it->second;
    // A zero-length entry still gets a block, so that its creation fails as the bytes say
    // rather than falling back on a file of that name.
    out->block = Vesk::MemAlloc(entry.size ? entry.size : 1);
    if (!out->block || !pack.file->EncryptionFileRead(pack.path, entry.offset, entry.size,
                                                      static_cast<char*>(out->block))) {
        Vesk::MemFree(out->block);
        out->block = nullptr;
        ReportInternalError("%s", tag);
        return false;
    }
    out->size = entry.size;
    return true;
}

}  // namespace

VTEXTURE CreateTextureFromPack(const char* name, VESKFORMAT format, uint32_t colorKey) {
    PackBlock b;
    if (!ReadPackBlock(kPackImage, name, "CreateTextureFromPack(1)\n", &b)) return nullptr;
    // The texture keeps its own pixels: the block goes at once.
    VTEXTURE texture = b.block ? VeskTexture::CreateFromMemory(b.block, b.size, format, colorKey)
                               : VeskTexture::CreateFromFile(b.disk.c_str(), format, colorKey);
    Vesk::MemFree(b.block);
    if (!texture) ReportInternalError("CreateTextureFromPack(2)\n");
    return texture;
}

bool CreateMusicFromPack(QVSound& sound, const char* name, int32_t kind, uint8_t flag) {
    PackBlock b;
    if (!ReadPackBlock(kPackAudio, name, "CreateMusicFromPack(1)\n", &b)) return false;
    // A sound that is made keeps the block while its player reads it; the record names the
    // pack key either way.
    if (!sound.Create(kind, (b.block ? b.name : b.disk).c_str(), flag, b.block, b.size)) {
        Vesk::MemFree(b.block);
        ReportInternalError("CreateMusicFromPack(2)\n");
        return false;
    }
    sound.fileName = b.name;
    return true;
}

bool CreateMovieFromPack(QVMovie& movie, const char* name, int32_t kind, int32_t x, int32_t y,
                         int32_t width, int32_t height) {
    PackBlock b;
    if (!ReadPackBlock(kPackMovie, name, "CreateMovieFromPack(1)\n", &b)) return false;
    const bool opened =
        movie.Open((b.block ? b.name : b.disk).c_str(), x, y, width, height, b.block, b.size, kind);
    movie.fileName = b.name;
    if (!opened) {
        Vesk::MemFree(b.block);
        ReportInternalError("CreateMovieFromPack(2)\n");
        return false;
    }
    return true;
}

void CloseImagePack() {
    ClosePack(kPackImage);
}

void CloseAudioPack() {
    ClosePack(kPackAudio);
}
