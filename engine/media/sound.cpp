// Sounds so far: a table of names, so that the built-in voice exists and is released.
#include "engine/media/sound.h"

#include <set>

namespace {
std::set<std::string>& Sounds() {
    static std::set<std::string> sounds;
    return sounds;
}
}  // namespace

bool QVSound::CreateFromFile(const char*, const std::string& name, uint32_t* handle, bool) {
    Sounds().insert(name);
    if (handle) *handle = 0;
    return true;
}

void QVSound::Execute() {}

// Only the built-in voice can exist yet, and it is never reported.
void QVSound::ReleaseAll(bool) {
    Sounds().clear();
}
