// Text objects so far: a table of names without layers or layout, so that the built-in text
// exists and is released like any other.
#include "engine/display/text.h"

#include <set>

namespace {
std::set<std::string>& Texts() {
    static std::set<std::string> texts;
    return texts;
}
}  // namespace

void QVText::InitDefaultStyle() {}

bool QVText::Create(const std::string& name, int32_t, bool, bool) {
    Texts().insert(name);
    return true;
}

// No text holds the script: there is no typewriter yet.
bool QVText::Execute() {
    return true;
}

// Only the built-in text can exist yet, and it is never reported.
void QVText::ReleaseAll(bool) {
    Texts().clear();
}

void QVText::ReleaseDefaultFont() {}

bool ClearText() {
    for (auto it = Texts().begin(); it != Texts().end();)
        it = *it == "0text" ? std::next(it) : Texts().erase(it);
    return true;
}
