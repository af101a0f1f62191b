// Script functions: the declared-function table, the call frames, the call-kind stack and the
// argument lists. A call remembers where the caller was and searches the target script for the
// function's `function` line; `function_end` returns.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/script/script.h"

struct QVFunctionData {
    std::string file;  // full path of the script that holds the body
    std::string name;
    uint32_t index = 0;  // compiled scripts: the record after the body's head
};

// The return record of one call.
struct QVCallFrame {
    QVScriptEntry* script = nullptr;
    uint32_t line = 0;
    uint8_t selection = 0;  // a running selection list was suspended by the call
    std::deque<uint32_t> blocks;
    std::deque<uint32_t> loops;
    std::string sought;
};

// How an open function body was entered.
enum : uint32_t { kCallPlain = 0, kCallDuringLabelSearch = 1, kCallByCall = 2 };

namespace QVFunction {

struct CallState {
    std::map<std::string, QVFunctionData> declared;
    std::deque<QVCallFrame> frames;
    std::deque<uint32_t> callKinds;
    std::deque<std::vector<QVElement>> arguments;
};
CallState& State();

// Enters or replaces a declaration (a replacement warns).
void Regist(const std::string& name, const std::string& file);
// True and the file when `name` is declared.
bool Search(const std::string& name, std::string& file);
// True when a call returns into `script` (a caller runs there).
bool IsScriptInCall(const QVScriptEntry* script);

// The deepest nesting of calls; a call beyond it fails.
constexpr size_t kMaxCallDepth = 10000;

}  // namespace QVFunction

// Releases the declarations, the call kinds, the argument lists and the call frames.
void ClearFunction();

// A running selection list waits while a called function runs. The selection manager, a floor
// above, keeps the list: the call asks it to hold the list (true when one was running and is
// now held) and to let it run again at the return.
namespace QVSelectMgr {
bool SuspendForCall();
void ResumeAfterCall();
}  // namespace QVSelectMgr
