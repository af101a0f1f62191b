// The table of loaded scripts and its read position.
#include "engine/script/script.h"

#include <cstring>

#include "engine/script/command.h"
#include "engine/script/reporters.h"

namespace {

// Keeps the loaded scripts in one map keyed by path and steps through the current one token by
// token. Insert adds an entry, SetCurrent selects one, ReadElement moves that entry's token and
// group indexes, and GetLineNumber works back from the same indexes. Callers hold plain pointers
// into the map; these survive adding or removing other scripts, but not the erasing of their own
// entry.
struct ScriptTable {
    std::map<std::string, QVScript> scripts;
#ifdef QV_RELEASE
    std::map<std::string, std::map<std::string, uint32_t>> labels;
    std::string base;
#endif
};

// Built at the first call, so it can be used whatever the initialisation order of the source
// files.
ScriptTable& Table() {
    static ScriptTable table;
    return table;
}

#ifndef QV_RELEASE
// The reporters name the current script and the line of its last token read.
bool CurrentPosition(std::string* path, uint32_t* line) {
    QVScriptEntry* cur = QVScriptList::GetCurrent();
    if (cur == nullptr) return false;
    *path = cur->first;
    *line = QVScriptList::GetLineNumber();
    return true;
}

// Only the initialiser matters: it registers CurrentPosition without an explicit start-up call.
const bool kPositionSourceInstalled = [] {
    SetScriptPositionSource(&CurrentPosition);
    return true;
}();
#endif

}  // namespace

bool QVScriptList::Search(const std::string& name, QVScriptEntry** entry) {
    auto it = Table().scripts.find(name);
    if (it == Table().scripts.end()) return false;
    *entry = &*it;
    return true;
}

bool QVScriptList::SearchNth(uint32_t n, QVScriptEntry** entry) {
    // Keeps the advance below from running past the end of the map.
    if (n >= Table().scripts.size()) return false;
    auto it = Table().scripts.begin();
    std::advance(it, n);
    *entry = &*it;
    return true;
}

QVScriptEntry* QVScriptList::Insert(const std::string& path, QVScriptLines lines) {
#ifndef QV_RELEASE
    (void)kPositionSourceInstalled;
#endif
    // For a taken key the script already there stays as it is, and null tells the caller.
    auto [it, inserted] = Table().scripts.try_emplace(path);
    if (!inserted) return nullptr;
    it->second.lines = std::move(lines);
    it->second.lines.Compact();
    return &*it;
}

QVScriptEntry* QVScriptList::SearchOrLoad(const std::string& name) {
    QVScriptEntry* entry = nullptr;
    // Matches the exact key only. In the development build a relative name falls through to Load,
    // which forms the full path and warns if that is loaded already.
    if (Search(name, &entry)) return entry;
    return Load(name);
}

#ifdef QV_RELEASE
void QVScriptList::RegistLabel(const std::string& path, const std::string& name, uint32_t index) {
    Table().labels[path].try_emplace(name, index);
}

bool QVScriptList::SearchLabel(const std::string& path, const std::string& name, uint32_t* index) {
    // A find, not operator[], so that asking about an unknown script adds no empty label map.
    auto file = Table().labels.find(path);
    if (file == Table().labels.end()) return false;
    auto it = file->second.find(name);
    if (it == file->second.end()) return false;
    *index = it->second;
    return true;
}

void QVScriptList::ClearLabels() {
    Table().labels.clear();
}

void QVScriptList::SetBaseDirectory(const std::string& dir) {
    Table().base = dir;
}

const std::string& QVScriptList::GetBaseDirectory() {
    return Table().base;
}
#endif

bool QVScriptList::Remove(const std::string& path) {
    auto it = Table().scripts.find(path);
    if (it == Table().scripts.end()) return false;
    // Compared before the erase, while the entry's address still belongs to it.
    if (current_ == &*it) current_ = nullptr;
    QVCommand::DetachParameters();  // the parameter list may show one of its lines
    Table().scripts.erase(it);
    return true;
}

void QVScriptList::ReleaseAll(bool at_exit) {
#ifndef QV_RELEASE
    if (at_exit) {
        for (auto& entry : Table().scripts) {
            if (&entry != current_) WriteLeftover("スクリプト", entry.first);
        }
    }
#endif
    current_ = nullptr;
    // Must come before the clear, since the parameter list may show a line owned by one of these
    // scripts.
    QVCommand::DetachParameters();
    Table().scripts.clear();
#ifdef QV_RELEASE
    // Without at_exit the pack stays open, so scripts can still be loaded from it.
    if (at_exit) CloseScriptPack();
#endif
}

uint32_t QVScriptList::GetCount() {
    return static_cast<uint32_t>(Table().scripts.size());
}

bool QVScriptList::ReadElement(QVElement* element) {
    QVScriptEntry* cur = current_;
    if (cur == nullptr) return false;
    QVScript& s = cur->second;
    // An empty script or group also gives false, with element and position unchanged.
    if (s.group_index >= s.lines.size() || s.token_index >= s.lines[s.group_index].size())
        return false;
    s.lines[s.group_index].Get(s.token_index, element);
    if (++s.token_index < s.lines[s.group_index].size()) return false;
    s.token_index = 0;
    // With groups of 2 and 1 tokens, three reads return false, true, true; the position then rests
    // on token 0 of group 1, so a fourth read would deliver that token again.
    if (s.group_index + 1 < s.lines.size()) ++s.group_index;
    return true;
}

// At the start of a group the token read last is the last one of the group before; at the very
// start it is the first token.
uint32_t QVScriptList::GetLineNumber() {
    QVScriptEntry* cur = current_;
    if (cur == nullptr) return 0;
    const QVScript& s = cur->second;
    if (s.group_index >= s.lines.size()) return 0;
    const QVScriptLine group = s.lines[s.group_index];
    // The index is already past the token read: at 2, the last one was token 1.
    if (s.token_index > 0) return group.Line(s.token_index - 1);
    if (s.group_index > 0 && !s.lines[s.group_index - 1].empty()) {
        const QVScriptLine before = s.lines[s.group_index - 1];
        return before.Line(before.size() - 1);
    }
    return group.empty() ? 0 : group.Line(0);
}
