// The title's own files as a save names them. The title's folder is the folder the engine runs
// in. The release engine names its files by the keys of its packs, which do not depend on where
// it runs: its saves keep them as they are.
#include "engine/script/title_path.h"

#include "shared/path_resolver.h"

namespace {

#ifndef QV_RELEASE
constexpr char kBelow[] = ".\\";

// The title's folder with its final '\' ("\" at the root of the file system).
bool TitleFolder(std::string* folder) {
    if (!QVPath::CurrentDirectory(folder)) return false;
    if (folder->empty() || folder->back() != '\\') *folder += '\\';
    return true;
}
#endif

}  // namespace

namespace QVTitlePath {

std::string ToSaved(const std::string& path) {
#ifndef QV_RELEASE
    std::string folder;
    if (path.starts_with('\\') && TitleFolder(&folder) && path.size() > folder.size() &&
        path.starts_with(folder))
        return kBelow + path.substr(folder.size());
#endif
    return path;
}

std::string FromSaved(const std::string& saved) {
#ifndef QV_RELEASE
    std::string folder, full;
    if (saved.starts_with(kBelow) && TitleFolder(&folder) &&
        QVPath::FullPath(folder + saved.substr(2), &full))
        return full;
#endif
    return saved;
}

#ifndef QV_RELEASE
bool Inside(const std::string& path, std::string* full) {
    std::string folder;
    return QVPath::FullPath(path, full) && TitleFolder(&folder) && full->starts_with(folder);
}
#endif

}  // namespace QVTitlePath
