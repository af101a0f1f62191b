// The game library's application module: the boot, the settings the engine hands over, the
// window and its message pump, frame pacing and statistics, and the callbacks that the engine
// supplies (linked into the library, called on the main thread).
#pragma once
#include <cstdint>
#include <string>

#include "platform/win/win.h"

namespace Vesk {

// Module-use flags (SetUseFlags); the engine passes 27.
enum : uint32_t {
    USE_INPUT = 1,
    USE_SOUND = 2,
    USE_MUSIC = 4,
    USE_MEDIA = 8,  // media and movie
    USE_CDDA = 16,
    USE_FIBER = 32,
};

// ---- engine callbacks (defined by the engine) ----
// Before the log, Direct3D and the window; false ends the boot at once with exit code 0.
bool PreMain();
// Hands the settings over (SetTitle, SetScreenInfo, SetUseFlags, EnableCursor, SetFrameRate);
// false: box "ユーザー初期化に失敗" and exit code 0.
bool UserInit();
// The whole main phase: Start, the frame loop over MessageLoop, Finalize.
void Main(int argc, char** argv);
// First look at every message of the window procedure; false swallows it (the procedure
// returns 0).
bool MessageProc(uint32_t message, win::WPARAM wParam, win::LPARAM lParam);
// Every message the pump takes except WM_QUIT; true: consumed, not dispatched.
bool AcceleratorProc(win::MSG* msg);

// ---- boot ----
// Prepares the process, runs the callbacks, starts and stops the modules; the exit code is the
// wParam of the last message the pump took (0 on every boot failure), or 0 once the engine has
// said that its run ended as the title meant (EndedNormally), or 1 once it has said that its run
// ended on an error (EndedOnError).
uint32_t Boot(win::HINSTANCE instance, int argc, char** argv);
// The engine's run ended as the title meant it to: the process exits with 0, not with whatever
// the last key or mouse message carried, so that a shell or a CI job does not read a failure.
void EndedNormally();
// The engine's run ended on an error: the process exits with 1, and `line` (Shift-JIS, saying
// where the error was told) is written on standard error as the boot ends, so that a shell, a
// build script or a person at a terminal sees the failure the closing window does not show.
void EndedOnError(const std::string& line);
// One Shift-JIS line on standard error, in the terminal's encoding.
void WriteErrorLine(const std::string& line);
bool Init();
bool Start();
void Finalize();

// ---- settings ----
void SetTitle(const char* title);  // also the class name and the single-instance lock's name
void SetScreenInfo(int x, int y, int width, int height, bool windowed);  // x = y = 0: centred
void SetUseFlags(uint32_t flags);
void EnableCursor();
void EnableMultiBoot();
void SetFrameRate(uint32_t framesPerSecond);  // 0: no limit
void SetActive(bool active);
void SetWindowPosition(int x, int y);  // windowed only
void SaveCurrentDirectory();           // the current directory becomes the base directory
void SetBaseDirectory();               // makes the base directory current again

// ---- getters ----
win::HINSTANCE GetInstanceHandle();
win::HWND GetWindowHandle();  // null once the window is closing
uint32_t GetFPS();
uint32_t GetFrameRate();
void GetScreenInfo(int* width, int* height, bool* windowed);  // each pointer may be null
float GetScaleX(float x);
float GetScaleY(float y);
int64_t GetCounter();
int64_t GetCounterFrequency();

// Adds to this second's drawn-polygon counts; returns n.
uint32_t AddPolygonCount(uint32_t n);
uint32_t AddPolygonCount3D(uint32_t n);

// ---- window, frames, end ----
// Formats into a 1024-byte buffer and shows a box owned by the main window; the box's answer.
int MsgBox(uint32_t type, const char* caption, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Takes at most one message; true: one frame may run now; false: the window is gone. While
// the window is inactive and runWhenInactive is false it keeps taking a message every 50 ms.
bool MessageLoop(bool runWhenInactive);
// Paces the frame on the counter (sleep while more than 2 ms remain, then spin) and keeps the
// once-a-second statistics.
void SyncFrame();
void ChangeScreenMode();
// The end request: posts WM_CLOSE to the window.
void Exit();

}  // namespace Vesk

// After a device reset and after every screen-mode toggle: the engine rebuilds its pictures.
void ScreenRefresh();
