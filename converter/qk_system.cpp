// The converter's command line, directory search, script loading, reporters and run.
#include "converter/qk_system.h"

#include <strings.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "converter/qk_command.h"
#include "platform/text/text_cp932.h"
#include "shared/path_resolver.h"
#include "shared/qv_file.h"
#include "shared/script_reader.h"

namespace QKSystem {

const char* const kDefaultExtensions[4][8] = {
    {"txt", nullptr},
    {"bmp", "jpg", "gif", "png", nullptr},
    {"wav", "mp3", "wma", "mid", "mpa", "ogg", nullptr},
    {"avi", "mpg", "mpeg", "mpv", "dat", "mov", "wmv", nullptr},
};

namespace {

QKOutput& Output() {
    static QKOutput output;
    return output;
}

void Emit(std::string_view text) {
    if (Output()) {
        Output()(text);
        return;
    }
    // A terminal shows UTF-8; anything else gets the messages' own Shift-JIS bytes.
    std::string utf8;
    if (::isatty(1) && PlatformText::Cp932ToUtf8(text, &utf8)) text = utf8;
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

std::string Format(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(n));
    return out;
}

void Report(const char* kind, const char* format, va_list args) {
    std::string line = kind;
    line += " : ";
    QKState& s = State();
    if (s.current_path != nullptr) {
        line += *s.current_path;
        line += ' ';
        line += std::to_string(s.line);
        line += " 行目 ";
    }
    line += Format(format, args);
    Emit(line);
}

// Files reached through the file class (comment removal, the text reader) report here.
void InstallFileReporter() {
    QVFileReporter reporter;
    reporter.internal_error = [](const char* message) { ReportInternalError("%s", message); };
    reporter.read_error = [](const TalmFile& file, const char* message) {
        ReportFileError(file.GetName(), file.GetLine(), message);
    };
    SetFileReporter(reporter);
}

// [SECTION] command line

const char* const kDefaultOutputs[4] = {"script.qvo", "image.qvo", "audio.qvo", "movie.qvo"};

// Option letters as bits; an option is a set of letters in any order and case.
constexpr char kLetters[] = "simahxtdleo";
uint32_t Bit(char c) {
    return 1u << (std::string_view(kLetters).find(c));
}
uint32_t Mask(std::string_view letters) {
    uint32_t m = 0;
    for (char c : letters) m |= Bit(c);
    return m;
}

void UnknownOption(char c) {
    ReportError("不明なオプションです \"%c\"\n", c);
}

std::string DirectoryValue(const std::string& value) {
    std::string dir = value;
    if (dir.empty() || (dir.back() != '\\' && dir.back() != '/')) dir += '\\';
    return dir;
}

// The full engine-form directory, ending in '\'. Scripts are keyed by full paths, so a relative
// engine directory would never find its "main.txt".
bool FullDirectory(const std::string& dir, std::string* full) {
    if (!QVPath::FullPath(dir, full)) return false;
    if (full->back() != '\\') *full += '\\';
    return true;
}

void PrintHelp() {
    PrintMessage(
        "QVConverter version 1.5.1\n"
        "usage: QVConverter [-s] [-i] [-a] [-m] [-xd dir] [-td dir] [-l depth] [-se ext...] "
        "[-ie ext...] [-ae ext...] [-me ext...] [-so file] [-io file] [-ao file] [-mo file] "
        "[-h]\n"
        "  -s -i -a -m  スクリプト / イメージ / オーディオ / ムービーを変換しない\n"
        "  -xd dir      main.txt のあるエンジンディレクトリ (既定: カレントディレクトリ)\n"
        "  -td dir      検索の最上位ディレクトリ (既定: カレントディレクトリ)\n"
        "  -l depth     検索する深さ (既定: -1 = 制限なし)\n"
        "  -se -ie -ae -me ext...  拡張子の一覧を置き換える (既定: txt / bmp jpg gif png / "
        "wav mp3 wma mid mpa ogg / avi mpg mpeg mpv dat mov wmv)\n"
        "  -so -io -ao -mo file    出力ファイル名 (既定: script.qvo / image.qvo / audio.qvo / "
        "movie.qvo)\n"
        "  -h           このヘルプを表示する\n");
}

}  // namespace

QKState& State() {
    static QKState state;
    return state;
}

void SetOutput(QKOutput output) {
    Output() = std::move(output);
}

void PrintMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Emit(Format(format, args));
    va_end(args);
}

