// The text log: the backlog of passages shown by the text command, each with its voice file,
// oldest first, trimmed to a maximum length.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct QVTextLogEntry {
    std::string text;   // as shown: directives filled, the click-wait mark out, escapes expanded
    std::string voice;  // as written in the script; empty without a voice
};

namespace QVTextLog {

struct State {
    std::vector<QVTextLogEntry> entries;
    uint32_t maxSize = 0;  // 0: no limit
    bool on = true;
};
State& Data();

// Appends while logging is on, then drops the oldest entry beyond the maximum. Always true.
bool Add(const std::string& text, const std::string& voice);
// The maximum (0 no limit); the oldest entries beyond it go at once.
void SetMaxSize(uint32_t n);
// Entry `index` (0 the oldest); false when there is none.
bool GetEntry(size_t index, QVTextLogEntry& out);
// Erases every entry; the maximum and the logging flag stay.
void Clear();

}  // namespace QVTextLog
