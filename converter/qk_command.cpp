// The command reader of the converter: each command of the current file, as the shared text
// reader cut it, is looked up in the shared command table and compiled into the file's body.
#include "converter/qk_command.h"

#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "converter/block_compiler.h"
#include "converter/expression_compiler.h"
#include "converter/media_names.h"
#include "converter/qk_func_set.h"
#include "converter/qk_system.h"
#include "shared/expression.h"

namespace QKCommand {
namespace {

// After this many errors in a row of files the current file is abandoned.
constexpr uint32_t kErrorStop = 100;

// The functions of the title as its scripts name them (see Functions).
struct TitleFunctions {
    std::set<std::string> declared;   // by function_declaration, the name written out
    std::set<std::string> defined;    // by a `function` head
    bool unnamedDeclaration = false;  // a declaration whose name is an expression
};

struct Tables {
    std::unordered_map<std::string, int32_t> keywords;
    std::unique_ptr<std::unordered_set<int32_t>> pre_main;  // present in the setup phase only
    std::vector<Parameter> params;
    std::unique_ptr<TitleFunctions> functions;  // read at the first line that needs them
};

Tables& T() {
    static Tables tables;
    return tables;
}

bool IsSetupId(int32_t id) {
    return T().pre_main && T().pre_main->count(id) != 0;
}

// Starts the next file after the current one ended; 608, or 442 when none is left.
int32_t StartNextFile() {
    QKBlock::EndOfFile();
    if (QKSystem::NextScript()) return kCmdSkipped;
    QKSystem::State().more_to_read = false;
    return kCmdEnd;
}

// Read from every script at the first line that needs them, before any is compiled: a line may
// call a function that a later file declares.
const TitleFunctions& Functions() {
    auto& found = T().functions;
    if (found) return *found;
    found = std::make_unique<TitleFunctions>();
    for (const auto& [path, script] : QKSystem::State().scripts) {
        bool head = true;  // the group begins a command
        for (const QVTokenGroups::Group g : script.tokens) {
            if (g.empty()) continue;
            const bool starts = head;
            head = g.Type(0) == kTypeEnd;
            if (!starts || g.Type(0) != kTypeIdentifier || g.size() < 2) continue;
            const QVElement keyword = g[0];
            const bool declaration = keyword.text == "function_declaration";
            if (!declaration && keyword.text != "function") continue;
            const uint8_t type = g.Type(1);
            if (g.size() != 2 || (type != kTypeText && type != kTypeIdentifier)) {
                if (declaration) found->unnamedDeclaration = true;
                continue;
            }
            (declaration ? found->declared : found->defined).insert(g[1].text);
        }
    }
    return *found;
}

// A line whose first word is a declared function's name: the call `function_call` makes, the
// name its first parameter and what follows the name its arguments.
bool CompileCall(const std::string& name) {
    std::vector<Parameter>& p = Params();
    QVElement word = p[0][0];
    word.type = kTypeText;
    word.source = "\"" + name + "\"";
    DeleteElement();
    p.insert(p.begin(), Parameter{word});
    return QKFuncSet::OutCommand(CMD_function_call, "function_call",
                                 kCommandTable[CMD_function_call].min_params,
                                 kCommandTable[CMD_function_call].max_params);
}

// A line whose first word is no command, as the development engine reads it: a call of the
// declared function of that name; else `calc` when it is one expression of two or more elements
// (one that assigns nothing does nothing and is refused); else the text line. The release engine
// calls any function that the title defines from a text line, so a text line that starts with
// the name of a function never declared is compiled as plain text.
bool CompileUnknown() {
    std::vector<Parameter>& p = Params();
    const std::string name = p[0][0].text;
    const TitleFunctions& functions = Functions();
    if (functions.declared.count(name)) return CompileCall(name);
    const bool defined = functions.defined.count(name) != 0;
    if (defined && functions.unnamedDeclaration) {
        QKSystem::ReportError(
            "\"%s\" が関数の呼び出しかどうか決められません。function_declaration には関数名を"
            "文字列で書いてください\n",
            name.c_str());
        return false;
    }
    if (p.size() == 1 && p[0].size() >= 2) {
        if (!ExpressionAssigns(p[0])) {
            QKSystem::ReportError(kIdleLineError, name.c_str());
            return false;
        }
        return QKFuncSet::OutCommand(CMD_calc, "ReadCommand(calc)",
                                     kCommandTable[CMD_calc].min_params,
                                     kCommandTable[CMD_calc].max_params);
    }
    if (defined) {
        QKSystem::ReportWarning(
            "関数 \"%s\" は function_declaration で宣言されていないので、この行は呼び出しではなく"
            "文字列の表示になります\n",
            name.c_str());
        return QKFuncSet::OutCommand(CMD_text, "ReadCommand(text)",
                                     kCommandTable[CMD_text].min_params,
                                     kCommandTable[CMD_text].max_params);
    }
    return QKFuncSet::OutCommand(kCmdCompiledText, "ReadCommand(text)",
                                 kCommandTable[CMD_text].min_params,
                                 kCommandTable[CMD_text].max_params);
}

bool NewCommand() {
    const std::vector<Parameter>& p = Params();
    if (p.size() != 2) {
        QKSystem::ReportError("コマンドパラメータの指定数が間違っています\n");
        return false;
    }
    for (const Parameter& param : p) {
        if (param.size() != 1) {
            QKSystem::ReportError("\"%s\" 文法が間違っています\n", param[1].text.c_str());
            return false;
        }
    }
    return RegistCommand(FindKeyword(p[1][0].text), p[0][0].text);
}

bool Generic(int32_t id) {
    return QKFuncSet::OutCommand(id, CommandKeyword(id), kCommandTable[id].min_params,
                                 kCommandTable[id].max_params);
}

// A line that the release engine does without still takes the frame there that the development
// engine spends on running it, so that a title timed by frames runs alike: after create_window
// (before it no line takes a frame) an empty no_operation stands in its place.
bool KeepItsFrame() {
    if (IsPreMainPhase()) return true;
    Params().clear();
    return Generic(CMD_no_operation);
}

// The compile-time work of one looked-up command; false after its error.
bool Dispatch(int32_t id) {
    QKState& s = QKSystem::State();
    switch (id) {
        case CMD_value:
        case CMD_global_value:
        case CMD_local_value:
        case CMD_string:
        case CMD_global_string:
        case CMD_local_string:
            return NGLVariable(id);
        case CMD_if:
        case CMD_elseif:
        case CMD_endif:
        case CMD_loop:
        case CMD_loop_exit:
        case CMD_loop_end:
        case CMD_function:
        case CMD_function_exit:
        case CMD_function_end:
        case CMD_void:
        case CMD_void_end:
        case CMD_debug_only:
        case CMD_debug_only_end:
        case CMD_release_only:
        case CMD_release_only_end:
        case kCmdLabel:
            return QKBlock::Compile(id);
        case CMD_else:
            if (s.blocks.empty()) {
                QKSystem::ReportError("else に対応する \"%s\" が見つかりませんでした\n", "if");
                return false;
            }
            return QKBlock::Compile(id);
        case CMD_function_declaration:
            if (Params().size() != 2) {
                QKSystem::ReportError("コマンドパラメータの指定数が間違っています\n");
                return false;
            }
            return KeepItsFrame();
        case CMD_create_window:
            if (!Generic(id)) return false;
            DeletePreMainTable();
            s.setup_phase = false;
            return true;
        case CMD_window_size:
            if (!IsPreMainPhase()) {
                QKSystem::ReportError("\"%s\" メイン処理中には使用できないコマンドです\n",
                                      "window_size");
                return false;
            }
            return QKFuncSet::OutCommand(id, "window_size", 2, 2);
        case CMD_new_command:
            return NewCommand();
        case CMD_clear_new_command:
        case CMD_debug_error_ignore:
        case CMD_debug_error_stop:
        case CMD_debug_message:
            QKSystem::ReportWarning(
                "デバッグコマンドはコンバート対象外です。自動的に除外されます\n");
            return KeepItsFrame();
        case kCmdNotFound:
            return CompileUnknown();
        default:
            if (id >= 6 && id <= CMD_release_error_message) return Generic(id);
            QKSystem::ReportInternalError("QKCommand::ReadCommand(7) \"%s\" 未登録コマンド\n",
                                          CommandKeyword(id) ? CommandKeyword(id) : "");
            return false;
    }
}

// One command: 604 compiled (or dropped), 608 a new file was started, 442 none is left, 610 a
// failure.
int32_t ReadOne() {
    QKState& s = QKSystem::State();
    if (s.errors_since_stop >= kErrorStop) {
        QKSystem::PrintMessage("エラー数が%dを超えたのでコンバートを中止します\n",
                               static_cast<int>(kErrorStop));
        s.errors_since_stop = 0;
        QKFuncSet::OutString("error", "QKCommand::ReadCommand(1)");
        return StartNextFile();
    }
    const uint8_t read = ReadCommandLine();
    if (read == 1) return s.setup_phase ? kCmdNotFound : kCmdDone;
    if (read == 255) {
        Params().clear();
        // Nothing follows the last end, so its records are not counted.
        if (!QKFuncSet::OutCmdHead(CMD_end, 0, 0, "end")) return kCmdNotFound;
        return StartNextFile();
    }
    int32_t id = kCmdLabel;
    if (Params()[0][0].type != kTypeLabel) {
        const std::string name = Params()[0][0].text;  // the lookup may add a parameter
        id = GetCommandId(name);
        if (id != kCmdNotFound) DeleteElement();
    }
    if (QKBlock::Drops(id)) return kCmdDone;
    QKMedia::CheckNames(id);
    return Dispatch(id) ? kCmdDone : kCmdNotFound;
}

}  // namespace

std::vector<Parameter>& Params() {
    return T().params;
}

void Reset() {
    T().keywords.clear();
    T().pre_main.reset();
    T().params.clear();
    T().functions.reset();
}

void BuildCommandTable() {
    Tables& t = T();
    t.keywords.clear();
    t.pre_main = std::make_unique<std::unordered_set<int32_t>>();
    for (int32_t id = 0; id < kCommandCount; ++id) {
        t.keywords.emplace(kCommandTable[id].name, id);
        if (kCommandTable[id].pre_main) t.pre_main->insert(id);
    }
}

void DeletePreMainTable() {
    T().pre_main.reset();
}

bool IsPreMainPhase() {
    return T().pre_main != nullptr;
}

uint8_t ReadCommandLine() {
    QKState& s = QKSystem::State();
    std::vector<Parameter>& p = Params();
    p.clear();
    const QVTokenGroups& tokens = s.current->tokens;
    if (!s.current->readable) return 255;
    while (s.group < tokens.size()) {
        const QVTokenGroups::Group g = tokens[s.group++];
        if (g.empty()) continue;
        if (g.Type(0) == kTypeEnd) {
            if (!p.empty()) return 0;
            continue;
        }
        if (g.Type(0) == kTypeFailed) {
            // A command the text reader could not read: its error, at the line where it was
            // found, and the command is skipped.
            s.line = g.Line(0);
            QKSystem::ReportError("%s", g[0].text.c_str());
            ++s.group;  // its end
            return 1;
        }
        Parameter& param = p.emplace_back(g.size());
        for (size_t i = 0; i < g.size(); ++i) g.Get(i, &param[i]);
        if (p.size() == 1) s.line = param[0].line;
    }
    return 255;
}

int32_t FindKeyword(const std::string& name) {
    auto it = T().keywords.find(name);
    return it == T().keywords.end() ? kCmdNotFound : it->second;
}

int32_t FindAddedCommand(const std::string& name) {
    const auto& user = QKSystem::State().user_commands;
    auto it = user.find(name);
    return it == user.end() ? kCmdNotFound : it->second;
}

int32_t GetCommandId(const std::string& name) {
    if (!IsPreMainPhase()) {
        const int32_t id = FindKeyword(name);
        return id != kCmdNotFound ? id : FindAddedCommand(name);
    }
    const int32_t id = FindKeyword(name);
    if (IsSetupId(id)) return id;
    const int32_t user = FindAddedCommand(name);
    if (IsSetupId(user)) return user;
    // Before create_window any other line is an expression: `calc` with the whole line.
    QVElement calc;
    calc.type = kTypeIdentifier;
    calc.text = calc.source = "calc";
    calc.line = Params()[0][0].line;
    Params().insert(Params().begin(), Parameter{calc});
    return CMD_calc;
}

bool RegistCommand(int32_t id, const std::string& name) {
    auto& user = QKSystem::State().user_commands;
    if (user.count(name) != 0) {
        QKSystem::ReportWarning("コマンド \"%s\" は既に定義されています\n", name.c_str());
        return true;
    }
    if (id < 0 || id >= kCommandCount) {
        QKSystem::ReportError("このコマンドは設定できません\n");
        return false;
    }
    user.emplace(name, id);
    return true;
}

void DeleteElement() {
    std::vector<Parameter>& p = Params();
    p[0].erase(p[0].begin());
    if (p[0].empty()) p.erase(p.begin());
}

int32_t ReadCommand() {
    QKState& s = QKSystem::State();
    if (s.setup_phase) return ReadOne();
    int32_t r = kCmdDone;
    while (s.more_to_read) r = ReadOne();
    return r;
}

}  // namespace QKCommand
