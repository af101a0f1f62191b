// The window core: window classes, windows and their procedures, the message queue, the
// default window procedure and the input functions that the back ends feed. Everything here
// runs on the main thread except PostMessage, cross-thread SendMessage and the quit watchdog.
#include <pthread.h>
#include <semaphore.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/win/win.h"
#include "platform/win/win_backend.h"
#include "platform/win/win_internal.h"
#include "platform/win/win_thread.h"

namespace win {
namespace {

struct ClassRecord {
    WNDCLASS wc;
    std::string name;
    std::string menuName;
};

struct WindowRecord {
    uintptr_t id = 0;
    ClassRecord* cls = nullptr;
    std::string className;
    std::string title;
    uint32_t style = 0;
    RECT outer;  // screen coordinates
    bool visible = false;
    HICON iconSmall = nullptr, iconBig = nullptr;
    bool minimized = false;  // SC_MINIMIZE took effect, until SC_RESTORE
    bool menuBar = false;    // a menu bar is set; its strip shows only with a caption
    BackendWindow view;
    // The last frame presented (for the menus drawn over it) below the menu strip's rows, as the
    // back end was handed it; kept from frame to frame so that presenting allocates nothing.
    std::vector<uint32_t> composed;
    int lastWidth = 0, lastHeight = 0, lastStrip = 0;
};

struct SentMessage {
    MSG msg;
    std::promise<LRESULT> result;
};

struct Core {
    std::map<std::string, std::unique_ptr<ClassRecord>> classes;  // key: lower-case name
    std::map<uintptr_t, std::unique_ptr<WindowRecord>> windows;
    uintptr_t nextId = 1;
    std::thread::id mainThread = std::this_thread::get_id();
    std::unique_ptr<Backend> backend;
    bool active = false;
    int cursorCount = 0;
    POINT cursor;
    bool buttonDown[3] = {false, false, false};
    bool keyDown[256] = {};        // the keyboard now (GetAsyncKeyState)
    bool keyDownQueued[256] = {};  // as of the last key message taken from the queue (GetKeyState)
    bool buttonPressed[3] = {false, false, false};  // went down since the last asynchronous read
    bool keyPressed[256] = {};
    bool quitPending = false;
    int quitCode = 0;
    bool quitSignalDelivered = false;   // the quit signal's WM_CLOSE has been posted
    bool displayLostDelivered = false;  // the display's loss has been acted on
    // The back end of a display that went away: never called again, nor destroyed, since its
    // clean-up would talk to the display. Only the test host's reset deletes it.
    Backend* lostBackend = nullptr;
    // Shared with other threads.
    std::mutex lock;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::map<std::string, uint32_t> registered;  // key: lower-case name
};

Core& C() {
    static Core core;
    return core;
}

volatile std::sig_atomic_t g_quitSignal = 0;   // the first quit signal's number, 0 before
volatile std::sig_atomic_t g_quitSeconds = 0;  // when it came (CLOCK_MONOTONIC seconds)
std::atomic<bool> g_displayLost{false};
std::atomic<int> g_lossCause{-1};  // the first loss's DisplayLoss, -1 before

// The end of a run whose display went away (SetDisplayLostEnd), and the thread it was set from.
std::atomic<void (*)(DisplayLoss, bool)> g_lossEnd{nullptr};
pthread_t g_lossMainThread{};
// Once the run has ended (LetGoOfDisplay): a loss ends the process with the run's exit code.
std::atomic<bool> g_runOver{false};
std::atomic<int> g_runExitCode{0};

// The end of a run that has not answered its quit signal in time (SetQuitOverdue). The handler
// posts the semaphore, the one thing here it may do; the watchdog thread waits on it. Neither
// the lock nor the semaphore is ever destroyed, so the watchdog may run while the process ends.
constexpr long kQuitGraceNs = 500'000'000;
sem_t g_overdueSignal;
volatile std::sig_atomic_t g_watchdogStarted = 0;
std::mutex& OverdueLock() {
    static auto* lock = new std::mutex;
    return *lock;
}
void (*g_overdueEnd)() = nullptr;  // under OverdueLock

// What the watchdog sees of the window's close (SetPendingCloseProbe, SetCloseKeptByScript).
std::mutex& ProbeLock() {
    static auto* lock = new std::mutex;
    return *lock;
}
core::PendingCloseProbe g_closeProbe = nullptr;  // under ProbeLock
void* g_closeProbeContext = nullptr;             // under ProbeLock
std::atomic<bool> g_closeKept{false};

// The watchdog looks for an unread close four times a second; a request still unread at three
// looks in a row has waited half a second, while a frame that answers reads it within one.
constexpr long kCloseLookNs = 250'000'000;
constexpr int kCloseLooks = 3;

// True once the same close request has been seen waiting unread at kCloseLooks looks in a row.
bool CloseLeftUnread(unsigned long& last, int& seen) {
    unsigned long request = 0;
    bool waiting = false;
    if (!g_displayLost && !g_closeKept) {
        std::lock_guard<std::mutex> hold(ProbeLock());
        waiting = g_closeProbe && g_closeProbe(g_closeProbeContext, &request);
    }
    if (!waiting) {
        seen = 0;
        return false;
    }
    seen = seen > 0 && request == last ? seen + 1 : 1;
    last = request;
    return seen >= kCloseLooks;
}

void* Watchdog(void*) {
    unsigned long lastClose = 0;
    int closeSeen = 0;
    for (;;) {
        timespec until{};
        clock_gettime(CLOCK_MONOTONIC, &until);
        until.tv_nsec += kCloseLookNs;
        if (until.tv_nsec >= 1'000'000'000) {
            until.tv_nsec -= 1'000'000'000;
            ++until.tv_sec;
        }
        if (sem_clockwait(&g_overdueSignal, CLOCK_MONOTONIC, &until) == 0) {
            // A quit signal: the loop has half a second to answer it.
            timespec grace{0, kQuitGraceNs};
            while (nanosleep(&grace, &grace) != 0 && errno == EINTR) {
            }
            break;
        }
        if (errno == ETIMEDOUT && CloseLeftUnread(lastClose, closeSeen)) break;
    }
    std::lock_guard<std::mutex> hold(OverdueLock());
    if (g_overdueEnd) g_overdueEnd();
    return nullptr;
}

void NoteDisplayLoss(DisplayLoss cause) {
    int none = -1;
    g_lossCause.compare_exchange_strong(none, int(cause));
    g_displayLost = true;
}

// The one end of a run whose display went away: a second caller waits here while the first ends
// the process.
[[noreturn]] void EndForLostDisplay(bool mainThread) {
    static auto* once = new std::mutex;
    once->lock();
    if (!g_runOver) {
        if (auto end = g_lossEnd.load()) end(DisplayLoss(g_lossCause.load()), mainThread);
    }
    std::fflush(nullptr);
    std::_Exit(g_runOver ? g_runExitCode.load() : 1);
}

std::string Lower(const char* s) {
    std::string out = s ? s : "";
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

WindowRecord* Find(HWND window) {
    auto it = C().windows.find(reinterpret_cast<uintptr_t>(window));
    return it == C().windows.end() ? nullptr : it->second.get();
}

// The frame a style adds around the client area: the same metrics the library adds up when it
// sizes its window, so the client area comes out exactly as requested.
void FrameInsets(uint32_t style, RECT& insets) {
    insets = RECT{};
    if (!(style & WS_CAPTION)) return;
    int dx = GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXFIXEDFRAME) +
             GetSystemMetrics(SM_CXBORDER);
    int dy = GetSystemMetrics(SM_CYEDGE) + GetSystemMetrics(SM_CYFIXEDFRAME) +
             GetSystemMetrics(SM_CYBORDER);
    insets.left = dx / 2;
    insets.right = dx - dx / 2;
    insets.bottom = dy / 2;
    insets.top = dy - dy / 2 + GetSystemMetrics(SM_CYCAPTION);
}

// Window coordinates come from scripts and may be anything a 32-bit integer holds: sums are
// taken in 64 bits and held within the 32-bit range.
int Clamp32(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The rectangle at (x, y) of the size (a negative size counts as 0); a position too near the
// end of the range moves back so that the whole rectangle fits and keeps its size.
RECT PlaceRect(int64_t x, int64_t y, int64_t width, int64_t height) {
    width = std::clamp<int64_t>(width, 0, INT32_MAX);
    height = std::clamp<int64_t>(height, 0, INT32_MAX);
    x = std::clamp<int64_t>(x, INT32_MIN, INT32_MAX - width);
    y = std::clamp<int64_t>(y, INT32_MIN, INT32_MAX - height);
    return RECT{int(x), int(y), int(x + width), int(y + height)};
}

int64_t Width(const RECT& r) {
    return int64_t{r.right} - r.left;
}
int64_t Height(const RECT& r) {
    return int64_t{r.bottom} - r.top;
}

// The rows of the menu bar above the client area: none without a caption (in full screen the
// picture has the whole window).
int MenuStrip(const WindowRecord& w) {
    return w.menuBar && (w.style & WS_CAPTION) ? GetSystemMetrics(SM_CYMENU) : 0;
}

// Recomputes what the back end sees from the outer rectangle and the style.
void UpdateView(WindowRecord& w) {
    RECT in;
    FrameInsets(w.style, in);
    w.view.menuStrip = MenuStrip(w);
    in.top += w.view.menuStrip;
    w.view.clientX = Clamp32(int64_t{w.outer.left} + in.left);
    w.view.clientY = Clamp32(int64_t{w.outer.top} + in.top);
    w.view.clientWidth = Clamp32(std::max<int64_t>(0, Width(w.outer) - in.left - in.right));
    w.view.clientHeight = Clamp32(std::max<int64_t>(0, Height(w.outer) - in.top - in.bottom));
    w.view.fullScreen = !(w.style & WS_CAPTION);
}

LRESULT CallProcedure(WindowRecord* w, uint32_t message, WPARAM wParam, LPARAM lParam) {
    HWND handle = reinterpret_cast<HWND>(w->id);
    WNDPROC proc = w->cls ? w->cls->wc.procedure : nullptr;
    return proc ? proc(handle, message, wParam, lParam)
                : DefWindowProc(handle, message, wParam, lParam);
}

// The quit signals only record the first one and its time (nothing else is safe inside a
// handler); PeekMessage and the engine act on it. A repeat after the grace time ends the
// process, so a run stuck elsewhere can still be stopped.
constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr time_t kForceQuitSeconds = 5;

void OnSignal(int sig) {
    const int savedErrno = errno;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (g_quitSignal == 0) {
        g_quitSeconds = static_cast<std::sig_atomic_t>(now.tv_sec);
        g_quitSignal = sig;
        if (g_watchdogStarted) sem_post(&g_overdueSignal);
    } else if (now.tv_sec - g_quitSeconds >= kForceQuitSeconds) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
    errno = savedErrno;
}

// The MK_ flags of the buttons held now, as mouse messages carry them.
WPARAM ButtonKeys() {
    WPARAM keys = 0;
    if (C().buttonDown[0]) keys |= MK_LBUTTON;
    if (C().buttonDown[1]) keys |= MK_RBUTTON;
    if (C().buttonDown[2]) keys |= MK_MBUTTON;
    return keys;
}

void PostToMain(uint32_t message, WPARAM wParam, LPARAM lParam, HWND window = nullptr) {
    HWND target = window ? window : core::MainWindow();
    if (target) PostMessage(target, message, wParam, lParam);
}

// One key of a key-state table, with the either-side key that the left and right ones make.
void SetKeyState(bool (&table)[256], uint32_t vk, bool down) {
    if (vk == 0 || vk > 255) return;
    table[vk] = down;
    if (vk == VK_LCONTROL || vk == VK_RCONTROL) table[VK_CONTROL] = down;
    if (vk == VK_LMENU || vk == VK_RMENU) table[VK_MENU] = down;
    if (vk == 0xA0 || vk == 0xA1) table[VK_SHIFT] = down;
}

bool IsKeyMessage(uint32_t message) {
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN ||
           message == WM_SYSKEYUP;
}

// A key message leaves the queue: GetKeyState moves on to the moment its key changed.
void TakeKeyMessage(const MSG& msg) {
    if (IsKeyMessage(msg.message))
        SetKeyState(C().keyDownQueued, uint32_t(msg.wParam),
                    msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN);
}

// SC_KEYMENU: ' ' opens the system menu under the window's top-left corner; 0 the menu bar
// with its first item selected; a letter or digit the bar's item whose caption marks it with
// '&' ("ファイル(&F)"), its menu dropped open (an item without one is chosen at once), and
// nothing when no item has it. A choice goes to the window as its menu would post it.
void KeyMenu(HWND window, uint32_t key) {
    if (key == ' ') {
        HMENU system = GetSystemMenu(window, false);
        if (!system) return;
        uint32_t id = core::TrackMenu(window, system, false, 0, 0, 0, nullptr);
        if (id) PostMessage(window, WM_SYSCOMMAND, id, 0);
        return;
    }
    HMENU bar = GetMenu(window);
    if (!bar) return;
    uint32_t id = 0;
    if (key == 0) {
        id = core::TrackMenu(window, bar, true, 0, 0, 0, nullptr);
    } else {
        int item = core::MnemonicItem(bar, key);
        if (item < 0) return;
        MenuInput open{MenuInput::Key, VK_RETURN, 0, 0};
        id = core::TrackMenu(window, bar, true, 0, 0, item, &open);
    }
    if (id) PostMessage(window, WM_COMMAND, id, 0);
}

bool IsMnemonicKey(WPARAM vk) {
    return (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9');
}

}  // namespace

// ---- classes and windows ----

ATOM RegisterClass(const WNDCLASS& wc) {
    if (!wc.className || !*wc.className) return 0;
    std::string key = Lower(wc.className);
    if (C().classes.count(key)) return 0;
    auto rec = std::make_unique<ClassRecord>();
    rec->wc = wc;
    rec->name = wc.className;
    rec->menuName = wc.menuName ? wc.menuName : "";
    rec->wc.className = rec->name.c_str();
    rec->wc.menuName = wc.menuName ? rec->menuName.c_str() : nullptr;
    C().classes[key] = std::move(rec);
    static uint32_t registered = 0;
    return ATOM(0xC000 + registered++ % 0x4000);
}

bool UnregisterClass(const char* className, HINSTANCE) {
    auto it = C().classes.find(Lower(className));
    if (it == C().classes.end()) return false;
    for (auto& [id, w] : C().windows)
        if (w->cls == it->second.get()) return false;  // still in use
    C().classes.erase(it);
    return true;
}

HWND CreateWindowEx(uint32_t, const char* className, const char* title, uint32_t style, int x,
                    int y, int width, int height, HWND, void*, HINSTANCE, void*) {
    auto it = C().classes.find(Lower(className));
    if (it == C().classes.end()) return nullptr;
    auto rec = std::make_unique<WindowRecord>();
    rec->id = C().nextId++;
    rec->cls = it->second.get();
    rec->className = it->second->name;
    rec->title = title ? title : "";
    rec->style = style & ~WS_VISIBLE;
    rec->outer = PlaceRect(x, y, width, height);
    rec->view.handle = reinterpret_cast<HWND>(rec->id);
    UpdateView(*rec);
    if (!core::ActiveBackend().CreateWindow(rec->view, core::Cp932ToUtf8(rec->title).c_str()))
        return nullptr;
    WindowRecord* w = rec.get();
    C().windows[w->id] = std::move(rec);
    HWND handle = reinterpret_cast<HWND>(w->id);
    if (CallProcedure(w, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    if (style & WS_VISIBLE) ShowWindow(handle, SW_SHOW);
    return handle;
}

bool DestroyWindow(HWND window) {
    WindowRecord* w = Find(window);
    if (!w) return false;
    CallProcedure(w, WM_DESTROY, 0, 0);
    w = Find(window);  // the procedure may have destroyed it already
    if (!w) return true;
    core::ActiveBackend().DestroyWindow(w->view);
    C().windows.erase(w->id);
    return true;
}

bool IsWindow(HWND window) {
    return Find(window) != nullptr;
}

bool ShowWindow(HWND window, int command) {
    WindowRecord* w = Find(window);
    if (!w) return false;
    bool was = w->visible;
    w->visible = command != SW_HIDE;
    w->style = w->visible ? (w->style | WS_VISIBLE) : (w->style & ~WS_VISIBLE);
    core::ActiveBackend().ShowWindow(w->view, w->visible);
    if (w->visible && !C().active) {
        C().active = true;
        SendMessage(window, WM_ACTIVATEAPP, 1, 0);
    }
    return was;
}

bool UpdateWindow(HWND window) {
    return IsWindow(window);
}

bool SetWindowText(HWND window, const char* title) {
    WindowRecord* w = Find(window);
    if (!w) return false;
    w->title = title ? title : "";
    core::ActiveBackend().SetTitle(w->view, core::Cp932ToUtf8(w->title).c_str());
    return true;
}

int GetWindowText(HWND window, char* buffer, int size) {
    WindowRecord* w = Find(window);
    if (!w || !buffer || size <= 0) return 0;
    int n = std::min<int>(size - 1, int(w->title.size()));
    std::memcpy(buffer, w->title.data(), size_t(n));
    buffer[n] = 0;
    return n;
}

intptr_t SetWindowLong(HWND window, int index, intptr_t value) {
    WindowRecord* w = Find(window);
    if (!w || index != GWL_STYLE) return 0;
    intptr_t old = intptr_t(w->style);
    w->style = uint32_t(value);
    // The style's visible bit takes effect at the next SetWindowPos, as frame changes do.
    UpdateView(*w);
    return old;
}

intptr_t GetWindowLong(HWND window, int index) {
    WindowRecord* w = Find(window);
    return (w && index == GWL_STYLE) ? intptr_t(w->style) : 0;
}

bool SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height,
                  uint32_t flags) {
    WindowRecord* w = Find(window);
    if (!w) return false;
    if (!(flags & SWP_NOMOVE)) w->outer = PlaceRect(x, y, Width(w->outer), Height(w->outer));
    if (!(flags & SWP_NOSIZE)) w->outer = PlaceRect(w->outer.left, w->outer.top, width, height);
    if (!(flags & SWP_NOZORDER)) {
        if (insertAfter == HWND_TOPMOST) w->view.topmost = true;
        if (insertAfter == HWND_NOTOPMOST) w->view.topmost = false;
    }
    UpdateView(*w);
    core::ActiveBackend().Place(w->view);
    if ((w->style & WS_VISIBLE) && !w->visible) ShowWindow(window, SW_SHOW);
    return true;
}

bool GetWindowRect(HWND window, RECT* rect) {
    WindowRecord* w = Find(window);
    if (!w || !rect) return false;
    *rect = w->outer;
    return true;
}

bool GetClientRect(HWND window, RECT* rect) {
    WindowRecord* w = Find(window);
    if (!w || !rect) return false;
    *rect = RECT{0, 0, w->view.clientWidth, w->view.clientHeight};
    return true;
}

bool ClientToScreen(HWND window, POINT* p) {
    WindowRecord* w = Find(window);
    if (!w || !p) return false;
    p->x = Clamp32(int64_t{p->x} + w->view.clientX);
    p->y = Clamp32(int64_t{p->y} + w->view.clientY);
    return true;
}

bool ScreenToClient(HWND window, POINT* p) {
    WindowRecord* w = Find(window);
    if (!w || !p) return false;
    p->x = Clamp32(int64_t{p->x} - w->view.clientX);
    p->y = Clamp32(int64_t{p->y} - w->view.clientY);
    return true;
}

HICON LoadIcon(HINSTANCE, int resource, int, int) {
    static IconTag* const programIcon = reinterpret_cast<IconTag*>(uintptr_t(101));
    return resource == 101 ? programIcon : nullptr;
}

HINSTANCE GetModuleHandle(const char* name) {
    return name ? nullptr : reinterpret_cast<HINSTANCE>(uintptr_t(0x400000));
}

// ---- messages ----

bool PeekMessage(MSG* msg, HWND window, uint32_t filterMin, uint32_t filterMax, uint32_t remove) {
    // A decoder thread that could not allocate ends the run here, on the main thread.
    if (TakeThreadAllocationFailure()) throw std::bad_alloc();
    Core& c = C();
    // Met on another thread, which leaves the end to this one for a while.
    if (g_displayLost && g_lossEnd.load()) EndForLostDisplay(true);
    if (g_displayLost && !c.displayLostDelivered) {
        // Nothing may reach the display's library any more: the windows go on as records in
        // the headless back end (what it keeps of them is all they need), and the main window
        // is closed as if by its close button.
        c.displayLostDelivered = true;
        c.lostBackend = c.backend.release();
        c.backend.reset(CreateHeadlessBackend());
        if (core::MainWindow()) core::OnCloseRequest(core::MainWindow());
    }
    if (g_quitSignal && !c.quitSignalDelivered && core::MainWindow()) {
        c.quitSignalDelivered = true;
        core::OnCloseRequest(core::MainWindow());
    }
    core::DeliverDuePosts();
    core::ActiveBackend().PumpEvents();
    std::shared_ptr<SentMessage> sent;
    {
        std::lock_guard<std::mutex> guard(c.lock);
        if (!c.sent.empty()) {
            sent = c.sent.front();
            c.sent.pop_front();
        }
    }
    if (sent) {
        // A message sent from another thread is handled inside the pump, as Windows does.
        sent->result.set_value(
            SendMessage(sent->msg.window, sent->msg.message, sent->msg.wParam, sent->msg.lParam));
        return false;
    }
    bool anyRange = filterMin == 0 && filterMax == 0;
    {
        std::lock_guard<std::mutex> guard(c.lock);
        for (auto it = c.posted.begin(); it != c.posted.end(); ++it) {
            if (window && it->window != window) continue;
            if (!anyRange && (it->message < filterMin || it->message > filterMax)) continue;
            *msg = *it;
            if (remove & PM_REMOVE) {
                c.posted.erase(it);
                TakeKeyMessage(*msg);
            }
            return true;
        }
    }
    if (c.quitPending && (anyRange || (WM_QUIT >= filterMin && WM_QUIT <= filterMax))) {
        *msg = MSG{nullptr, WM_QUIT, WPARAM(c.quitCode), 0, timeGetTime()};
        if (remove & PM_REMOVE) c.quitPending = false;
        return true;
    }
    return false;
}

bool PostMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    Core& c = C();
    bool onMain = std::this_thread::get_id() == c.mainThread;
    // The window table belongs to the main thread; other threads post unchecked and the
    // message is dropped at dispatch if the window has gone.
    if (window && onMain && !Find(window)) return false;
    std::lock_guard<std::mutex> guard(c.lock);
    c.posted.push_back(MSG{window, message, wParam, lParam, timeGetTime()});
    return true;
}

LRESULT SendMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    Core& c = C();
    if (std::this_thread::get_id() != c.mainThread) {
        auto sent = std::make_shared<SentMessage>();
        sent->msg = MSG{window, message, wParam, lParam, timeGetTime()};
        std::future<LRESULT> result = sent->result.get_future();
        {
            std::lock_guard<std::mutex> guard(c.lock);
            c.sent.push_back(sent);
        }
        return result.get();
    }
    WindowRecord* w = Find(window);
    return w ? CallProcedure(w, message, wParam, lParam) : 0;
}

void PostQuitMessage(int exitCode) {
    C().quitPending = true;
    C().quitCode = exitCode;
}

uint32_t RegisterWindowMessage(const char* name) {
    if (!name || !*name) return 0;
    std::lock_guard<std::mutex> guard(C().lock);
    auto& table = C().registered;
    auto [it, added] = table.emplace(Lower(name), uint32_t(0xC000 + table.size()));
    if (it->second > 0xFFFF) {
        table.erase(it);
        return 0;
    }
    return it->second;
}

bool TranslateMessage(const MSG*) {
    return false;
}  // characters arrive as WM_CHAR already

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    WindowRecord* w = Find(msg->window);
    return w ? CallProcedure(w, msg->message, msg->wParam, msg->lParam) : 0;
}

LRESULT DefWindowProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* w = Find(window);
    if (!w) return 0;
    switch (message) {
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_SYSCOMMAND:
            switch (wParam & 0xFFF0) {
                case SC_CLOSE:
                    SendMessage(window, WM_CLOSE, 0, 0);
                    break;
                case SC_MINIMIZE:
                    w->minimized = true;
                    core::ActiveBackend().Minimize(w->view);
                    break;
                case SC_RESTORE:
                    w->minimized = false;
                    core::ActiveBackend().Restore(w->view);
                    break;
                case SC_SCREENSAVE:
                case SC_MONITORPOWER:
                    core::ActiveBackend().AllowScreenSaver();
                    break;
                case SC_KEYMENU:
                    KeyMenu(window, uint32_t(lParam));
                    break;
                default:
                    break;
            }
            return 0;
        case WM_SYSKEYDOWN:
            // Alt+Space opens the system menu, F10 the menu bar, Alt and a letter or digit the
            // bar's menu marked with it (passed on as the character typed, in lower case).
            // Alt counts as it stood when this key went down: a chord tapped within a frame is
            // all up by the time its messages are handled.
            if (wParam == VK_SPACE && (GetKeyState(VK_MENU) & 0x8000))
                SendMessage(window, WM_SYSCOMMAND, SC_KEYMENU, ' ');
            else if (wParam == VK_F1 + 9)
                SendMessage(window, WM_SYSCOMMAND, SC_KEYMENU, 0);
            else if (IsMnemonicKey(wParam) && (GetKeyState(VK_MENU) & 0x8000))
                SendMessage(window, WM_SYSCOMMAND, SC_KEYMENU, LPARAM(std::tolower(int(wParam))));
            return 0;
        case WM_NCLBUTTONDOWN:
            // A press on the menu strip opens the bar at the item under it.
            if (wParam == HTMENU) {
                POINT p{int16_t(LOWORD(uintptr_t(lParam))), int16_t(HIWORD(uintptr_t(lParam)))};
                ScreenToClient(window, &p);
                if (HMENU bar = GetMenu(window)) {
                    MenuInput click{MenuInput::Down, 0, p.x, p.y};
                    uint32_t id = core::TrackMenu(window, bar, true, 0, 0, -1, &click);
                    if (id) PostMessage(window, WM_COMMAND, id, 0);
                }
            }
            return 0;
        case WM_SETICON: {
            HICON old = wParam == ICON_BIG ? w->iconBig : w->iconSmall;
            (wParam == ICON_BIG ? w->iconBig : w->iconSmall) = reinterpret_cast<HICON>(lParam);
            return reinterpret_cast<LRESULT>(old);
        }
        default:
            (void)lParam;
            return 0;
    }
}

