// The test host's side of the window module (see win_test.h): forced headless back end,
// scheduled messages, box answers and the kept frame.
#include "platform/win/win_test.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/win/headless/win_headless.h"
#include "platform/win/win_internal.h"

namespace win {
namespace {

struct Scheduled {
    int64_t tick;
    HWND window;
    uint32_t message;
    WPARAM wParam;
    LPARAM lParam;
};

struct Host {
    bool forcedHeadless = false;
    bool answering = false;  // set by Reset: boxes are recorded and answered
    int answer = 0;
    std::vector<test::Box> boxes;
    std::vector<Scheduled> scheduled;  // by tick, then by order of posting
};

Host& H() {
    static Host host;
    return host;
}

}  // namespace

namespace core {

bool ForcedHeadless() {
    return H().forcedHeadless;
}

bool AnswerTestBox(HWND owner, const char* text, const char* caption, uint32_t type, int& answer) {
    if (!H().answering) return false;
    H().boxes.push_back(test::Box{owner, text, caption, type});
    answer = H().answer ? H().answer : FirstAnswer(type);
    return true;
}

void DeliverDuePosts() {
    auto& list = H().scheduled;
    if (list.empty()) return;
    int64_t now = test::ClockNow();
    size_t due = 0;
    while (due < list.size() && list[due].tick <= now) ++due;
    std::vector<Scheduled> ready(list.begin(), list.begin() + long(due));
    list.erase(list.begin(), list.begin() + long(due));
    for (const Scheduled& s : ready)
        PostMessage(s.window ? s.window : MainWindow(), s.message, s.wParam, s.lParam);
}

}  // namespace core

namespace test {

void Reset() {
    core::ResetCore();
    core::ResetTime();
    core::ResetOverlays();
    Host& h = H();
    h.forcedHeadless = true;
    h.answering = true;
    h.answer = 0;
    h.boxes.clear();
    h.scheduled.clear();
}

void PostAt(int64_t tick, HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    auto& list = H().scheduled;
    auto at = std::upper_bound(list.begin(), list.end(), tick,
                               [](int64_t t, const Scheduled& s) { return t < s.tick; });
    list.insert(at, Scheduled{tick, window, message, wParam, lParam});
}

void SetFocus(bool active) {
    core::OnActivate(active);
}
void UserClose() {
    core::OnCloseRequest(core::MainWindow());
}
void MouseMove(int x, int y) {
    core::OnMouseMove(core::MainWindow(), x, y);
}
void MouseButton(int button, bool down, int x, int y, int clicks) {
    core::OnMouseButton(core::MainWindow(), button, down, x, y, clicks);
}
void MouseWheel(int delta) {
    core::OnMouseWheel(core::MainWindow(), delta);
}
void TypeText(const char* utf8) {
    core::OnText(core::MainWindow(), utf8);
}
void SysCommand(uint32_t command) {
    core::OnSysCommand(core::MainWindow(), command);
}
void Signal(int signalNumber) {
    core::SignalArrived(signalNumber);
}

void AnswerMessageBoxes(int answer) {
    H().answer = answer;
}
std::vector<Box> MessageBoxes() {
    return H().boxes;
}

Frame LastFrame() {
    Frame f;
    if (HeadlessBackend* b = ActiveHeadless()) {
        f.window = b->frameWindow;
        f.width = b->frameWidth;
        f.height = b->frameHeight;
        f.pixels = b->frame;
        f.count = b->frameCount;
    }
    return f;
}

bool ScreenSaverAllowed() {
    HeadlessBackend* b = ActiveHeadless();
    return b && b->screenSaverAllowed;
}

bool CursorVisible() {
    HeadlessBackend* b = ActiveHeadless();
    return !b || b->cursorVisible;
}

bool WindowShown(HWND window) {
    HeadlessBackend* b = ActiveHeadless();
    return b && b->shown.count(window);
}

}  // namespace test
}  // namespace win
