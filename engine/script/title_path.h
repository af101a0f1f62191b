// The title's own files as a save names them: below the title's folder, by the part under it,
// so that a save follows its title when the folder is moved, copied or renamed.
#pragma once
#include <string>
#include <vector>

namespace QVTitlePath {

// The name a save holds for a full engine-form path: ".\" and the part below the title's
// folder, or the path itself when it lies elsewhere (or is no full path: a layer's name).
std::string ToSaved(const std::string& path);
// The path of a name a save holds: a ".\" name below the title's folder as it is now, a full
// path below the folder an old save was written in (SetSavedIn) likewise, anything else as it is
// (files elsewhere).
std::string FromSaved(const std::string& saved);
#ifndef QV_RELEASE
// Saves written before names were taken from the title's folder hold full paths. The folder such
// a save was written in is its main script's: the shortest of the full `scripts` names that end
// in "\main.txt" (any other main.txt of the title lies deeper); a save that names its main
// script ".\main.txt" has none. From SetSavedIn to ClearSavedIn
// (the rest of a load), FromSaved reads the names below that folder below the title's folder as
// it is now, so that an old save of a moved title still loads.
void SetSavedIn(const std::vector<std::string>& scripts);
void ClearSavedIn();
// The full form of a path (a relative one taken under the title's folder, ".." folded) in
// `full`, and whether it lies inside the title's folder tree.
bool Inside(const std::string& path, std::string* full);
#endif

}  // namespace QVTitlePath