// ---- cursor ----

int ShowCursor(bool show) {
    int before = C().cursorCount;
    C().cursorCount += show ? 1 : -1;
    if ((before >= 0) != (C().cursorCount >= 0))
        core::ActiveBackend().SetCursorVisible(C().cursorCount >= 0);
    return C().cursorCount;
}

bool GetCursorPos(POINT* p) {
    if (!p) return false;
    *p = C().cursor;
    return true;
}

bool SetCursorPos(int x, int y) {
    C().cursor = POINT{x, y};
    if (HWND main = core::MainWindow()) {
        BackendWindow* v = core::FindBackendWindow(main);
        core::ActiveBackend().WarpCursor(*v, Clamp32(int64_t{x} - v->clientX),
                                         Clamp32(int64_t{y} - v->clientY));
    }
    return true;
}

namespace {
int ButtonOfKey(int vk) {
    return vk == VK_LBUTTON ? 0 : vk == VK_RBUTTON ? 1 : vk == VK_MBUTTON ? 2 : -1;
}
}  // namespace

// Keys as the queue has delivered them: a message's handler sees the modifiers that were held
// when its key went down, however long ago the keyboard let them go (a shortcut tapped faster
// than the one message a frame). Mouse buttons as they are now.
int16_t GetKeyState(int vk) {
    int button = ButtonOfKey(vk);
    if (button >= 0) return C().buttonDown[button] ? int16_t(0x8000) : int16_t(0);
    if (vk < 0 || vk > 255) return 0;
    return C().keyDownQueued[vk] ? int16_t(0x8000) : int16_t(0);
}

