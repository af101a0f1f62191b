// Engine-form names to PlatformFile::ReplaceFile.
#include "shared/file_write.h"

#include <cerrno>

#include "platform/file/file_replace.h"
#include "shared/path_resolver.h"

// An empty system path returns ENOENT before ReplaceFile is reached, with `os_path` already
// emptied; on a failed conversion `os_path` keeps its old value.
int QVWriteWholeFile(std::string_view engine_name, std::string_view data, std::string* os_path) {
    std::string os;
    if (!QVPath::ToOsPath(engine_name, &os)) return EINVAL;
    if (os_path) *os_path = os;
    if (os.empty()) return ENOENT;
    return PlatformFile::ReplaceFile(os.c_str(), data);
}

// A failed conversion also gives true, so true alone does not prove a location.
bool QVInsideWriteRoot(std::string_view engine_name) {
    std::string os;
    return !QVPath::ToOsPath(engine_name, &os) || PlatformFile::InsideWriteRoot(os.c_str());
}
