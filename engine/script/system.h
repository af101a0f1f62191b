// The system object: the program-wide settings and flags of the engine, and its operations for
// start-up, main-phase set-up, the per-frame driver, the draw step, the status, reset and
// shut-down. The operations that reach into every subsystem (start-up, set-up, the frame, the
// draw step, the window mode, the mouse pointer, shut-down) are the dispatch floor's
// (engine/dispatch/system_driver.cpp); the rest stands here in the base.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/win/win.h"

class CTexture;
class QVImage;

// The five save flags by index into QVSystemState::saveFlags.
enum : int {
    kSaveWindowPosition = 0,
    kSaveWindowMode = 1,
    kSaveWindowShow = 2,
    kSaveSoundPosition = 3,
    kSaveMoviePosition = 4,
};

// The engine's settings and flags (one set for the whole program).
struct QVSystemState {
    bool preMain = true;     // until create_window; selects the pre-main command table
    bool resetFlag = false;  // set by reset; the pre-main reader then skips the reset skip set
    bool running = true;
    int32_t windowX = INT32_MIN, windowY = INT32_MIN;  // not given
    int32_t width = 640, height = 480;
    int32_t screenMode = 0;  // 0 window, any other value full screen
    win::HWND window = nullptr;
    std::string title;
    std::string imagePath, soundPath, moviePath, savePath, scriptPath;
    int32_t frameRate = 60;
    // The screen's render target, each side the smallest power of two that holds the window's;
    // made by Begin, released at shut-down.
    CTexture* renderTexture = nullptr;
    float screenRect[4] = {0, 0, 640, 480};
    bool fullActive = false;
    bool oneCommand = true;   // false after stop_command_execute
    bool endCommand = false;  // the run was ended by the title's `end`
    bool screenUpdate = true;
    bool present = true;
    bool inputUpdate = true;
    bool effectsOff = false;   // invalid_effect
    bool systemLog = true;     // the debug log is written to disk at its close
    bool errorIgnore = false;  // debug_error_ignore
    bool systemCursorShown = true;
    int32_t pointerOffsetX = 0, pointerOffsetY = 0;
    uint8_t clearColor[3] = {0, 0, 0};
    bool windowShown = true;
    uint32_t nameCounter = 0;  // next number of GetOriginalString; survives reset
    // What a later load applies of a save: window position, window mode, window shown, sound and
    // movie positions; off until their commands set them.
    bool saveFlags[5] = {false, false, false, false, false};
    uint32_t taskbarCreatedMessage = 0;
    // The task-tray icon's record: registered or not, and its tool tip (at most 63 bytes).
    bool trayIcon = false;
    std::string trayTip;
    // The release engine's log name and error box texts (release_system_log_name,
    // release_error_message_title, release_error_message), kept for its saves.
    std::string releaseLogName, releaseErrorTitle, releaseErrorMessage;
};

namespace QVSystem {

QVSystemState& State();

bool Init();
bool Begin();
void ExeScript();
void Draw();
// 0 running, 1 reset requested, 2 end.
uint32_t GetStatus();

bool GetWindowPosition(int32_t& x, int32_t& y, int32_t& right, int32_t& bottom);
// Window (0) or full screen (any other value); a change with a window toggles the screen mode.
void SetWindowMode(int32_t mode);
// The window's small icon from icon resource 101.
void SetIcon();
// The mouse-pointer image: a layer or an animation drawn at the mouse instead of the cursor.
bool SetMousePointer(const std::string& name);
// Forgets the pointer image (only when it is `image`'s layer or animation, when one is given)
// and shows the system cursor again.
void ResetMousePointer(const void* image, bool isLayer);
// The mouse-pointer image (names nothing while the system cursor is used).
const QVImage& GetMousePointer();
// The pointer image alone, the system cursor left as it is (a load restores both).
void SetMousePointerImage(const QVImage& image);
bool GetOriginalString(std::string& name);
const std::string& GetImagePath();
const std::string& GetScriptPath();
void SetImagePath(const std::string& path);
void SetSoundPath(const std::string& path);
void SetMoviePath(const std::string& path);
void SetSavePath(const std::string& path);
void SetScriptPath(const std::string& path);

// After a failed command: with debug_error_ignore in force, true when an error was reported (the
// script goes on); the script-error flag is cleared in both cases.
bool CheckErrorIgnore();

// Shows or hides the system cursor until its display count says so.
void ShowSystemCursor(bool show);
// The task-tray icon with its tool tip, registered again when set already.
bool SetTaskTrayIcon(const std::string& tip);
bool SetToolTipText(const std::string& tip);

}  // namespace QVSystem

// Releases every engine object; with the at-exit flag each leftover is reported.
bool SystemShutdown(bool atExit);
// Tests only: `watch` runs at the start of each at-exit shut-down, while every table still holds
// the title's last state (the differential runner reads the variables there); empty: none.
void SetShutdownWatch(std::function<void()> watch);
// The end of a run that met an allocation failure (an uncaught std::bad_alloc): the failure goes
// into the debug log as an internal error, the log is written under its usual rule and the
// process ends with exit code 1 at once, running nothing of the engine's state again.
[[noreturn]] void EndAfterAllocationFailure();
// The end of a run whose display went away or whose window was destroyed from outside
// (win::SetDisplayLostEnd), on the thread that takes it: the cause goes into the debug log as an
// internal error, after it the main script's end banner while the main script runs, the log is
// written under its usual rule, the error line said and the process ends with exit code 1, running
// nothing of the engine's state or of the display's library again.
[[noreturn]] void EndAfterDisplayLoss(win::DisplayLoss cause, bool mainThread);
// The display's loss as an internal error, with the position of the main thread's script only
// when told from the main thread (another thread may not read it).
void ReportDisplayLoss(win::DisplayLoss cause, bool mainThread);
// From the main script's begin banner to the end of its frames, for the ends that come from
// outside the loop and write its end banner themselves.
void SetMainScriptRunning(bool running);
// The end of a run that a quit signal did not end in time (win::SetQuitOverdue), called on the
// watchdog's thread while a long command or frame goes on: the debug log is written under its
// usual rule as far as it goes and the process ends with the exit code of a signal's end, 0.
[[noreturn]] void EndAfterOverdueQuit();
// The line a run that ended on an error leaves on standard error: the log that tells why, or that
// no log was written. Asked once the log is closed.
std::string ErrorEndLine();

std::string MakeMainScriptPath(const std::string& base);