int16_t GetAsyncKeyState(int vk) {
    int button = ButtonOfKey(vk);
    if (button < 0 && (vk < 0 || vk > 255)) return 0;
    bool& pressed = button >= 0 ? C().buttonPressed[button] : C().keyPressed[vk];
    bool down = button >= 0 ? C().buttonDown[button] : C().keyDown[vk];
    int16_t result = int16_t((down ? 0x8000 : 0) | (pressed ? 1 : 0));
    pressed = false;
    return result;
}

HWND GetForegroundWindow() {
    return C().active ? core::MainWindow() : nullptr;
}

bool IsIconic(HWND window) {
    WindowRecord* w = Find(window);
    return w && w->minimized;
}

// The frame goes through the overlays (movies in front of the window) to ShowFrame.
bool PresentFrame(HWND window, const uint32_t* argb, int width, int height, int pitchBytes) {
    WindowRecord* w = Find(window);
    if (!w || !argb || width <= 0 || height <= 0 || pitchBytes < width * 4) return false;
    return core::PresentWithOverlays(window, argb, width, height, pitchBytes);
}

namespace core {

// The picture a window finally shows, movies already composed into it: kept for the menus drawn
// over it, with the menu strip above it when the window has a bar. The bar is drawn into the
// strip's rows alone, so the frame's rows stay as they were presented.
bool ShowFrame(HWND window, const uint32_t* argb, int width, int height, int pitchBytes) {
    WindowRecord* w = Find(window);
    if (!w) return false;
    const int strip = std::max(w->view.menuStrip, 0);
    std::vector<uint32_t>& picture = w->composed;
    picture.resize(size_t(width) * size_t(height + strip));
    std::fill_n(picture.begin(), size_t(strip) * size_t(width), 0u);
    for (int y = 0; y < height; ++y)
        std::memcpy(&picture[size_t(y + strip) * size_t(width)],
                    reinterpret_cast<const uint8_t*>(argb) + size_t(y) * size_t(pitchBytes),
                    size_t(width) * 4);
    w->lastWidth = width;
    w->lastHeight = height;
    w->lastStrip = strip;
    if (strip == 0) return core::ActiveBackend().Present(w->view, argb, width, height, pitchBytes);
    core::DrawMenus(window, nullptr, picture.data(), width, strip, strip);
    return core::ActiveBackend().Present(w->view, picture.data(), width, height + strip, width * 4);
}

const std::vector<uint32_t>* ShownPicture(HWND window) {
    WindowRecord* w = Find(window);
    return w ? &w->composed : nullptr;
}

}  // namespace core

