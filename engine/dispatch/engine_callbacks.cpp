// The engine's side of the library's callbacks: the pre-main phase without a window, the
// settings handed to the library, the main phase with its frame loop and reset, the window
// message and accelerator hooks, and the refresh after a device reset.
#include "engine/script/command.h"
#include "engine/script/reporters.h"
#include "engine/script/system.h"
#include "engine/widgets/input.h"
#include "engine/widgets/menu.h"
#include "library/core/vesk.h"
#include "library/core/vesk3d.h"

namespace {

constexpr uint32_t kTrayMessage = win::WM_USER + 100;

uint16_t LowWord(uint64_t v) {
    return static_cast<uint16_t>(v & 0xFFFF);
}
int16_t HighWordSigned(uint64_t v) {
    return static_cast<int16_t>((v >> 16) & 0xFFFF);
}

// The run ends as the loop decided: a quit signal from here on waits for that end, with its
// log, instead of the watchdog's (win::SetQuitOverdue), which is for a loop that cannot answer.
void BeginEnd() {
    win::SetQuitOverdue(nullptr);
}

// The run ends on an error: the shell is told so, and where to look (the log is closed by now).
void EndOnError() {
    Vesk::EndedOnError(ErrorEndLine());
}

}  // namespace

// Runs "main.txt" without a window until create_window. A failed line or `end` ends the
// program before any window exists; a failed line, or a start that fails, is an end on an error.
bool Vesk::PreMain() {
    Vesk::SaveCurrentDirectory();
    if (!QVSystem::Init()) {
        EndOnError();
        return false;
    }
    WriteBanner("PreMain Script Begin!!");
    while (QVSystem::State().preMain) {
        // A quit signal ends the phase like `end` (there is no window to close yet).
        QVCommandId r = win::QuitSignalled() ? kCmdEnd : QVCommand::ReadCommand();
        if (r == kCmdError || r == kCmdEnd) {
            BeginEnd();
            SystemShutdown(true);
            QVDebugLog::Close(QVSystem::State().systemLog);
            if (r == kCmdError) EndOnError();
            return false;
        }
    }
    WriteBanner("PreMain Script End!!");
    return true;
}

// Hands the settings of the pre-main phase to the library.
bool Vesk::UserInit() {
    const auto& s = QVSystem::State();
    Vesk::SetTitle(s.title.c_str());
    int32_t x, y, right, bottom;
    QVSystem::GetWindowPosition(x, y, right, bottom);
    if (x == INT32_MIN) x = 0;
    if (y == INT32_MIN) y = 0;
    Vesk::SetScreenInfo(x, y, s.width, s.height, s.screenMode == 0);
    Vesk::SetUseFlags(Vesk::USE_INPUT | Vesk::USE_SOUND | Vesk::USE_MEDIA | Vesk::USE_CDDA);
    Vesk::EnableCursor();
    Vesk::SetFrameRate(static_cast<uint32_t>(s.frameRate > 0 ? s.frameRate : 0));
    return true;
}

