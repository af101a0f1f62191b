// A title's files beside the program, where the engine takes its scripts from: for the
// whole-title tests, fuzz targets and benchmarks that play a title of their own on the test host.
#pragma once
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

inline std::string ProgramDir() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string p(path, n > 0 ? size_t(n) : 0);
    return p.substr(0, p.rfind('/'));
}

// Writes `script` as the folder's script `name` (the literal is Shift-JIS already; each line
// gets its ";"); false when it cannot be written.
inline bool WriteScript(const std::string& dir, const std::string& name,
                        const std::string& script) {
    std::ofstream out(dir + "/" + name, std::ios::binary);
    for (char c : script) {
        if (c == '\n') out << ';';
        out << c;
    }
    return bool(out.flush());
}
inline bool WriteMain(const std::string& dir, const std::string& script) {
    return WriteScript(dir, "main.txt", script);
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
