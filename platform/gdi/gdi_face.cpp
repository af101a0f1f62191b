// Face names to font files through fontconfig. The usual Windows Japanese faces are the IPA
// fonts; any other name is fontconfig's best match with Japanese preferred, so a title that asks
// for a face this machine lacks still gets Japanese glyphs.
#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "platform/gdi/gdi_internal.h"
#include "platform/text/text_cp932.h"

namespace gdi {
namespace {

// Face names as titles write them (CP932 at run time) and the IPA family that stands in.
struct Alias {
    const char* windowsFace;
    const char* family;
};
const Alias kAliases[] = {
    {"ＭＳ ゴシック", "IPAGothic"},     //
    {"ＭＳ 明朝", "IPAMincho"},         //
    {"ＭＳ Ｐゴシック", "IPAPGothic"},  //
    {"ＭＳ Ｐ明朝", "IPAPMincho"},      //
    {"MS Gothic", "IPAGothic"},         //
    {"MS Mincho", "IPAMincho"},         //
    {"MS PGothic", "IPAPGothic"},       //
    {"MS PMincho", "IPAPMincho"},       //
    {"MS UI Gothic", "IPAPGothic"},     //
};

std::mutex g_mutex;
std::map<std::string, std::pair<std::string, int>>& Found() {
    static auto* found = new std::map<std::string, std::pair<std::string, int>>;
    return *found;
}

bool Match(const std::string& utf8Family, std::string* file, int* index) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto known = Found().find(utf8Family);
    if (known != Found().end()) {
        *file = known->second.first;
        *index = known->second.second;
        return true;
    }
    static const bool initialised = [] {
        if (!FcInit()) return false;
        // fontconfig keeps what FcInit built until FcFini; without it every run ends in a leak.
        std::atexit(FcFini);
        return true;
    }();
    if (!initialised) return false;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    if (!utf8Family.empty())
        FcPatternAddString(pattern, FC_FAMILY,
                           reinterpret_cast<const FcChar8*>(utf8Family.c_str()));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    FcChar8* path = nullptr;
    int faceIndex = 0;
    bool ok = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
    if (ok) {
        if (FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex) != FcResultMatch) faceIndex = 0;
        *file = reinterpret_cast<const char*>(path);
        *index = faceIndex;
        Found()[utf8Family] = {*file, faceIndex};
    }
    FcPatternDestroy(match);
    return ok;
}

}  // namespace

bool FindFontFile(const char* cp932Face, std::string* file, int* index) {
    std::string family;
    for (const Alias& alias : kAliases)
        if (std::strcmp(cp932Face, alias.windowsFace) == 0) family = alias.family;
    // A name that is not CP932 cannot be any installed face: fontconfig's default match.
    if (family.empty() && !PlatformText::Cp932ToUtf8(cp932Face, &family)) family.clear();
    return Match(family, file, index);
}

bool FindFallbackFontFile(std::string* file, int* index) {
    return Match("IPAGothic", file, index);
}

}  // namespace gdi
