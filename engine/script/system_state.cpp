// The system object's base: its settings and flags, the status, the window position, the
// internal names and base paths, and the ends after an allocation failure and after the loss of
// the display.
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "engine/script/reporters.h"
#include "engine/script/system.h"
#include "library/core/vesk.h"
#include "shared/text_utils.h"

QVSystemState& QVSystem::State() {
    static QVSystemState state;
    return state;
}

void QVSystem::ShowSystemCursor(bool show) {
    auto& s = QVSystem::State();
    if (s.systemCursorShown == show) return;
    if (show) {
        while (win::ShowCursor(true) < 0) {
        }
    } else {
        while (win::ShowCursor(false) >= 0) {
        }
    }
    s.systemCursorShown = show;
}

uint32_t QVSystem::GetStatus() {
    const auto& s = State();
    if (s.running) return 0;
    return s.resetFlag ? 1 : 2;
}

bool QVSystem::GetWindowPosition(int32_t& x, int32_t& y, int32_t& right, int32_t& bottom) {
    auto& s = State();
    win::RECT rc;
    if (s.window && win::GetWindowRect(s.window, &rc)) {
        s.windowX = rc.left;
        s.windowY = rc.top;
        x = rc.left;
        y = rc.top;
        right = rc.right;
        bottom = rc.bottom;
        return true;
    }
    x = s.windowX;
    y = s.windowY;
    right = static_cast<int32_t>(static_cast<uint32_t>(s.windowX) + static_cast<uint32_t>(s.width));
    bottom =
        static_cast<int32_t>(static_cast<uint32_t>(s.windowY) + static_cast<uint32_t>(s.height));
    return false;
}

void QVSystem::SetIcon() {
    auto& s = State();
    win::HICON icon =
        win::LoadIcon(Vesk::GetInstanceHandle(), 101, win::GetSystemMetrics(win::SM_CXSMICON),
                      win::GetSystemMetrics(win::SM_CYSMICON));
    if (!icon || !s.window) return;
    win::SendMessage(s.window, win::WM_SETICON, win::ICON_SMALL,
                     reinterpret_cast<win::LPARAM>(icon));
}

// A fresh internal name "#<n>"; names beginning with "#" are never reported as leftovers.
bool QVSystem::GetOriginalString(std::string& name) {
    char buf[512];
    NumberToString(buf, sizeof buf, 0, static_cast<double>(State().nameCounter));
    name = std::string("#") + buf;
    ++State().nameCounter;
    return true;
}

const std::string& QVSystem::GetImagePath() {
    return State().imagePath;
}
const std::string& QVSystem::GetScriptPath() {
    return State().scriptPath;
}
void QVSystem::SetImagePath(const std::string& path) {
    State().imagePath = path;
}
void QVSystem::SetSoundPath(const std::string& path) {
    State().soundPath = path;
}
void QVSystem::SetMoviePath(const std::string& path) {
    State().moviePath = path;
}
void QVSystem::SetSavePath(const std::string& path) {
    State().savePath = path;
}
void QVSystem::SetScriptPath(const std::string& path) {
    State().scriptPath = path;
}

bool QVSystem::CheckErrorIgnore() {
    auto& flags = GetReportFlags();
    bool reported = flags.script_error;
    flags.script_error = false;
    return State().errorIgnore && reported;
}

std::string MakeMainScriptPath(const std::string& base) {
    return base + "main.txt";
}

std::string ErrorEndLine() {
#ifdef QV_RELEASE
    std::string line = "QuorvelR: ";
#else
    std::string line = "QuorvelD: ";
#endif
    const std::string log = QVDebugLog::WrittenName();
    if (log.empty()) return line + "エラーで終了しました (ログは書き出していません)";
    return line + "エラーで終了しました。" + log + " を見てください";
}

void EndAfterOverdueQuit() {
#ifndef QV_RELEASE
    // The log's own lock keeps the main thread's reports out while it is written; nothing else
    // of the engine's state is touched, since the main thread is still using it. The last line
    // says why the log stops where it does (before the first line, while main.txt is read, it
    // is the only one). (The release engine's error log is written only for a run that ended on
    // an error.)
    WriteLog("終了の要求を受けたため、実行中の処理の終わりを待たずに終了しました\n");
    QVDebugLog::Close(QVSystem::State().systemLog);
#endif
    std::fflush(nullptr);
    std::_Exit(0);
}

namespace {

std::atomic<bool> g_mainScriptRunning{false};

// An internal error; from another thread than the main thread in the short form, without the
// position of the script, which the main thread may be changing.
void ReportFailure(const char* tag, const char* message, [[maybe_unused]] bool mainThread) {
#ifndef QV_RELEASE
    if (!mainThread) {
        WriteLog("内部エラー : %s", message);
        return;
    }
#endif
    ReportInternalErrorAt(tag, "%s", message);
}

// The end of a run that nothing of the engine's state may follow: the failure into the log, with
// the main script's end banner after it when `banner` is set and the main script runs, the log
// written under its usual rule, the error line said and exit code 1. Whatever else fails now, the
// process must still end without aborting.
[[noreturn]] void EndOnFailure(const char* tag, const char* message, bool mainThread, bool banner) {
    try {
        if (QVDebugLog::IsOpen()) {
            ReportFailure(tag, message, mainThread);
            if (banner && g_mainScriptRunning) WriteBanner("Main Script End!!");
            QVDebugLog::Close(QVSystem::State().systemLog);
        }
        Vesk::WriteErrorLine(ErrorEndLine());
    } catch (...) {
        static const char kNoLog[] =
            "QuorvelD: out of memory; the debug log could not be written\n";
        win::WriteStandardError(kNoLog, sizeof kNoLog - 1);
    }
    std::fflush(nullptr);
    std::_Exit(1);
}

struct LossReport {
    const char* tag;
    const char* message;
};
LossReport LossReportOf(win::DisplayLoss cause) {
    switch (cause) {
        case win::DisplayLoss::Window:
            return {"Vesk::Main(4)", "ウィンドウが外部から破棄されました\n"};
        case win::DisplayLoss::Refused:
            return {"Vesk::Main(6)",
                    "ウィンドウを表示していたディスプレイが要求を受け付けませんでした\n"};
        case win::DisplayLoss::Connection:
        default:
            return {"Vesk::Main(2)", "ウィンドウを表示していたディスプレイとの接続が切れました\n"};
    }
}

}  // namespace

void EndAfterAllocationFailure() {
    EndOnFailure("EndAfterAllocationFailure(1)", "メモリの割り当てに失敗したため実行を終了します\n",
                 true, false);
}

void EndAfterDisplayLoss(win::DisplayLoss cause, bool mainThread) {
    const LossReport report = LossReportOf(cause);
    EndOnFailure(report.tag, report.message, mainThread, true);
}

void ReportDisplayLoss(win::DisplayLoss cause, bool mainThread) {
    const LossReport report = LossReportOf(cause);
    ReportFailure(report.tag, report.message, mainThread);
}

void SetMainScriptRunning(bool running) {
    g_mainScriptRunning = running;
}
