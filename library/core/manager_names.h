// How the picture managers (textures, surfaces, sheets) name what they create and share it:
// objects made from a file or an image-pack entry are shared by their resolved name, the others
// are named after their kind and size.
#pragma once
#include <cstdint>
#include <string>

#include "library/core/base_list.h"
#include "library/core/vesk_file.h"
#include "platform/d3d/d3d_types.h"

namespace VeskNames {

// ASCII letters compared without regard to case.
bool SameIgnoringCase(const char* a, const char* b);
// The first listed object of that name, ASCII case ignored; null when none (or no name).
CBaseObject* Find(const CBaseList& list, const char* name);
// "kind [WxH] FORMAT".
std::string Sized(const char* kind, uint32_t width, uint32_t height, d3d::Format format);
// The resolved pack path, and the name an entry is shared under: "resolved pack path[entry]".
// False when there is no entry name, the pack is not found, or the name would be cut short
// (it would then share with another entry).
bool PackEntry(const char* packName, const char* entryName, char (&path)[VeskFile::kPathSize],
               char (&name)[CBaseObject::kNameSize]);

// The common tail of a creation: an object that failed is released and none returned; one that
// worked is named (a null name leaves it unnamed).
template <class Object>
Object* Named(Object* object, bool ok, const char* name) {
    if (!ok) {
        object->Release();
        return nullptr;
    }
    if (name) object->SetName(name);
    return object;
}

// A listed object of that name with one more reference, else the one create() makes.
template <class Object, class Create>
Object* Shared(const CBaseList& list, const char* name, Create create) {
    if (CBaseObject* shared = Find(list, name)) {
        shared->AddRef();
        return static_cast<Object*>(shared);
    }
    return create();
}

}  // namespace VeskNames
