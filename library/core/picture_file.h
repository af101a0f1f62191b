// Where the picture objects (textures, surfaces, sheets) find and read their files. Until the
// library's file layer resolves names through its search entries and unpacks packed data, names
// are taken as the caller wrote them (engine form) and files are read whole from disk.
#pragma once
#include <cstdint>

#include "library/core/base_object.h"

namespace PictureFile {

// The resolved name of a readable file (at most CBaseObject::kNameSize - 1 bytes, engine
// form) into out (kNameSize bytes); false, with out empty, when no file of that name exists or
// the name does not fit.
bool GetFilePath(char* out, const char* name);
// The whole file in a Vesk::MemAlloc block (free it with Vesk::MemFree); false when it cannot
// be read.
bool Load(const char* name, void** data, uint32_t* size);

}  // namespace PictureFile
