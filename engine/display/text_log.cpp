// The text log's list.
#include "engine/display/text_log.h"

QVTextLog::State& QVTextLog::Data() {
    static State state;
    return state;
}

bool QVTextLog::Add(const std::string& text, const std::string& voice) {
    State& s = Data();
    if (!s.on) return true;
    s.entries.push_back(QVTextLogEntry{text, voice});
    if (s.maxSize != 0 && s.entries.size() > s.maxSize) s.entries.erase(s.entries.begin());
    return true;
}

void QVTextLog::SetMaxSize(uint32_t n) {
    State& s = Data();
    s.maxSize = n;
    if (s.entries.size() > n) s.entries.erase(s.entries.begin(), s.entries.end() - n);
}

bool QVTextLog::GetEntry(size_t index, QVTextLogEntry& out) {
    const State& s = Data();
    if (index >= s.entries.size()) return false;
    out = s.entries[index];
    return true;
}

void QVTextLog::Clear() {
    Data().entries.clear();
}