void ReportError(const char* format, ...) {
    ++State().errors;
    ++State().errors_since_stop;
    va_list args;
    va_start(args, format);
    Report("エラー", format, args);
    va_end(args);
}

void ReportWarning(const char* format, ...) {
    ++State().warnings;
    va_list args;
    va_start(args, format);
    Report("警告", format, args);
    va_end(args);
}

void ReportInternalError(const char* format, ...) {
    ++State().errors;
    va_list args;
    va_start(args, format);
    Report("内部エラー", format, args);
    va_end(args);
}

void ReportFileError(const std::string& path, uint32_t line, const char* message) {
    QKState& s = State();
    const std::string* saved_path = s.current_path;
    const uint32_t saved_line = s.line;
    s.current_path = &path;
    s.line = line;
    // The file class's own messages may end without a line break; the console needs one.
    const std::string_view text = message;
    ReportError(text.ends_with('\n') ? "%s" : "%s\n", message);
    s.current_path = saved_path;
    s.line = saved_line;
}

bool ReadOption(int argc, const char* const* argv, bool* help) {
    QKState& s = State();
    QKOptions& o = s.options;
    std::string cwd;
    if (!QVPath::CurrentDirectory(&cwd) || !FullDirectory(cwd, &o.engine_dir)) {
        ReportError("カレントディレクトリを Shift-JIS で表せません\n");
        return false;
    }
    o.top_dir = o.engine_dir;
    o.depth = -1;
    for (int k = 0; k < 4; ++k) {
        o.extensions[k].clear();
        for (const char* const* e = kDefaultExtensions[k]; *e != nullptr; ++e)
            o.extensions[k].push_back(*e);
        o.outputs[k] = kDefaultOutputs[k];
    }
    *help = false;

    const uint32_t kSkip[4] = {Mask("s"), Mask("i"), Mask("a"), Mask("m")};
    const uint32_t kExt[4] = {Mask("se"), Mask("ie"), Mask("ae"), Mask("me")};
    const uint32_t kOut[4] = {Mask("so"), Mask("io"), Mask("ao"), Mask("mo")};
    int a = 1;
    while (a < argc) {
        const std::string arg = argv[a++];
        if (arg.size() < 2 || arg[0] != '-') {
            UnknownOption(arg.empty() ? ' ' : arg[0]);
            return false;
        }
        uint32_t mask = 0;
        for (size_t i = 1; i < arg.size(); ++i) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(arg[i])));
            if (std::string_view(kLetters).find(c) == std::string_view::npos) {
                UnknownOption(arg[i]);
                return false;
            }
            mask |= Bit(c);
        }
        std::vector<std::string> values;
        while (a < argc && argv[a][0] != '-') values.push_back(argv[a++]);

        int kind = -1;
        for (int k = 0; k < 4; ++k) {
            if (mask == kSkip[k] || mask == kExt[k] || mask == kOut[k]) kind = k;
        }
        const bool takes_values = mask != Mask("h") && (kind < 0 || mask != kSkip[kind]);
        if (!takes_values && !values.empty()) {
            UnknownOption(values.front()[0]);
            return false;
        }
        if (takes_values && values.empty() &&
            (mask == Mask("xd") || mask == Mask("td") || mask == Mask("l") || kind >= 0)) {
            ReportError("オプション \"%s\" に値が指定されていません\n", arg.c_str());
            return false;
        }
        if (mask == Mask("h")) {
            PrintHelp();
            *help = true;
            return true;
        } else if (kind >= 0 && mask == kSkip[kind]) {
            o.extensions[kind].clear();
        } else if (kind >= 0 && mask == kExt[kind]) {
            o.extensions[kind] = values;
        } else if (kind >= 0 && mask == kOut[kind]) {
            o.outputs[kind] = values.back();
        } else if (mask == Mask("xd") || mask == Mask("td")) {
            std::string& dir = mask == Mask("xd") ? o.engine_dir : o.top_dir;
            if (!FullDirectory(DirectoryValue(values.back()), &dir)) {
                ReportError("ディレクトリ \"%s\" を Shift-JIS で表せません\n",
                            values.back().c_str());
                return false;
            }
        } else if (mask == Mask("l")) {
            char* end = nullptr;
            const long depth = std::strtol(values.back().c_str(), &end, 10);
            if (end == values.back().c_str() || *end != '\0') {
                ReportError("検索する深さ \"%s\" が数値ではありません\n", values.back().c_str());
                return false;
            }
            o.depth = depth < 0 ? -1 : static_cast<int32_t>(depth > INT32_MAX ? INT32_MAX : depth);
        } else {
            UnknownOption(arg[1]);
            return false;
        }
    }
    return SearchDirectory(o.top_dir, 0);
}

