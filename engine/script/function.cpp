// The declared-function table and the call frames of script functions.
#include "engine/script/function.h"

#include <algorithm>

#include "engine/script/command.h"
#include "engine/script/reporters.h"

QVFunction::CallState& QVFunction::State() {
    static CallState state;
    return state;
}

void QVFunction::Regist(const std::string& name, const std::string& file) {
    auto& declared = State().declared;
    auto it = declared.find(name);
    if (it != declared.end())
        ReportWarning("関数 \"%s\" は既に宣言されています。強制的に今回の宣言で上書きします\n",
                      name.c_str());
    declared[name] = QVFunctionData{file, name};
}

bool QVFunction::Search(const std::string& name, std::string& file) {
    const auto& declared = State().declared;
    auto it = declared.find(name);
    if (it == declared.end()) return false;
    file = it->second.file;
    return true;
}

bool QVFunction::IsScriptInCall(const QVScriptEntry* script) {
    for (const QVCallFrame& frame : State().frames)
        if (frame.script == script) return true;
    return false;
}

// Remembers the caller (script, read position, both stacks, the sought name) and suspends a
// running selection list for the time of the call; the called body starts with empty stacks.
void QVCommand::PushCallFrame() {
    auto& r = QVCommand::State();
    QVCallFrame frame;
    frame.script = QVScriptList::GetCurrent();
    frame.line = frame.script ? frame.script->second.group_index : 0;
    if (QVSelectMgr::SuspendForCall()) frame.selection = 1;
    frame.blocks = std::move(r.blocks);
    frame.loops = std::move(r.loops);
    frame.sought = r.searchFunction;
    r.blocks.clear();
    r.loops.clear();
    QVFunction::State().frames.push_back(std::move(frame));
}

bool QVCommand::PopCallFrame() {
    auto& frames = QVFunction::State().frames;
    if (frames.empty()) return false;
    QVCallFrame& frame = frames.back();
    auto& r = QVCommand::State();
    if (frame.script) {
        QVScriptList::SetCurrent(frame.script);
        QVScriptList::SetPosition(frame.line);
    }
    r.blocks = std::move(frame.blocks);
    r.loops = std::move(frame.loops);
    r.searchFunction = frame.sought;
    if (frame.selection) QVSelectMgr::ResumeAfterCall();
    frames.pop_back();
    return true;
}

void ClearFunction() {
    auto& s = QVFunction::State();
#ifndef QV_RELEASE
    // The release engine's functions come from the script object's header, read once at start.
    s.declared.clear();
#endif
    s.callKinds.clear();
    s.arguments.clear();
    s.frames.clear();
}
