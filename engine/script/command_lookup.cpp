// The keyword tables and their lookups.
#include "engine/script/command_lookup.h"

#include "engine/script/command.h"
#include "engine/script/name_epoch.h"

#ifndef QV_RELEASE

#include <iterator>
#include <map>
#include <set>
#include <unordered_map>

#include "engine/script/reporters.h"

namespace {

using KeywordMap = std::unordered_map<std::string, QVCommandId>;

// The keyword maps never change, so they are made once a process: every start and reset only
// switches the pre-main phase on (a fuzzer that starts the engine for each input spent most of
// its time rebuilding them).
struct Tables {
    KeywordMap full, pre_main;
    std::set<QVCommandId> reset_skip;
    bool pre_main_phase = false;
    std::map<std::string, QVCommandId> aliases;  // name order, for saving
};

Tables& T() {
    static Tables tables = [] {
        Tables t;
        t.full.reserve(kCommandCount);
        for (QVCommandId id = 0; id < kCommandCount; ++id) {
            t.full.emplace(kCommandTable[id].name, id);
            if (kCommandTable[id].pre_main) t.pre_main.emplace(kCommandTable[id].name, id);
        }
        t.reset_skip.insert(std::begin(kResetSkipIds), std::end(kResetSkipIds));
        return t;
    }();
    return tables;
}

}  // namespace

void BuildCommandTable(bool with_pre_main) {
    if (with_pre_main) T().pre_main_phase = true;
    QVNameEpoch::Changed();
}

void DeletePreMainTable() {
    T().pre_main_phase = false;
    QVNameEpoch::Changed();
}

bool IsPreMainPhase() {
    return T().pre_main_phase;
}

bool IsResetSkipCommand(QVCommandId id) {
    return T().pre_main_phase && T().reset_skip.count(id) != 0;
}

namespace {

QVCommandId LookUpCommand(const std::string& name, bool* calc_fallback) {
    Tables& t = T();
    if (!t.pre_main_phase) {
        QVCommandId id = FindKeyword(name);
        return id != kCmdError ? id : FindAddedCommand(name);
    }
    auto it = t.pre_main.find(name);
    if (it != t.pre_main.end()) return it->second;
    QVCommandId alias = FindAddedCommand(name);
    if (alias != kCmdError && IsPreMainCommand(alias)) return alias;
    *calc_fallback = true;
    return CMD_calc;
}

}  // namespace

// Lines of one command often follow each other (text after text, calc after calc), so the last
// name's answer is kept while no table it depends on has changed.
QVCommandId GetCommandId(const std::string& name, bool* calc_fallback) {
    static struct {
        uint64_t epoch = 0;
        std::string name;
        QVCommandId id = kCmdError;
        bool calc_fallback = false;
    } last;
    if (last.epoch != QVNameEpoch::Now() || last.name != name) {
        last.calc_fallback = false;
        last.id = LookUpCommand(name, &last.calc_fallback);
        last.name = name;
        last.epoch = QVNameEpoch::Now();
    }
    if (calc_fallback) *calc_fallback = last.calc_fallback;
    return last.id;
}

QVCommandId FindKeyword(const std::string& name) {
    auto it = T().full.find(name);
    return it == T().full.end() ? kCmdError : it->second;
}

QVCommandId FindAddedCommand(const std::string& name) {
    auto it = T().aliases.find(name);
    return it == T().aliases.end() ? kCmdError : it->second;
}

bool IsPreMainCommand(QVCommandId id) {
    return T().pre_main_phase && id >= 0 && id < kCommandCount && kCommandTable[id].pre_main;
}

bool NewCommand(const std::string& existing, const std::string& alias) {
    return AddCommandAlias(FindKeyword(existing), alias);
}

// Result codes (and anything else outside the keyword ids) cannot be given a name.
bool AddCommandAlias(QVCommandId id, const std::string& alias) {
    if (T().aliases.count(alias) != 0) {
        ReportWarning("コマンド \"%s\" は既に定義されています\n", alias.c_str());
        return true;
    }
    if (id < 0 || id >= kCommandCount) {
        ReportError("このコマンドは設定できません\n");
        return false;
    }
    T().aliases.emplace(alias, id);
    QVNameEpoch::Changed();
    return true;
}

void ClearNewCommand() {
    T().aliases.clear();
    QVNameEpoch::Changed();
}

uint32_t QVCommand::GetNewCommandCount() {
    return static_cast<uint32_t>(T().aliases.size());
}

bool QVCommand::GetNewCommand(uint32_t n, QVCommandId* id, std::string* name) {
    if (n >= T().aliases.size()) {
        ReportInternalError("QVCommand::GetNewCommand(1) 追加コマンド数より大きい位置を指定した\n");
        return false;
    }
    auto it = T().aliases.begin();
    std::advance(it, n);
    *name = it->first;
    *id = it->second;
    return true;
}

#endif  // QV_RELEASE

const char* GetCommandName(QVCommandId id) {
    return CommandKeyword(id);
}
