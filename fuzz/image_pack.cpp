// Fuzz target: the image pack reader over arbitrary packs. The first byte picks whether the input
// is the whole file or the entries after a good signature, and which name is looked for; each pack
// is written to the run's temporary folder, loaded, copied into locked memory of every target
// format, and removed again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/core/vesk_image_pack.h"
#include "shared/path_resolver.h"

namespace {

bool WritePack(const std::string& os, const std::string& bytes) {
    FILE* f = std::fopen(os.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t selector = data[0];
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string pack = (selector & 1) ? body : std::string("PKF\0\0\0\0\0", 8) + body;
    // The name of the first entry (what a header says, within its 16 bytes), or a fixed one.
    std::string name = "pic";
    if (selector & 2) {
        const std::string first = pack.size() > 8 ? pack.substr(8, 16) : std::string();
        name = first.substr(0, first.find('\0'));
    }

    const char* tmp = std::getenv("TMPDIR");
    const std::string os = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/qv_fuzz_pack_" +
                           std::to_string(::getpid()) + ".pkf";
    std::string engine;
    if (!QVPath::ToEnginePath(os, &engine)) return 0;
    if (WritePack(os, pack)) {
        CPkfLoader loader;
        if (loader.Load(engine.c_str(), name.c_str()) == nullptr) {
            uint32_t width = 0, height = 0;
            loader.GetSize(&width, &height);
            std::vector<uint8_t> locked(size_t(width) * height * 4);
            for (uint32_t format : {21u, 22u, 23u, 24u, 25u, 26u, 30u}) {
                const int32_t pitch = int32_t(width * (format <= 22 ? 4 : 2));
                loader.CopyToLocked(locked.data(), pitch, format);
            }
            loader.CopyRectToLocked(0, 0, selector >> 4, selector >> 6, 3, 3, locked.data(),
                                    int32_t(width * 4), 21);
        }
        std::vector<uint8_t> small(16);
        loader.ReadEntry(engine.c_str(), name.c_str(), nullptr, nullptr, small.data(), nullptr,
                         uint32_t(small.size()));
    }
    ::unlink(os.c_str());
    return 0;
}
