// Engine-form paths to OS paths and back, with case-insensitive component matching.
#include "shared/path_resolver.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/text/text_cp932.h"

namespace QVPath {
namespace {

// CP932 lead bytes as the operating system's code page knows them (wider than the engine's text
// walkers, since file names may hold any double-byte character).
bool IsPathLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Replaces every `from` byte that is not the second byte of a double-byte character.
void ReplaceSeparator(std::string& s, char from, char to) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (IsPathLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) {
            ++i;
        } else if (s[i] == from) {
            s[i] = to;
        }
    }
}

bool Exists(const std::string& os_path) {
    struct stat st;
    return ::stat(os_path.c_str(), &st) == 0;
}

// A backslash that is not the second byte of a double-byte character.
bool HasRealBackslash(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (IsPathLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size())
            ++i;
        else if (s[i] == '\\')
            return true;
    }
    return false;
}

// The name in CP932 as far as it goes: each UTF-8 character with a CP932 form as that form, any
// other byte as \xNN, so that a name no file call can take can still be told to the user.
std::string ShownName(std::string_view utf8) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string shown, piece;
    size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > utf8.size()) n = 0;
        for (size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(utf8[i + k]) >> 6) != 2) n = 0;
        }
        if (n > 0 && PlatformText::Utf8ToCp932(utf8.substr(i, n), &piece)) {
            shown += piece;
            i += n;
            continue;
        }
        for (size_t k = 0; k < std::max<size_t>(n, 1); ++k, ++i) {
            const unsigned char b = static_cast<unsigned char>(utf8[i]);
            shown += "\\x";
            shown += kHex[b >> 4];
            shown += kHex[b & 15];
        }
    }
    return shown;
}

bool EqualsIgnoreAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x += 32;
        if (y >= 'A' && y <= 'Z') y += 32;
        if (x != y) return false;
    }
    return true;
}

// The entry of `dir` that matches `name` without regard to ASCII case; the smallest in byte
// order when several do. Empty when none does.
std::string FindIgnoringCase(const std::string& dir, const std::string& name) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return {};
    std::string best;
    while (dirent* e = ::readdir(d)) {
        std::string entry = e->d_name;
        if (EqualsIgnoreAsciiCase(entry, name) && (best.empty() || entry < best)) best = entry;
    }
    ::closedir(d);
    return best;
}

}  // namespace

bool ToOsPath(std::string_view engine_path, std::string* os_path) {
    std::string slashed(engine_path);
    ReplaceSeparator(slashed, '\\', '/');
    std::string utf8;
    if (!PlatformText::Cp932ToUtf8(slashed, &utf8)) return false;
    if (utf8.empty() || Exists(utf8)) {
        *os_path = std::move(utf8);
        return true;
    }
    // Walk the components; once one matches nothing, the rest stay as written.
    std::string out;
    size_t pos = 0;
    if (utf8[0] == '/') {
        out = "/";
        pos = 1;
    }
    bool matching = true;
    while (pos <= utf8.size()) {
        size_t end = utf8.find('/', pos);
        if (end == std::string::npos) end = utf8.size();
        std::string comp = utf8.substr(pos, end - pos);
        std::string candidate = out + comp;
        if (matching && !comp.empty() && comp != "." && comp != ".." && !Exists(candidate)) {
            std::string found = FindIgnoringCase(out, comp);
            if (found.empty()) {
                matching = false;
            } else {
                candidate = out + found;
            }
        }
        out = candidate;
        if (end < utf8.size()) out += '/';
        pos = end + 1;
    }
    *os_path = std::move(out);
    return true;
}

bool ToEnginePath(std::string_view os_path, std::string* engine_path) {
    std::string cp932;
    if (!PlatformText::Utf8ToCp932(os_path, &cp932)) return false;
    ReplaceSeparator(cp932, '/', '\\');
    *engine_path = std::move(cp932);
    return true;
}

bool CurrentDirectory(std::string* engine_dir) {
    std::vector<char> buffer(4096);
    if (::getcwd(buffer.data(), buffer.size()) == nullptr) return false;
    std::string dir = buffer.data();
    if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return ToEnginePath(dir, engine_dir);
}

bool Exists(std::string_view engine_path) {
    std::string os;
    return ToOsPath(engine_path, &os) && Exists(os);
}

bool FullPath(std::string_view engine_path, std::string* full) {
    std::string path(engine_path);
    ReplaceSeparator(path, '/', '\\');
    if (path.empty() || path[0] != '\\') {
        std::string cwd;
        if (!CurrentDirectory(&cwd)) return false;
        if (cwd != "\\") cwd += '\\';
        path = cwd + path;
    }
    // Fold "." and ".." (components never split a double-byte character: '\' is real here).
    std::vector<std::string> parts;
    size_t pos = 1;
    while (pos <= path.size()) {
        size_t end = pos;
        while (end < path.size()) {
            unsigned char c = path[end];
            if (c == '\\') break;
            end += (IsPathLeadByte(c) && end + 1 < path.size()) ? 2 : 1;
        }
        std::string comp = path.substr(pos, end - pos);
        if (comp == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!comp.empty() && comp != ".") {
            parts.push_back(comp);
        }
        pos = end + 1;
    }
    std::string out;
    for (const auto& p : parts) out += "\\" + p;
    if (out.empty()) out = "\\";
    *full = std::move(out);
    return true;
}

bool ListDirectory(std::string_view engine_dir, std::vector<DirectoryEntry>* entries,
                   std::vector<UnnamedEntry>* unnamed) {
    entries->clear();
    if (unnamed) unnamed->clear();
    std::string os_dir;
    if (!ToOsPath(engine_dir, &os_dir)) return false;
    if (os_dir.empty()) os_dir = ".";
    DIR* d = ::opendir(os_dir.c_str());
    if (d == nullptr) return false;
    if (os_dir.back() != '/') os_dir += '/';
    std::vector<std::pair<std::string, UnnamedEntry>> left_out;  // by the OS name
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = os_dir + name;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) continue;
        bool directory = S_ISDIR(st.st_mode);
        if (S_ISLNK(st.st_mode)) {
            // Followed only to a file: a directory link could lead back up the tree.
            if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        } else if (!directory && !S_ISREG(st.st_mode)) {
            continue;
        }
        DirectoryEntry entry;
        const bool cp932 = ToEnginePath(name, &entry.name);
        if (!cp932 || HasRealBackslash(entry.name)) {
            if (unnamed) left_out.push_back({name, UnnamedEntry{{}, directory, cp932}});
            continue;
        }
        entry.directory = directory;
        entries->push_back(std::move(entry));
    }
    ::closedir(d);
    std::sort(entries->begin(), entries->end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    std::sort(left_out.begin(), left_out.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [os_name, entry] : left_out) {
        entry.shown = ShownName(os_name);
        unnamed->push_back(std::move(entry));
    }
    return true;
}

}  // namespace QVPath