namespace {

// The development engine's log beside main.txt, which a title gets once it has been played: in
// any case of its name, since the engine's path resolver writes to the file it finds so.
bool IsDebugLog(const std::string& dir, const std::string& name) {
    return dir == State().options.engine_dir && ::strcasecmp(name.c_str(), kDebugLogName) == 0;
}

// Whether a subdirectory at this depth is searched: the depth limit, read as an unsigned number,
// reaches d + 1 (so -1 is no limit and 0 the top directory alone).
bool SearchesBelow(uint32_t depth) {
    return static_cast<uint32_t>(State().options.depth) >= depth + 1;
}

// A name ending in "." and the extension, compared byte for byte.
bool HasExtension(const std::string& name, const std::string& ext) {
    return name.size() > ext.size() + 1 && name.ends_with(ext) &&
           name[name.size() - ext.size() - 1] == '.';
}

// Whether a file of this name would be taken as a script or a medium.
bool TakenByAKind(const std::string& name) {
    for (const std::vector<std::string>& extensions : State().options.extensions) {
        for (const std::string& ext : extensions) {
            if (HasExtension(name, ext)) return true;
        }
    }
    return false;
}

// Names no file call can take (a backslash in them, or no Shift-JIS form) are passed over, and
// each that the search would have taken is named, so that a file missing from the packs is
// explained and the rest of the title still converts.
void WarnOfUnnamed(const std::string& dir, uint32_t depth,
                   const std::vector<QVPath::UnnamedEntry>& unnamed) {
    for (const QVPath::UnnamedEntry& u : unnamed) {
        if (u.directory ? !SearchesBelow(depth) : !TakenByAKind(u.shown)) continue;
        ReportWarning(u.backslash
                          ? "\"%s\" の \"%s\" は名前に \\ が含まれているため読み飛ばします\n"
                          : "\"%s\" の \"%s\" は名前を Shift-JIS で表せないため読み飛ばします\n",
                      dir.c_str(), u.shown.c_str());
    }
}

}  // namespace

// Depth d lists the directory and searches its subdirectories as SearchesBelow says.
bool SearchDirectory(const std::string& dir, uint32_t depth) {
    QKState& s = State();
    std::vector<QVPath::DirectoryEntry> entries;
    std::vector<QVPath::UnnamedEntry> unnamed;
    if (!QVPath::ListDirectory(dir, &entries, &unnamed)) return true;
    WarnOfUnnamed(dir, depth, unnamed);
    for (const QVPath::DirectoryEntry& e : entries) {
        const std::string path = dir + e.name;
        if (e.directory) {
            if (SearchesBelow(depth) && !SearchDirectory(path + '\\', depth + 1)) return false;
            continue;
        }
        for (int k = 0; k < 4; ++k) {
            for (const std::string& ext : s.options.extensions[k]) {
                if (!HasExtension(path, ext)) continue;
                if (k == kKindScript) {
                    if (IsDebugLog(dir, e.name)) continue;
                    s.scripts_found = true;
                    if (!AddScript(path)) return false;
                } else {
                    std::string full;
                    if (!GetFullPath(&full, path)) return false;
                    s.media[k].push_back(full);
                }
            }
        }
    }
    return true;
}

