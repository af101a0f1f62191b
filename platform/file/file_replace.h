// Replacing a file's whole content safely: the one way every writer of the engines and the
// converter puts a file on disk (screenshots, the debug log, saves, object files).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace PlatformFile {

// The failure of a write whose target lies outside the write root (see SetWriteRoot). It is
// beyond every errno value.
constexpr int kOutsideWriteRoot = 0x10000;

// Confines every later write of this process to the folder tree under `root` (an absolute
// system path, normally the program's folder), the way a title downloaded from a stranger must
// be held: a target named through "..", an absolute path elsewhere, or a folder that is a
// symbolic link fails with kOutsideWriteRoot before anything is created. A relative target
// counts from the current directory. An empty root lifts the confinement (the converter and
// the unit tests write where they are told).
void SetWriteRoot(const std::string& root);

// Whether `path` (a system path) lies in the write root's tree by the rule the writes follow:
// not named through "..", not an absolute path elsewhere, no folder below the root that is a
// symbolic link, and the name itself no link. The reads that must stay inside the title's own
// tree (its saves) ask first. Always true without a root.
bool InsideWriteRoot(const char* path);

// A new content for `path` (a system path) written as it comes: the bytes go to a temporary
// file created exclusively (a fresh random name, never following a link) in the target's
// folder, and Commit flushes it to disk, renames it over the target and flushes the folder.
// Until then, and whenever a step fails, the target keeps its old content; a stream dropped
// without Commit removes its temporary file.
//
// Only a regular file is replaced: a target that is a directory, a device, a pipe, a socket or
// a symbolic link is refused (when the stream begins and again at Commit), so nothing the
// engine writes can be redirected elsewhere. A new file gets 0666 less the umask; a replaced
// one keeps its permission bits.
//
// Every call returns 0, or the errno value of the failure (EISDIR for a directory, ELOOP for a
// symbolic link, EINVAL for any other kind of file, kOutsideWriteRoot); after a failure the
// stream is closed and its temporary file gone.
class ReplacingFile {
  public:
    ReplacingFile() = default;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    ~ReplacingFile() { Abandon(); }

    int Begin(const char* path);
    int Append(std::string_view data);
    // Drops what was appended so far (the temporary file is emptied).
    int Truncate();
    int Commit();
    // What was appended so far, read back from the temporary file.
    int ReadBack(std::string* out) const;
    // Closes the stream and removes its temporary file; the target is not touched.
    void Abandon();
    bool IsOpen() const { return out_ >= 0; }

  private:
    int Fail(int error);
    int folder_ = -1;
    int out_ = -1;
    std::string base_, temp_;
};

// Writes `data` as the new content of `path` in one go, through a ReplacingFile. A failure also
// leaves its cause (failure_cause.h) for the error reported further up.
int ReplaceFile(const char* path, std::string_view data);

}  // namespace PlatformFile
