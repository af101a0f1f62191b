// A new, empty folder in the temporary folder. The tests' own main points TMPDIR at a private
// folder of the test process, so whatever a test leaves there goes when the process ends.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>

inline std::string MakeTempFolder(const char* prefix) {
    std::error_code ec;
    std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    std::string pattern = ((ec ? std::filesystem::path("/tmp") : tmp) / prefix).string() + "XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : std::string();
}
