// The library's file layer: every file the library reads goes through it. Names are engine form
// (Shift-JIS, '\' separators), relative to the base directory, and are looked up through 16
// search entries (a directory prefix and, optionally, a mounted archive each) before the bare
// name; whole-file reads unpack the LZSS wrapper. Also the Shift-JIS and path helpers the rest of
// the library uses.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>

// One record of an archive's directory: 80 bytes, sorted by `crc` ascending, no two alike.
struct VeskArchiveRecord {
    char name[64];    // never read by the lookup
    uint32_t crc;     // CRC-32 of the member's normalized name
    uint32_t extra;   // handed out by the lookup on request
    uint32_t offset;  // of the member's bytes from the start of the archive file
    uint32_t size;    // of the member's bytes
};
static_assert(sizeof(VeskArchiveRecord) == 80);

// An open file: a plain file, or one member of an archive (the bytes from baseOffset to
// baseOffset + size of the archive file).
struct VeskFileRecord {
    int handle;              // file descriptor, -1 when none
    uint32_t archiveMember;  // 0 plain file, 1 archive member
    uint32_t baseOffset;     // 0 for a plain file
    uint32_t size;           // bytes of the file or member
    timespec accessTime;     // taken at open, put back at close
    timespec writeTime;      // likewise
    char path[260];          // the normalized name of a plain file, the archive's path for a member
};
using VFILE = VeskFileRecord*;

namespace VeskFile {

inline constexpr size_t kPathSize = 260;
inline constexpr uint32_t kEntryCount = 16;

// Marks every archive unmounted; true. Archives still mounted from an earlier run are released.
bool Initialize();
// Closes every mounted archive, frees the directories and deletes the temporary copies that are
// still there.
void Finalize();

// Reads the first candidate of the search order whole, unpacking the LZSS wrapper; the buffer
// (Vesk::MemAlloc) belongs to the caller. False when no candidate could be read.
bool Load(const char* name, void** buffer, uint32_t* size);
// Writes the first candidate that exists into `path` (kPathSize bytes); false when none does.
bool GetFilePath(char* path, const char* name);
// Opens the first candidate for streamed reading; null when none opens.
VFILE Open(const char* name, bool readOnly);
// True when the name is a member of a mounted archive of any entry.
bool ExistsInArchive(const char* name);
// Copies the name's bytes into a new file in the system's temporary folder, created exclusively
// (mode 0600, a name never used before, nothing overwritten), and writes its path into `path`
// (kPathSize bytes). The caller gives it back with DeleteTemp; Finalize removes what is left.
bool ExtractToTemp(const char* name, char* path);
// Deletes a temporary copy made by ExtractToTemp; false for any other path.
bool DeleteTemp(const char* path);

// Reads min(count, bytes left) at the current position; the bytes read, 0 for null.
uint32_t Read(VFILE file, uint32_t count, void* buffer);
// Origin 0 from the current position, 1 from the start, 2 from the end; another origin keeps the
// position and succeeds. False for null or a target outside the file or member (the end itself
// is allowed).
bool Seek(VFILE file, int32_t offset, uint32_t origin);
uint32_t GetSize(VFILE file);
// Puts back the file times taken at open, closes and frees the record; null is ignored.
void Close(VFILE file);

// One plain file whole, unpacked; with a null buffer pointer only tests that it opens.
bool LoadPlain(const char* path, void** buffer, uint32_t* size);
// One member of the entry's archive whole, unpacked; with a null buffer pointer only tests
// membership. False when the entry has no archive.
bool LoadFromArchive(const char* name, uint32_t entry, void** buffer, uint32_t* size);
VFILE OpenPlain(const char* path, bool readOnly);
VFILE OpenFromArchive(const char* name, uint32_t entry, bool readOnly);
// Replaces an LZSS-wrapped buffer by its unpacked bytes; other data stays as it is. On a decode
// failure both buffers are freed, the buffer becomes null and the size 0, and the log says so.
bool Decode(void** buffer, uint32_t* size);

// The reflected CRC-32 used by zlib; 0 for a length of 0 or less.
uint32_t Crc32(const void* bytes, int32_t length);
// Looks the normalized name up in a directory; each out pointer may be null.
bool FindArchiveEntry(const char* name, uint32_t count, const VeskArchiveRecord* directory,
                      uint32_t* offset, uint32_t* size, uint32_t* extra);

// The search table. Nothing in the engine fills it, so every name resolves to itself; these
// exist so that entries can be filled without changing any caller.
bool SetDirectory(uint32_t entry, const char* prefix);
bool SetSubDirectory(const char* directory);
// Mounts the archive file `archivePath` on the entry with a copy of its directory. Refused
// (false, nothing mounted) when the file is not a regular file, or the records are not sorted by
// strictly rising CRC-32, or a member does not lie inside the file.
bool MountArchive(uint32_t entry, const char* archivePath, const VeskArchiveRecord* records,
                  uint32_t count);
void UnmountArchive(uint32_t entry);

}  // namespace VeskFile

namespace VeskFile::test {

// Tests only: the random part of the next temporary names comes from `source` (null: random
// again), so a test can plant a file where a copy would go.
void SetTempNameSource(const char* (*source)());

}  // namespace VeskFile::test

namespace Vesk {

// 0x81-0x9F and 0xE0-0xFE.
bool IsSjisLeadByte(uint8_t byte);
// One character: a lead byte and the byte after it give code = first * 256 + second and the
// result 2; any other byte, and a lead byte before the terminator, give code = that byte and 1.
int ReadSjisChar(const char* text, uint16_t* code);
uint16_t GetSjisCode(const char* text);
// Copies the source with 'a'-'z' upper-cased and '/' turned into '\', double-byte characters
// unchanged, and a terminator. False (nothing written) when it does not fit into `size` bytes.
bool ToUpperPath(char* destination, const char* source, size_t size = VeskFile::kPathSize);
// Copies the source with every single-byte `oldByte` replaced by `newByte`, double-byte
// characters unchanged, and a terminator; false (nothing written) when it does not fit.
bool ReplaceChar(char* destination, const char* source, char newByte, char oldByte,
                 size_t size = VeskFile::kPathSize);

}  // namespace Vesk

// Expands every component of an engine-form path to its name on disk; components that do not
// exist, and a trailing '\', are dropped. A path without '\' comes back unchanged. False when the
// result does not fit into kPathSize bytes.
bool ExpandLongPath(const char* path, char* longPath);
