// Time-event commands: create, bind to a function and an interval, start, pause, stop, release.
#include "engine/script/command.h"
#include "engine/script/control.h"
#include "engine/script/event.h"
#include "engine/script/func_set.h"
#include "engine/script/handlers.h"
#include "engine/script/reporters.h"
#include "shared/text_utils.h"

namespace {

// The event named by parameter `index`; "イベント "%s" は未定義です" when there is none.
QVEvent::Entry* EventOfParameter(const char* tag, uint32_t index) {
    std::string name;
    if (!QVFuncSet::GetStringElement(name, tag, index)) return nullptr;
    QVEvent::Entry* entry = nullptr;
    if (!QVEvent::SearchName(name, &entry))
        ReportErrorAt("EventOfParameter(1)", "イベント \"%s\" は未定義です\n", name.c_str());
    return entry;
}

// Applies `apply` to the event of every parameter in order; the first unknown name ends it.
bool ForEachNamedEvent(const char* tag, void (*apply)(QVEvent::Entry*), const char* countTag) {
    if (!ParamCountAtLeast(1, countTag)) return false;
    for (uint32_t i = 0; i < QVCommand::GetParamCount(); ++i) {
        QVEvent::Entry* entry = EventOfParameter(tag, i);
        if (!entry) return false;
        apply(entry);
    }
    return true;
}

bool ForAllEvents(void (*apply)()) {
    if (!ParamCountIs(0, "ForAllEvents(1)")) return false;
    apply();
    return true;
}

}  // namespace

// time_event name, ... : new stopped events.
bool ReadCmdTimeEvent() {
    if (!ParamCountAtLeast(1, "ReadCmdTimeEvent(1)")) return false;
    for (uint32_t i = 0; i < QVCommand::GetParamCount(); ++i) {
        std::string name;
        if (!QVFuncSet::GetStringElement(name, "ReadCmdTimeEvent(2)", i)) return false;
        if (!IsValidName(name.c_str())) {
            ReportErrorAt("ReadCmdTimeEvent(4)", "\"%s\" は名前に使用できません\n", name.c_str());
            return false;
        }
        QVEvent::Entry* entry = nullptr;
        if (!QVEvent::Create(&entry, name)) return false;
    }
    return true;
}

// time_event_set name, function, milliseconds : the function is looked up only when it fires.
bool ReadCmdTimeEventSet() {
    if (!ParamCountIs(3, "ReadCmdTimeEventSet(4)")) return false;
    QVEvent::Entry* entry = EventOfParameter("ReadCmdTimeEventSet(1)", 0);
    if (!entry) return false;
    std::string function;
    int32_t ms;
    if (!QVFuncSet::GetStringElement(function, "ReadCmdTimeEventSet(2)", 1)) return false;
    if (!QVFuncSet::GetTimeElement(ms, "ReadCmdTimeEventSet(3)", 2)) return false;
    QVEvent::Set(entry, static_cast<uint32_t>(ms), function);
    return true;
}

// time_event_start name, ...
bool ReadCmdTimeEventStart() {
    return ForEachNamedEvent("TimeEventSSP(2)", QVEvent::Start, "TimeEventSSP(1)");
}
// time_event_pause name, ...
bool ReadCmdTimeEventPause() {
    return ForEachNamedEvent("TimeEventSSP(2)", QVEvent::Pause, "TimeEventSSP(1)");
}
// time_event_stop name, ...
bool ReadCmdTimeEventStop() {
    return ForEachNamedEvent("TimeEventSSP(2)", QVEvent::Stop, "TimeEventSSP(1)");
}
// time_event_release name, ...
bool ReadCmdTimeEventRelease() {
    return ForEachNamedEvent("ReadCmdTimeEventRelease(2)", QVEvent::Delete,
                             "ReadCmdTimeEventRelease(1)");
}
// time_event_all_start
bool ReadCmdTimeEventAllStart() {
    return ForAllEvents(QVEvent::StartAll);
}
// time_event_all_pause
bool ReadCmdTimeEventAllPause() {
    return ForAllEvents(QVEvent::PauseAll);
}
// time_event_all_stop
bool ReadCmdTimeEventAllStop() {
    return ForAllEvents(QVEvent::StopAll);
}