bool GetFullPath(std::string* full, const std::string& name) {
    if (!QVPath::Exists(name)) {
        PrintMessage("ファイル \"%s\" が見つかりませんでした\n", name.c_str());
        return false;
    }
    return QVPath::FullPath(name, full);
}

// Registers a script and reads it whole: comments removed, cut into words by the development
// engine's own reader, which reads on after a syntax error so that each is reported in its
// place, the end of a file inside a command too. Only a block comment left open, which the
// reader never sees, fails the search with its error.
bool AddScript(const std::string& found) {
    QKState& s = State();
    std::string full;
    if (!GetFullPath(&full, found)) return false;
    auto [it, inserted] = s.scripts.try_emplace(full);
    if (!inserted) {
        ReportWarning("ファイル \"%s\" は既に読み込まれています\n", full.c_str());
        return true;
    }
    QVFile file;
    if (!file.Open(kFileRead, full.c_str())) {
        ReportError(kWrongName, full.c_str());
        return true;
    }
    if (!file.DeleteComment()) return false;
    if (ScriptReader(file, &it->second.tokens, true) != kScriptReadOk) return false;
    it->second.readable = true;
    return true;
}

// Scripts are compiled in path order (main.txt first, wherever it stands), so the first one
// without a body is never before the one found last: the look goes on from there.
bool NextScript() {
    QKState& s = State();
    for (; s.next_script != s.scripts.end(); ++s.next_script) {
        auto& [path, script] = *s.next_script;
        if (script.compiled) continue;
        s.current_path = &path;
        s.current = &script;
        s.group = 0;
        s.line = 0;
        s.record_index = 0;
        script.compiled = true;
        PrintMessage("%s をコンバート中...\n", path.c_str());
        return true;
    }
    s.current_path = nullptr;
    s.current = nullptr;
    return false;
}

int Run(int argc, const char* const* argv, bool wait_for_enter) {
    State() = QKState();
    QKCommand::Reset();
    InstallFileReporter();
    QKState& s = State();
    bool help = false;
    if (!ReadOption(argc, argv, &help)) {
        ReportInternalError("main(1) ファイル検索に失敗\n");
    } else if (help) {
        return 0;
    } else if (!s.scripts_found || s.options.extensions[kKindScript].empty()) {
        GenAllObjects();
    } else {
        PrintMessage("\nスクリプトファイルコンバート 開始!!\n");
        s.setup_phase = true;
        s.more_to_read = true;
        s.next_script = s.scripts.begin();
        QKCommand::BuildCommandTable();
        const std::string main_path = s.options.engine_dir + "main.txt";
        auto main = s.scripts.find(main_path);
        if (main == s.scripts.end()) {
            ReportError("メインスクリプトが \"%s\" ディレクトリに見つかりませんでした\n",
                        s.options.engine_dir.c_str());
        } else {
            s.current_path = &main->first;
            s.current = &main->second;
            main->second.compiled = true;
            PrintMessage("%s をコンバート中...\n", main_path.c_str());
            bool go_on = true;
            while (go_on && s.setup_phase) {
                const int32_t r = QKCommand::ReadCommand();
                go_on = r != kCmdNotFound && r != kCmdEnd;
            }
            while (go_on && s.more_to_read) QKCommand::ReadCommand();
            PrintMessage("スクリプトファイルコンバート 終了!!\n");
            GenAllObjects();
        }
    }
    PrintMessage("\n結果 : %s / エラー %d件 / 警告 %d件\n", s.errors == 0 ? "成功" : "失敗",
                 static_cast<int>(s.errors), static_cast<int>(s.warnings));
    if (wait_for_enter) {
        PrintMessage("\nEnterキーを押してください。");
        std::string line;
        std::getline(std::cin, line);
    }
    return 0;
}

}  // namespace QKSystem
