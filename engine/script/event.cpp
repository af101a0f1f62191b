// The time-event table and its per-frame count.
#include "engine/script/event.h"

#include "engine/script/func_set.h"
#include "engine/script/reporters.h"
#include "engine/script/system.h"

QVEvent::Table& QVEvent::GetTable() {
    static Table table;
    return table;
}

bool QVEvent::SearchName(const std::string& name, Entry** out) {
    auto it = GetTable().find(name);
    if (it == GetTable().end()) return false;
    *out = &*it;
    return true;
}

bool QVEvent::Search(uint32_t n, Entry** out) {
    if (n >= GetTable().size()) {
        ReportInternalError("QVEvent::Search(2) イベント番号が最大数を超えている\n");
        return false;
    }
    auto it = GetTable().begin();
    std::advance(it, n);
    *out = &*it;
    return true;
}

bool QVEvent::Create(Entry** out, const std::string& name) {
    auto [it, inserted] = GetTable().try_emplace(name);
    if (!inserted) {
        ReportErrorAt("QVEvent::Create(1)", "イベント \"%s\" は既に定義されています\n",
                      name.c_str());
        return false;
    }
    it->second = std::make_unique<QVEvent>();
    *out = &*it;
    return true;
}

// Below one frame's length the interval is 0: the event fires every frame.
void QVEvent::Set(Entry* entry, uint32_t milliseconds, const std::string& function) {
    QVEvent& e = *entry->second;
    double frames = QVSystem::State().frameRate / 1000.0 * milliseconds;
    e.interval = frames >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(frames);
    e.counter = 0;
    e.function = function;
}

void QVEvent::Start(Entry* entry) {
    entry->second->state = kRunning;
}

void QVEvent::Pause(Entry* entry) {
    uint32_t& state = entry->second->state;
    if (state == kRunning)
        state = kPaused;
    else if (state == kPaused)
        state = kRunning;
}

void QVEvent::Stop(Entry* entry) {
    entry->second->counter = 0;
    entry->second->state = kStopped;
}

void QVEvent::StartAll() {
    for (auto& entry : GetTable()) Start(&entry);
}
void QVEvent::PauseAll() {
    for (auto& entry : GetTable()) Pause(&entry);
}
void QVEvent::StopAll() {
    for (auto& entry : GetTable()) Stop(&entry);
}

void QVEvent::Delete(Entry* entry) {
    GetTable().erase(entry->first);
}

void QVEvent::ReleaseAll(bool report) {
    if (report)
        for (const auto& entry : GetTable()) WriteLeftover("イベント", entry.first);
    GetTable().clear();
}

// Each running event counts a frame; a due event starts its function (the body runs in the
// frames after this one). A call that cannot start leaves the counter as it is, so the event is
// due again at the next frame.
bool QVEvent::Execute() {
    for (auto& [name, event] : GetTable()) {
        if (event->state != kRunning) continue;
        ++event->counter;
        if (event->counter < event->interval) continue;
        if (!event->function.empty() && !QVFuncSet::CallFunction(event->function.c_str()))
            return false;
        event->counter = 0;
    }
    return true;
}
