// TEST HOST ONLY: seams into the window module for tests and benchmarks (never called by the
// programs). A virtual clock so frames run without sleeping, injected window messages and
// input through the same core paths the back ends use, message-box answers, and read access to
// the last presented frame.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/win.h"

namespace win::test {

// Forgets every window, class, tooltip, queued message, lock, box record and frame, forces the
// headless back end and switches back to the real clock. Call at the start of each test.
void Reset();
// Right after Reset, before the first window: the back end is picked as the programs pick it
// (SDL when a display is reachable), for tests of the SDL event layer on an X server of the
// test's own. The next Reset forces the headless one again.
void AllowRealBackend();

// ---- clock ----
// From now on the counter runs on virtual time at `frequency`; each counter read on the calling
// thread advances it by `ticksPerRead` (so busy-waits end), a read on any other thread leaves it,
// and each sleep advances it by its length. The clock starts at 0.
void UseVirtualClock(int64_t frequency = 10'000'000, int64_t ticksPerRead = 100);
void UseRealClock();
void AdvanceClock(int64_t ticks);
int64_t ClockNow();
// Every SleepEx and Sleep call since the last ClearSleeps, in milliseconds (real clock too).
std::vector<uint32_t> Sleeps();
void ClearSleeps();
// Counter reads since the last ClearSleeps.
uint64_t CounterReads();
// From now on GetCalendarTime starts at `seconds` and runs on with the counter (virtual or
// real) until the next Reset.
void FixCalendarTime(int64_t seconds);

// ---- process ----
// From now on (Reset keeps it) the program's own path is `osPath` (a path of the operating
// system; empty: the real one again), so the engine takes its folder, its title and every file
// it writes from where a test or fuzz target wants them.
void SetProgramPath(const std::string& osPath);

// ---- messages and input ----
// Posts the message once the virtual clock reaches `tick` (checked by PeekMessage). A null
// window means the main window at delivery time.
void PostAt(int64_t tick, HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);
// Runs `action` (an input change such as MouseButton) once the virtual clock reaches `tick`,
// at the same point as the posts due then, in order with them.
void RunAt(int64_t tick, std::function<void()> action);
void SetFocus(bool active);  // WM_ACTIVATEAPP as a focus change gives it
void UserClose();            // the close button
void MouseMove(int clientX, int clientY);
void MouseButton(int button, bool down, int clientX, int clientY, int clicks = 1);
void MouseWheel(int delta);
void TypeText(const char* utf8);
void SysCommand(uint32_t command);
// Raises the signal handler's effect (SIGINT or SIGTERM) as if the signal arrived.
void Signal(int signalNumber);
// The display server goes away, as the SDL back end notes it from Xlib (win::DisplayLost).
void DisplayGone();

// A key (virtual-key code) goes down or up, as the keyboard gives it to the window.
void Key(uint32_t virtualKey, bool down);

// ---- menus ----
// Inputs for the modal loops of menus, taken in order; a loop that finds none left is cancelled.
// Key is a key press; KeyUp a key let go inside the loop (the menu ignores it, the key state
// takes it); Up lets the left button go.
struct MenuStep {
    enum Kind { Key, Down, Up, Move, KeyUp } kind = Key;
    uint32_t vk = 0;
    int x = 0, y = 0;  // client coordinates (the bar's strip lies above 0)
};
void QueueMenuInput(const std::vector<MenuStep>& steps);
size_t MenuInputsLeft();

// ---- message boxes ----
struct Box {
    HWND owner = nullptr;
    std::string text, caption;  // Shift-JIS, as given
    uint32_t type = 0;
};
// Headless boxes return `answer` (0: the first button's answer) and are recorded.
void AnswerMessageBoxes(int answer);
std::vector<Box> MessageBoxes();

// ---- presented frames ----
struct Frame {
    HWND window = nullptr;
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // width * height, rows packed
    uint64_t count = 0;            // frames presented since Reset
};
Frame LastFrame();
// From now on (until Reset) `watch` sees each frame as it is presented (rows packed, the menu
// bar's strip included), for tests that follow every frame without copying it.
void WatchFrames(std::function<void(const uint32_t* argb, int width, int height)> watch);
// From RecordPresentTimes on (until Reset), the high-resolution counter at each presented frame,
// for frame-time figures.
void RecordPresentTimes();
std::vector<int64_t> PresentTimes();
// The window's picture as shown while a menu loop takes its next input: the last frame with the
// menu bar's strip above it and the open menus over it. Filled before each queued input is used;
// empty before any.
Frame MenuPicture();

// ---- back-end state ----
bool ScreenSaverAllowed();
bool CursorVisible();
bool WindowShown(HWND window);

}  // namespace win::test