// The main phase: the built-in objects, then a frame of script and a draw per loop turn until
// the status says reset or end. A reset releases everything, runs the pre-main lines again and
// starts over in the same window.
//
// The run ends on an error when the engine stops it other than for the title's `end` or a quit
// signal (a failed command, a failed frame step, a failed restart or rebuild), or when it cannot
// start, or when the display under its window went away; a closed window ends it without one.
void Vesk::Main(int, char**) {
    if (!Vesk::Start()) {
        BeginEnd();
        SystemShutdown(true);
        QVDebugLog::Close(QVSystem::State().systemLog);
        EndOnError();
        Vesk::Finalize();
        return;
    }
    bool failed = false;
    for (;;) {
        if (!QVSystem::Begin()) {
            failed = true;
            break;
        }
        WriteBanner("Main Script Begin!!");
        SetMainScriptRunning(true);
        Vesk3D::SetBlendMode(1);  // alpha blending
        uint32_t status = 0;
        while (Vesk::MessageLoop(QVSystem::State().fullActive)) {
            status = QVSystem::GetStatus();
            if (status != 0) break;
            QVSystem::ExeScript();
            QVSystem::Draw();
        }
        SetMainScriptRunning(false);
        if (win::DisplayLost()) {
            // The display server went away under the window (as the test host plays it; a
            // program's run has ended at the loss already): an end on an error, whatever the
            // script was doing.
            ReportDisplayLoss(win::DisplayLoss::Connection, true);
            failed = true;
            break;
        }
        if (status != 1) {
            failed = status == 2 && !QVSystem::State().endCommand && !win::QuitSignalled();
            break;
        }
        SystemShutdown(false);
        if (!Vesk::PreMain()) {
            // A quit signal during the restart ends it on purpose: no failure to report.
            if (!win::QuitSignalled()) {
                ReportErrorAt("Vesk::Main(1)", "%s コマンドの実行に失敗しました\n", "reset");
                failed = true;
            }
            break;
        }
    }
    BeginEnd();
    WriteBanner("Main Script End!!");
    SystemShutdown(true);
    // A failed restart after reset has closed (and written) the log already.
    if (QVDebugLog::IsOpen()) QVDebugLog::Close(QVSystem::State().systemLog);
    if (failed) EndOnError();
    Vesk::Finalize();
}

// First look at every window message; false swallows it.
bool Vesk::MessageProc(uint32_t message, win::WPARAM wParam, win::LPARAM lParam) {
    auto& s = QVSystem::State();
    switch (message) {
        case win::WM_CREATE:
            s.taskbarCreatedMessage = win::RegisterWindowMessage("TaskbarCreated");
            return true;
        case win::WM_CLOSE:
            // The script may keep the window open on its close key, but not against a signal or
            // a display that has gone.
            return win::QuitSignalled() || win::DisplayLost() || QVInput::CheckCloseKey();
        case win::WM_SETCURSOR:
            QVMenuMgr::OnSetCursor(LowWord(static_cast<uint64_t>(lParam)));
            return true;
        case win::WM_NCHITTEST:
            // The full-screen menu bar appears while the cursor is within the strip at the top.
            if (HighWordSigned(static_cast<uint64_t>(lParam)) <= QVMenuMgr::GetFullShowY())
                QVMenuMgr::ShowFullScreen();
            return true;
        case win::WM_MOUSEWHEEL:
            QVInput::State().wheel += HighWordSigned(static_cast<uint64_t>(wParam));
            return true;
        case win::WM_SYSCOMMAND:
            if (LowWord(static_cast<uint64_t>(wParam)) == win::SC_MINIMIZE)
                return QVInput::CheckMinimizeKey();
            [[fallthrough]];
        case win::WM_COMMAND:
            QVMenuMgr::Push(LowWord(static_cast<uint64_t>(wParam)));
            QVMenuMgr::PushShortCut(LowWord(static_cast<uint64_t>(wParam)));
            return true;
        case kTrayMessage:
            if (static_cast<uint32_t>(lParam) == win::WM_LBUTTONDOWN)
                QVInput::State().trayLeft = true;
            if (static_cast<uint32_t>(lParam) == win::WM_RBUTTONDOWN)
                QVInput::State().trayRight = true;
            return true;
        default:
            // The shell restarted: the tray icon is registered again with its current tip.
            if (message == s.taskbarCreatedMessage && message != 0 && s.trayIcon)
                QVSystem::SetTaskTrayIcon(s.trayTip);
            return true;
    }
}

// Translates the menus' accelerators on the main window.
bool Vesk::AcceleratorProc(win::MSG* msg) {
    return QVMenuMgr::TranslateAccelerator(msg);
}

// After a device reset or a screen-mode change. Every texture keeps its pixels across both, so
// nothing is rebuilt; only the window's small icon is set again.
void ScreenRefresh() {
    QVSystem::SetIcon();
}
