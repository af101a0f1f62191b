// The title's own files as a save names them: below the title's folder, by the part under it,
// so that a save follows its title when the folder is moved, copied or renamed.
#pragma once
#include <string>

namespace QVTitlePath {

// The name a save holds for a full engine-form path: ".\" and the part below the title's
// folder, or the path itself when it lies elsewhere (or is no full path: a layer's name).
std::string ToSaved(const std::string& path);
// The path of a name a save holds: a ".\" name below the title's folder as it is now, anything
// else as it is (files elsewhere, and the full paths of saves written before).
std::string FromSaved(const std::string& saved);
#ifndef QV_RELEASE
// The full form of a path (a relative one taken under the title's folder, ".." folded) in
// `full`, and whether it lies inside the title's folder tree.
bool Inside(const std::string& path, std::string* full);
#endif

}  // namespace QVTitlePath
