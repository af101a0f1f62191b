// System commands that steer the frame driver: create_window, wait, the command-execute modes
// and the debug-log switch.
#include "engine/script/command.h"
#include "engine/script/command_lookup.h"
#include "engine/script/func_set.h"
#include "engine/script/handlers.h"
#include "engine/script/reporters.h"
#include "engine/script/system.h"

namespace {

bool NoParameter(const char* releaseTag) {
    return QVCommand::GetParamCount() == 0 || ReportCountError(releaseTag);
}

}  // namespace

// create_window : ends the pre-main phase; the library then opens the window.
bool ReadCmdCreateWindow() {
    if (!NoParameter("ReadCmdCreateWindow(1)")) return false;
#ifndef QV_RELEASE
    DeletePreMainTable();
#endif
    auto& s = QVSystem::State();
    s.preMain = false;
    s.resetFlag = false;
    return true;
}

// wait milliseconds : counts frames. Between stop_command_execute and start_command_execute it
// would stop the script for good, so it is ignored there.
bool ReadCmdWait() {
    if (QVCommand::GetParamCount() != 1) {
        ReportCountError("ReadCmdWait(2)");
        return false;
    }
    int32_t ms;
    if (!QVFuncSet::GetTimeElement(ms, "ReadCmdWait(1)", 0)) return false;
    if (!QVSystem::State().oneCommand) {
        ReportWarning(
            "stop_command_execute コマンドと start_command_execute コマンド間で\n"
            "wait コマンドを使用すると実行が停止してしまうため、このコマンドを無視します\n");
        return true;
    }
    SetWaitFrames(static_cast<uint32_t>(ms));
    return true;
}

// start_command_execute : one command per frame again.
bool ReadCmdStartCommandExecute() {
    if (!NoParameter("ReadCmdStartCommandExecute(1)")) return false;
    QVSystem::State().oneCommand = true;
    return true;
}

// stop_command_execute : commands run back to back.
bool ReadCmdStopCommandExecute() {
    if (!NoParameter("ReadCmdStopCommandExecute(1)")) return false;
    QVSystem::State().oneCommand = false;
    return true;
}

// system_log_on : the debug log is written at the end.
bool ReadCmdSystemLogOn() {
    if (!NoParameter("ReadCmdSystemLogOn(1)")) return false;
    QVSystem::State().systemLog = true;
    return true;
}

// system_log_off : the debug log is dropped at the end.
bool ReadCmdSystemLogOff() {
    if (!NoParameter("ReadCmdSystemLogOff(1)")) return false;
    QVSystem::State().systemLog = false;
    return true;
}
