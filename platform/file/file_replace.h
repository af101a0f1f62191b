// Replacing a file's whole content safely: the one way every writer of the engines and the
// converter puts a file on disk (screenshots, the debug log, saves, object files).
#pragma once
#include <cstddef>
#include <string_view>

namespace PlatformFile {

// Writes `data` as the new content of `path` (a system path). The bytes go to a temporary file
// created exclusively (a fresh random name, never following a link) in the target's folder;
// it is flushed to disk, renamed over the target and the folder is flushed. On any failure the
// temporary file is removed and an existing file keeps its old content.
//
// Only a regular file is replaced: a target that is a directory, a device, a pipe, a socket or
// a symbolic link is refused, so nothing the engine writes can be redirected elsewhere. A new
// file gets 0666 less the umask; a replaced one keeps its permission bits.
//
// Returns 0, or the errno value of the failure (EISDIR for a directory, ELOOP for a symbolic
// link, EINVAL for any other kind of file).
int ReplaceFile(const char* path, std::string_view data);

}  // namespace PlatformFile
