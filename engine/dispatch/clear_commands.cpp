// Clear commands: each releases every object of one kind at once, without leftover reports,
// keeping the built-in objects the engine needs ("0text"; the running script).
#include "engine/display/animation.h"
#include "engine/display/layer.h"
#include "engine/display/text.h"
#include "engine/display/text_log.h"
#include "engine/media/movie.h"
#include "engine/media/sound.h"
#include "engine/script/command_lookup.h"
#include "engine/script/control.h"
#include "engine/script/event.h"
#include "engine/script/function.h"
#include "engine/script/handlers.h"
#include "engine/script/reporters.h"
#include "engine/script/script.h"
#include "engine/script/variable.h"
#include "engine/widgets/menu.h"
#include "engine/widgets/select.h"
#include "engine/widgets/widgets.h"

namespace {

void ClearVariables() {
    QVVariable::ReleaseNormalAll(false);
    QVVariable::ReleaseGlobalAll(false);
    QVVariable::ReleaseLocalAll();
}

// Every loaded script but the running one and those a call returns into (their frames would
// point into a freed script).
bool ClearScript() {
    QVScriptEntry* running = QVScriptList::GetCurrent();
    uint32_t n = 0;
    while (n < QVScriptList::GetCount()) {
        QVScriptEntry* entry = nullptr;
        if (!QVScriptList::SearchNth(n, &entry)) {
            ReportInternalError("ClearScript(2) スクリプト検索に失敗\n");
            return false;
        }
        if (entry == running || QVFunction::IsScriptInCall(entry))
            ++n;
        else
            QVScriptList::Remove(entry->first);
    }
    return true;
}

void ClearNewCommands() {
#ifndef QV_RELEASE
    ClearNewCommand();
#endif
}

// The handler of a clear command without parameters.
bool Clear(bool (*release)()) {
    return ParamCountIs(0, "Clear(1)") && release();
}

template <void (*Release)()>
bool Done() {
    Release();
    return true;
}
void ReleaseBars() {
    QVBar::ReleaseAll(false);
}
void ReleaseButtons() {
    QVButton::ReleaseAll(false);
}
void ReleaseSounds() {
    QVSound::ReleaseAll(false);
}
void ReleaseMovies() {
    QVMovie::ReleaseAll(false);
}
void ReleaseEvents() {
    QVEvent::ReleaseAll(false);
}
void ReleaseMenus() {
    QVMenuMgr::ReleaseAll(false);
}

// Everything but the text log and the key groups, in a fixed order.
bool ClearAll() {
    ClearVariables();
    QVSelectMgr::ReleaseAll();
    if (!ClearText()) return false;
    QVAnimation::ReleaseAll(false);
    ReleaseBars();
    ReleaseButtons();
    if (!ClearLayer() || !ClearScript()) return false;
    ReleaseSounds();
    ReleaseMovies();
    ClearNewCommands();
    ClearFunction();
    ReleaseEvents();
    ReleaseMenus();
    QVToolHint::ReleaseAll();
    return true;
}

}  // namespace

// clear_variable
bool ReadCmdClearVariable() {
    return Clear(Done<ClearVariables>);
}
// clear_text
bool ReadCmdClearText() {
    return Clear(ClearText);
}
// clear_text_log
bool ReadCmdClearTextLog() {
    return Clear(Done<QVTextLog::Clear>);
}
// clear_layer
bool ReadCmdClearLayer() {
    return Clear(ClearLayer);
}
// clear_bar
bool ReadCmdClearBar() {
    return Clear(Done<ReleaseBars>);
}
// clear_script
bool ReadCmdClearScript() {
    return Clear(ClearScript);
}
// clear_select
bool ReadCmdClearSelect() {
    return Clear(Done<QVSelectMgr::ReleaseAll>);
}
// clear_function
bool ReadCmdClearFunction() {
    return Clear(Done<ClearFunction>);
}
// clear_button
bool ReadCmdClearButton() {
    return Clear(Done<ReleaseButtons>);
}
// clear_new_command
bool ReadCmdClearNewCommand() {
    return Clear(Done<ClearNewCommands>);
}
// clear_sound : the built-in voice "0voice" goes too.
bool ReadCmdClearSound() {
    return Clear(Done<ReleaseSounds>);
}
// clear_movie
bool ReadCmdClearMovie() {
    return Clear(Done<ReleaseMovies>);
}
// clear_event
bool ReadCmdClearEvent() {
    return Clear(Done<ReleaseEvents>);
}
// clear_menu
bool ReadCmdClearMenu() {
    return Clear(Done<ReleaseMenus>);
}
// clear_tool_hint
bool ReadCmdClearToolHint() {
    return Clear(Done<QVToolHint::ReleaseAll>);
}
// clear_all : any parameters are ignored.
bool ReadCmdClearAll() {
    return ClearAll();
}
