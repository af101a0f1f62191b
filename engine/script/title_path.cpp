// The title's own files as a save names them. The title's folder is the folder the engine runs
// in. The release engine names its files by the keys of its packs, which do not depend on where
// it runs: its saves keep them as they are.
#include "engine/script/title_path.h"

#include <string_view>

#include "shared/path_resolver.h"

namespace {

#ifndef QV_RELEASE
constexpr char kBelow[] = ".\\";
constexpr std::string_view kMain = "main.txt";

// The folder (with its final '\') of the save being loaded, when it names its files by full
// paths; empty otherwise.
std::string& SavedFolder() {
    static std::string folder;
    return folder;
}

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
    const std::string& old = SavedFolder();
    size_t below = 0;
    if (saved.starts_with(kBelow))
        below = 2;
    else if (!old.empty() && saved.starts_with(old))
        below = old.size();
    std::string folder, full;
    if (below > 0 && TitleFolder(&folder) && QVPath::FullPath(folder + saved.substr(below), &full))
        return full;
#endif
    return saved;
}

#ifndef QV_RELEASE
void SetSavedIn(const std::vector<std::string>& scripts) {
    std::string& folder = SavedFolder();
    folder.clear();
    for (const std::string& name : scripts) {
        // A save of the form written now names its main script below the title's folder: any
        // full path in it names a file elsewhere.
        if (name.starts_with(kBelow) && name.substr(2) == kMain) {
            folder.clear();
            return;
        }
        if (!name.starts_with('\\') || !name.ends_with(kMain)) continue;
        const size_t size = name.size() - kMain.size();  // the folder's, with its '\'
        if (name[size - 1] == '\\' && (folder.empty() || size < folder.size()))
            folder = name.substr(0, size);
    }
}

void ClearSavedIn() {
    SavedFolder().clear();
}

bool Inside(const std::string& path, std::string* full) {
    std::string folder;
    return QVPath::FullPath(path, full) && TitleFolder(&folder) && full->starts_with(folder);
}
#endif

}  // namespace QVTitlePath
