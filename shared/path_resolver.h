// The one boundary between engine-form paths (Shift-JIS, '\' separators) and the operating
// system's (UTF-8, '/'), used by every open, existence test and directory search.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace QVPath {

// Engine form -> OS path: a real backslash (not the second byte of a double-byte character)
// becomes '/', CP932 becomes UTF-8, and each component that does not exist as written is matched
// without regard to ASCII case (ties go to the smallest name in byte order). Components that
// match nothing are kept as written, so the result also names files about to be created.
// False only when the name cannot be converted.
bool ToOsPath(std::string_view engine_path, std::string* os_path);
// OS path (UTF-8, '/') -> engine form; false when it has no CP932 form.
bool ToEnginePath(std::string_view os_path, std::string* engine_path);
// The current directory in engine form, without a final '\'; false when it cannot be read or
// has no CP932 form.
bool CurrentDirectory(std::string* engine_dir);
// True when the path names an existing file or directory.
bool Exists(std::string_view engine_path);
// The absolute engine form of a path (relative names are taken under the current directory;
// "." and ".." components are folded, separators become '\').
bool FullPath(std::string_view engine_path, std::string* full);

// One entry of a directory listing, named in engine form.
struct DirectoryEntry {
    std::string name;
    bool directory = false;
};
// An entry whose name has no engine form: no CP932 form, or a backslash in it, which the engine
// would read as a separator. `shown` is the name in CP932 with every byte that has no CP932
// form written as \xNN.
struct UnnamedEntry {
    std::string shown;
    bool directory = false;
    bool backslash = false;  // else the name is not CP932
};
// The files and subdirectories of a directory, in byte order of their names; false when it cannot
// be listed. A link to a file counts as that file; links to directories, dangling links and
// entries that are neither files nor directories are left out, so that a search never loops
// through a link and never stops at a broken one. Names without an engine form are left out too,
// and given in `unnamed` when the caller asks (in byte order of their OS names).
bool ListDirectory(std::string_view engine_dir, std::vector<DirectoryEntry>* entries,
                   std::vector<UnnamedEntry>* unnamed = nullptr);

}  // namespace QVPath