const char* BackendName() {
    return core::ActiveBackend().Name();
}

void InstallQuitSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : kQuitSignals) sigaddset(&sa.sa_mask, sig);
    sa.sa_flags = SA_RESTART;
    for (int sig : kQuitSignals) sigaction(sig, &sa, nullptr);
}

bool QuitSignalled() {
    return g_quitSignal != 0;
}

void SetQuitOverdue(void (*end)()) {
    {
        std::lock_guard<std::mutex> hold(OverdueLock());
        g_overdueEnd = end;
    }
    if (!end || g_watchdogStarted) return;
    sem_init(&g_overdueSignal, 0, 0);
    // The watchdog starts with the quit signals blocked, so that they reach the main thread, and
    // with a small stack, so that it takes next to nothing of a data limit. Without it a quit
    // signal is answered as before, when the loop comes round.
    sigset_t quit, before;
    sigemptyset(&quit);
    for (int sig : kQuitSignals) sigaddset(&quit, sig);
    pthread_sigmask(SIG_BLOCK, &quit, &before);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 64 * 1024);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    if (pthread_create(&thread, &attr, Watchdog, nullptr) == 0) g_watchdogStarted = 1;
    pthread_attr_destroy(&attr);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void SetCloseKeptByScript(bool kept) {
    g_closeKept.store(kept, std::memory_order_relaxed);
}

