// What the widget commands share in reading their parameters: the count and its error, a new
// widget's name, an object named by a parameter, each object of a list, an alpha, and the place
// of a show command.
#pragma once

#include <cstdint>
#include <string>

#include "engine/script/command.h"
#include "engine/script/func_set.h"
#include "engine/script/reporters.h"
#include "library/core/vesk_texture.h"

namespace WidgetParams {

inline uint32_t Count() {
    return QVCommand::GetParamCount();
}

// A new widget's name from parameter `index`: a valid identifier.
bool NewName(std::string& name, const char* tag, uint32_t index = 0);

// The object that parameter `index` names (`find` returns null for none); `missing` is the error
// for a name that names none ("... \"%s\" は未定義です\n"), `missingTag` its place in the release
// engine. The name is given back when asked.
template <typename Find>
auto Named(const char* tag, uint32_t index, Find find, const char* missing, const char* missingTag,
           std::string* name = nullptr) -> decltype(find(std::string())) {
    std::string n;
    if (!QVFuncSet::GetStringElement(n, tag, index)) return nullptr;
    auto found = find(n);
    if (!found) ReportErrorAt(missingTag, missing, n.c_str());
    if (name) *name = n;
    return found;
}

// Each parameter from `first` on names an object (`of(index)`, null after its error) that `f`
// is given; at least one is needed (the release engine names a missing one by `countTag`).
template <typename Of, typename F>
bool Each(uint32_t first, const char* countTag, Of of, F f) {
    if (Count() <= first) return ReportCountError(countTag);
    for (uint32_t i = first; i < Count(); ++i) {
        auto* object = of(i);
        if (!object || !f(*object)) return false;
    }
    return true;
}

// An alpha from parameter `index`: 0 to 255.
bool Alpha(double& alpha, const char* tag, uint32_t index);

// The place of a show command: x, y, width and height from parameter 1 on, and with a sixth
// parameter the time (0 without). The caller has checked the count (five or six).
bool ShowPlace(VESKRECT& place, int32_t& time, const char* placeTag, const char* timeTag);

}  // namespace WidgetParams
