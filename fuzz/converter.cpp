// Fuzz target: the converter's reader and compilers over an arbitrary main.txt.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "converter/qk_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() /
                 ("qv_fuzz_converter" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        std::filesystem::current_path(d);
        QKSystem::SetOutput([](std::string_view) {});
        return d;
    }();
    std::ofstream(dir / "main.txt", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    const char* argv[] = {"QVConverter", "-i", "-a", "-m"};
    QKSystem::Run(4, argv, false);
    return 0;
}
