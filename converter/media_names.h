// QKMedia: the pictures, sounds and movies a command names, against what the packs take in. A
// name the packs will not hold is read by QuorvelR from the folder it runs in (an ogg not at all),
// so the author is told, once for each such name, with the option that would pack it.
#pragma once
#include <cstdint>

namespace QKMedia {

// Looks at the file names written as constants in the current command (`id`, or kCmdNotFound
// for a line that compiles as text) and warns about each one of a kind its pack leaves out.
void CheckNames(int32_t id);

}  // namespace QKMedia
