// Fuzz target: the converter's reader and compilers over an arbitrary main.txt.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "converter/qk_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Held by a pointer that is never freed, so that the folder's removal at exit runs after no
    // destructor.
    static const std::filesystem::path* const dir = [] {
        auto* d = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                            ("qv_fuzz_converter" + std::to_string(::getpid())));
        std::filesystem::create_directories(*d);
        std::filesystem::current_path(*d);
        QKSystem::SetOutput([](std::string_view) {});
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*dir, ignored);
        });
        return d;
    }();
    std::ofstream(*dir / "main.txt", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    const char* argv[] = {"QVConverter", "-i", "-a", "-m"};
    QKSystem::Run(4, argv, false);
    return 0;
}
