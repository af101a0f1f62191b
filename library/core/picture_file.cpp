// Finding and reading the picture objects' files.
#include "library/core/picture_file.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "library/core/vesk_memory.h"
#include "shared/path_resolver.h"

namespace PictureFile {

namespace {

bool OsPathOfFile(const char* name, std::string* path) {
    if (!name || !*name || !QVPath::ToOsPath(name, path)) return false;
    std::error_code error;
    return std::filesystem::is_regular_file(*path, error);
}

}  // namespace

bool GetFilePath(char* out, const char* name) {
    if (!out) return false;
    out[0] = 0;
    std::string path;
    if (!OsPathOfFile(name, &path)) return false;
    size_t length = std::strlen(name);
    if (length >= size_t(CBaseObject::kNameSize)) return false;
    std::memcpy(out, name, length + 1);
    return true;
}

bool Load(const char* name, void** data, uint32_t* size) {
    if (!data || !size) return false;
    *data = nullptr;
    *size = 0;
    std::string path;
    if (!OsPathOfFile(name, &path)) return false;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    long length = ok ? std::ftell(file) : -1;
    ok = ok && length >= 0 && uint64_t(length) < 0xFFFFFFFFu && std::fseek(file, 0, SEEK_SET) == 0;
    void* block = ok ? Vesk::MemAlloc(size_t(length) + 1) : nullptr;
    ok = block && std::fread(block, 1, size_t(length), file) == size_t(length);
    std::fclose(file);
    if (!ok) {
        Vesk::MemFree(block);
        return false;
    }
    *data = block;
    *size = uint32_t(length);
    return true;
}

}  // namespace PictureFile