bool DisplayLost() {
    return g_displayLost;
}

void SetDisplayLostEnd(void (*end)(DisplayLoss cause, bool mainThread)) {
    g_lossMainThread = pthread_self();
    g_lossEnd = end;
}

// The back end's clean-up (SDL's closes the display) runs here; the windows' records stay,
// without the back end's part of them.
void LetGoOfDisplay(int exitCode) {
    g_runExitCode = exitCode;
    g_runOver = true;
    Core& c = C();
    if (!c.backend) return;
    for (auto& [id, w] : c.windows) c.backend->DestroyWindow(w->view);
    c.backend.reset(CreateHeadlessBackend());
}

// ---- core functions for the back ends and the test host ----

namespace core {

Backend& ActiveBackend() {
    Core& c = C();
    if (!c.backend) {
        if (!ForcedHeadless()) c.backend.reset(CreateSdlBackend());
        if (!c.backend) c.backend.reset(CreateHeadlessBackend());
    }
    return *c.backend;
}

BackendWindow* FindBackendWindow(HWND window) {
    WindowRecord* w = Find(window);
    return w ? &w->view : nullptr;
}

HWND MainWindow() {
    auto& ws = C().windows;
    return ws.empty() ? nullptr : reinterpret_cast<HWND>(ws.begin()->first);
}

void OnActivate(bool active) {
    if (C().active == active) return;
    C().active = active;
    PostToMain(WM_ACTIVATEAPP, active ? 1 : 0, 0);
}

void OnCloseRequest(HWND window) {
    PostToMain(WM_CLOSE, 0, 0, window);
}

void OnSysCommand(HWND window, uint32_t command) {
    PostToMain(WM_SYSCOMMAND, command, 0, window);
}

void OnMoved(HWND window, int clientX, int clientY) {
    WindowRecord* w = Find(window);
    if (!w || (w->view.clientX == clientX && w->view.clientY == clientY)) return;
    int64_t dx = int64_t{clientX} - w->view.clientX, dy = int64_t{clientY} - w->view.clientY;
    w->outer = PlaceRect(w->outer.left + dx, w->outer.top + dy, Width(w->outer), Height(w->outer));
    UpdateView(*w);
    PostMessage(window, WM_MOVE, 0, MAKELPARAM(clientX, clientY));
}

void OnMouseMove(HWND window, int clientX, int clientY) {
    POINT p{clientX, clientY};
    if (ClientToScreen(window ? window : MainWindow(), &p)) C().cursor = p;
}

// Button state for GetKeyState, then the button message. A press counted as a double click by
// the back end becomes the double-click message when the class asks for them.
void OnMouseButton(HWND window, int button, bool down, int clientX, int clientY, int clicks) {
    if (button < 0 || button > 2) return;
    HWND target = window ? window : MainWindow();
    WindowRecord* hit = Find(target);
    if (down && hit && clientY < 0 && clientY >= -hit->view.menuStrip) {
        // On the menu strip: a press there opens the bar (the window's default handling). A
        // release there lets the button go like anywhere else, so that a press made in the client
        // area never stays down.
        if (button == 0) {
            POINT p{clientX, clientY};
            ClientToScreen(target, &p);
            PostToMain(WM_NCLBUTTONDOWN, HTMENU, MAKELPARAM(p.x, p.y), target);
        }
        return;
    }
    OnMouseMove(target, clientX, clientY);
    NoteButton(button, down);
    if (down) C().buttonPressed[button] = true;
    static const uint32_t base[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    uint32_t message = base[button] + (down ? 0 : 1);
    WindowRecord* w = Find(target);
    if (down && clicks >= 2 && clicks % 2 == 0 && w && w->cls && (w->cls->wc.style & CS_DBLCLKS))
        message = base[button] + 2;
    WPARAM keys = ButtonKeys();
    PostToMain(message, keys, MAKELPARAM(clientX, clientY), target);
}

void OnMouseWheel(HWND window, int delta) {
    WPARAM keys = ButtonKeys();
    PostToMain(WM_MOUSEWHEEL, MAKEWPARAM(uint32_t(keys), uint32_t(int16_t(delta))),
               MAKELPARAM(C().cursor.x, C().cursor.y), window);
}

void OnText(HWND window, const char* utf8) {
    for (unsigned char b : Utf8ToCp932(utf8 ? utf8 : "")) OnChar(window, b);
}

void OnChar(HWND window, uint8_t code) {
    PostToMain(WM_CHAR, code, 1, window);
}

void SignalArrived(int signalNumber) {
    OnSignal(signalNumber);
}

void OnDisplayLost() {
    NoteDisplayLoss(DisplayLoss::Connection);
}

// Inside Xlib's handler the thread holds the display for good (Xlib's own doing), so another
// thread that calls into Xlib now waits for ever: the main thread, when it did not meet the loss
// itself, takes the end at its next message unless it is held that way, or in a command that runs
// on; after the grace the end is taken here.
void EndAfterDisplayLoss(DisplayLoss cause) {
    NoteDisplayLoss(cause);
    if (!g_lossEnd.load() || g_runOver || pthread_equal(pthread_self(), g_lossMainThread))
        EndForLostDisplay(true);
    timespec grace{0, kQuitGraceNs};
    while (nanosleep(&grace, &grace) != 0 && errno == EINTR) {
    }
    // On a thread of the usual stack: the watchdog's, which meets the loss most often here, is
    // too small for writing the log.
    pthread_t thread;
    auto end = [](void*) -> void* { EndForLostDisplay(false); };
    if (pthread_create(&thread, nullptr, end, nullptr) == 0) pthread_join(thread, nullptr);
    EndForLostDisplay(false);
}

void SetPendingCloseProbe(PendingCloseProbe probe, void* context) {
    std::lock_guard<std::mutex> hold(ProbeLock());
    g_closeProbe = probe;
    g_closeProbeContext = context;
}

void SetMenuStrip(HWND window, bool shown) {
    WindowRecord* w = Find(window);
    if (!w) return;
    const int before = MenuStrip(*w);
    w->menuBar = shown;
    // Setting or removing the bar keeps the client area's size: the window grows or shrinks.
    const int64_t grow = int64_t{MenuStrip(*w)} - before;
    if (grow == 0) return;
    w->outer = PlaceRect(w->outer.left, w->outer.top, Width(w->outer), Height(w->outer) + grow);
    UpdateView(*w);
    ActiveBackend().Place(w->view);
}

int MenuStripHeight(HWND window) {
    WindowRecord* w = Find(window);
    return w ? w->view.menuStrip : 0;
}

// A menu's loop takes the key's message itself: the key is as it is now for both readers.
void NoteKey(uint32_t vk, bool down) {
    SetKeyState(C().keyDown, vk, down);
    SetKeyState(C().keyDownQueued, vk, down);
}

void NoteButton(int button, bool down) {
    if (button < 0 || button > 2) return;
    C().buttonDown[button] = down;
}

void OnKey(HWND window, uint32_t vk, bool down) {
    if (vk == 0 || vk > 255) return;
    Core& c = C();
    SetKeyState(c.keyDown, vk, down);
    if (down) c.keyPressed[vk] = true;
    bool sys =
        c.keyDown[VK_MENU] || vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU || vk == VK_F1 + 9;
    uint32_t message = sys ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    // Before there is a window no message carries the key: it is held as it is from the start.
    if (!window && !MainWindow()) SetKeyState(c.keyDownQueued, vk, down);
    PostToMain(message, vk, down ? 1 : LPARAM(0xC0000001), window);
}

// Keys that reached the queue before a menu's loop began are the menu's, as on the desktop,
// where the loop reads the same queue: a key typed right after the one that opened the menu
// would otherwise go to the window once the menu is over. Releases met on the way only move the
// key state on. False when no key press for the window waits.
bool TakeQueuedMenuKey(HWND owner, MenuInput& out) {
    Core& c = C();
    std::lock_guard<std::mutex> guard(c.lock);
    for (auto it = c.posted.begin(); it != c.posted.end();) {
        const MSG m = *it;
        if ((m.window && m.window != owner) || !IsKeyMessage(m.message)) {
            ++it;
            continue;
        }
        it = c.posted.erase(it);
        TakeKeyMessage(m);
        if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
            out = MenuInput{MenuInput::Key, uint32_t(m.wParam), 0, 0};
            return true;
        }
    }
    return false;
}

bool LastPresented(HWND window, std::vector<uint32_t>& pixels, int& width, int& height) {
    WindowRecord* w = Find(window);
    if (!w || w->composed.empty()) return false;
    auto frame = w->composed.begin() + long(w->lastStrip) * w->lastWidth;
    pixels.assign(frame, frame + long(w->lastHeight) * w->lastWidth);
    width = w->lastWidth;
    height = w->lastHeight;
    return true;
}

void ResetCore() {
    Core& c = C();
    if (c.backend)
        for (auto& [id, w] : c.windows) c.backend->DestroyWindow(w->view);
    c.windows.clear();
    c.classes.clear();
    c.backend.reset();
    c.active = false;
    c.cursorCount = 0;
    c.cursor = POINT{};
    std::fill(std::begin(c.buttonDown), std::end(c.buttonDown), false);
    std::fill(std::begin(c.keyDown), std::end(c.keyDown), false);
    std::fill(std::begin(c.keyDownQueued), std::end(c.keyDownQueued), false);
    std::fill(std::begin(c.buttonPressed), std::end(c.buttonPressed), false);
    std::fill(std::begin(c.keyPressed), std::end(c.keyPressed), false);
    ResetMenus();
    c.quitPending = false;
    c.quitCode = 0;
    c.mainThread = std::this_thread::get_id();
    g_quitSignal = 0;
    c.quitSignalDelivered = false;
    g_displayLost = false;
    g_lossCause = -1;
    c.displayLostDelivered = false;
    delete c.lostBackend;
    c.lostBackend = nullptr;
    std::lock_guard<std::mutex> guard(c.lock);
    c.posted.clear();
    c.sent.clear();
    c.registered.clear();
}

}  // namespace core
}  // namespace win
