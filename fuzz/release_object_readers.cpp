// Fuzz target: the release engine's object-file readers over arbitrary bytes. The input is an
// object file's logical content: it is scrambled and written as a file, its header opened and
// read as the header of its kind, each entry's range read back, and every script body turned
// into records. Refusals are expected; a crash, a hang, a leak or a sanitizer report is a fault.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/release/object_pack.h"
#include "engine/release/script_object.h"
#include "shared/encryption_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("qv_fuzz_object_" + std::to_string(getpid())))
            .string();
    const std::string content(reinterpret_cast<const char*>(data), size);
    const std::string stored = EncryptionFile::Scramble(content, 91, 7);
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(stored.data(), 1, stored.size(), f);
        std::fclose(f);
    }
    QVPackFile file;
    if (file.EncryptionFileHeaderOpen(path.c_str()) == 0) {
        const QVPackKind kind = file.GetMagic() == "QVS"   ? kPackScript
                                : file.GetMagic() == "QVI" ? kPackImage
                                : file.GetMagic() == "QVA" ? kPackAudio
                                                           : kPackMovie;
        ClosePack(kind);
        if (kind == kPackScript)
            ReadScriptHeader(kind, file);
        else
            ReadMediaHeader(kind, file);
        for (const auto& [name, entry] : GetPack(kind).index) {
            std::string body(entry.size, '\0');
            if (!file.EncryptionFileRead(path, entry.offset, entry.size, body.data())) continue;
            QVCompiledRecords records;
            if (kind == kPackScript) ReadScriptFile(body, &records);
        }
        ClosePack(kind);
    }
    // The content as a body on its own.
    QVCompiledRecords records;
    ReadScriptFile(content, &records);
    std::remove(path.c_str());
    return 0;
}
