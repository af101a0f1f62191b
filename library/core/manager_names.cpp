// Names of the picture managers' objects.
#include "library/core/manager_names.h"

#include <cstdio>

#include "library/core/vesk3d.h"

namespace VeskNames {
namespace {

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

}  // namespace

bool SameIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (AsciiLower(*a) != AsciiLower(*b)) return false;
    return *a == *b;
}

CBaseObject* Find(const CBaseList& list, const char* name) {
    if (!name) return nullptr;
    for (CBaseObject* object = list.GetTop(); object; object = list.GetNext(object))
        if (SameIgnoringCase(object->GetName(), name)) return object;
    return nullptr;
}

std::string Sized(const char* kind, uint32_t width, uint32_t height, d3d::Format format) {
    char name[CBaseObject::kNameSize];
    std::snprintf(name, sizeof name, "%s [%dx%d] %s", kind, int(width), int(height),
                  Vesk3D::GetFormatName(format));
    return name;
}

bool PackEntry(const char* packName, const char* entryName, char (&path)[VeskFile::kPathSize],
               char (&name)[CBaseObject::kNameSize]) {
    if (!entryName || !VeskFile::GetFilePath(path, packName)) return false;
    int length = std::snprintf(name, sizeof name, "%s[%s]", path, entryName);
    return length >= 0 && size_t(length) < sizeof name;
}

}  // namespace VeskNames
