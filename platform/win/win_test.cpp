// The test host's side of the window module (see win_test.h): forced headless back end,
// scheduled messages, box answers and the kept frame.
#include "platform/win/win_test.h"

#include <algorithm>
#include <deque>
#include <functional>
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
    std::function<void()> action;  // run instead of posting when set
};

struct Host {
    bool forcedHeadless = false;
    bool answering = false;  // set by Reset: boxes are recorded and answered
    int answer = 0;
    std::vector<test::Box> boxes;
    std::vector<Scheduled> scheduled;  // by tick, then by order of posting
    std::deque<test::MenuStep> menuSteps;
    test::Frame menuPicture;
    std::function<void(const uint32_t*, int, int)> frameWatch;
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

void TestFramePresented(const uint32_t* argb, int width, int height) {
    if (H().frameWatch) H().frameWatch(argb, width, height);
}

bool AnswerTestBox(HWND owner, const char* text, const char* caption, uint32_t type, int& answer) {
    if (!H().answering) return false;
    H().boxes.push_back(test::Box{owner, text, caption, type});
    answer = H().answer ? H().answer : FirstAnswer(type);
    return true;
}

bool TakeTestMenuInput(const MenuView& view, MenuInput& out) {
    Host& h = H();
    // Releases reach the key state only, as the real loop has them.
    while (!h.menuSteps.empty() && h.menuSteps.front().kind == test::MenuStep::KeyUp) {
        NoteKey(h.menuSteps.front().vk, false);
        h.menuSteps.pop_front();
    }
    if (h.menuSteps.empty()) return false;
    // The picture the player would see now.
    test::Frame& f = h.menuPicture;
    f = test::Frame{};
    std::vector<uint32_t> frame;
    int w = 0, ht = 0;
    if (!LastPresented(view.owner, frame, w, ht)) {
        RECT client{};
        GetClientRect(view.owner, &client);
        w = client.right, ht = client.bottom;
        frame.assign(size_t(w) * size_t(ht), 0xFF000000);
    }
    int strip = MenuStripHeight(view.owner);
    f.window = view.owner;
    f.width = w;
    f.height = ht + strip;
    f.pixels.assign(size_t(w) * size_t(ht + strip), 0xFF000000);
    std::copy(frame.begin(), frame.end(), f.pixels.begin() + long(strip) * w);
    DrawMenus(view.owner, &view, f.pixels.data(), f.width, f.height, strip);
    test::MenuStep s = h.menuSteps.front();
    h.menuSteps.pop_front();
    if (s.kind == test::MenuStep::Up) NoteButton(0, false);
    out.kind = MenuInput::Kind(s.kind);
    out.vk = s.vk;
    out.x = s.x;
    out.y = s.y;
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
    for (const Scheduled& s : ready) {
        if (s.action)
            s.action();
        else
            PostMessage(s.window ? s.window : MainWindow(), s.message, s.wParam, s.lParam);
    }
}

}  // namespace core

namespace test {

void AllowRealBackend() {
    H().forcedHeadless = false;
}

void Reset() {
    core::ResetCore();
    core::ResetTime();
    core::ResetOverlays();
    core::ResetToolTips();
    Host& h = H();
    h.forcedHeadless = true;
    h.answering = true;
    h.answer = 0;
    h.boxes.clear();
    h.scheduled.clear();
    h.menuSteps.clear();
    h.menuPicture = test::Frame{};
    h.frameWatch = nullptr;
}

void Key(uint32_t virtualKey, bool down) {
    core::OnKey(core::MainWindow(), virtualKey, down);
}

void QueueMenuInput(const std::vector<MenuStep>& steps) {
    for (const MenuStep& s : steps) H().menuSteps.push_back(s);
}

size_t MenuInputsLeft() {
    return H().menuSteps.size();
}

Frame MenuPicture() {
    return H().menuPicture;
}

void PostAt(int64_t tick, HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    auto& list = H().scheduled;
    auto at = std::upper_bound(list.begin(), list.end(), tick,
                               [](int64_t t, const Scheduled& s) { return t < s.tick; });
    list.insert(at, Scheduled{tick, window, message, wParam, lParam, {}});
}

void RunAt(int64_t tick, std::function<void()> action) {
    auto& list = H().scheduled;
    auto at = std::upper_bound(list.begin(), list.end(), tick,
                               [](int64_t t, const Scheduled& s) { return t < s.tick; });
    list.insert(at, Scheduled{tick, nullptr, 0, 0, 0, std::move(action)});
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

void DisplayGone() {
    core::OnDisplayLost();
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
        const std::vector<uint32_t>* shown = core::ShownPicture(b->frameWindow);
        f.pixels = shown ? *shown : b->frame;
        f.count = b->frameCount;
    }
    return f;
}

void WatchFrames(std::function<void(const uint32_t* argb, int width, int height)> watch) {
    H().frameWatch = std::move(watch);
}

void RecordPresentTimes() {
    if (HeadlessBackend* b = ActiveHeadless()) b->recordPresentTimes = true;
}
std::vector<int64_t> PresentTimes() {
    HeadlessBackend* b = ActiveHeadless();
    return b ? b->presentTimes : std::vector<int64_t>{};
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
