// Putting a whole file on disk by its engine-form name: the name goes through the path resolver
// and the bytes through PlatformFile::ReplaceFile (exclusive temporary file in the same folder,
// flushed, renamed over the old file; only a regular file is ever replaced).
#pragma once
#include <string>
#include <string_view>

// 0, or the errno value of the failure (EINVAL also when the name has no system form). The
// system path is stored in `os_path` when given and the name could be converted.
int QVWriteWholeFile(std::string_view engine_name, std::string_view data,
                     std::string* os_path = nullptr);

// Whether the file of an engine-form name lies inside the tree the writes are held to
// (PlatformFile::InsideWriteRoot). A name without a system form is left to the read, which fails.
bool QVInsideWriteRoot(std::string_view engine_name);
