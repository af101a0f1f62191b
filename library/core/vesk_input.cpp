// The library's input module: the keyboard and up to 16 joysticks through DirectInput, the mouse
// from the cursor and the button states, with the wheel and double clicks from the window
// procedure; everything is read once a frame by the message pump.
#include "library/core/vesk_input.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "library/core/log.h"
#include "library/core/vesk.h"
#include "library/core/vesk_memory.h"
#include "platform/win/win.h"

namespace VeskInput {
namespace {

// One joystick table entry: its record, its device and what its axes span.
struct Joystick {
    VESKJOYDATA data;
    dinput::HDEVICE device = nullptr;
    int32_t centre[dinput::AXIS_COUNT] = {};
    int32_t halfRange[dinput::AXIS_COUNT] = {kAxisRange, kAxisRange, kAxisRange,
                                             kAxisRange, kAxisRange, kAxisRange};
    bool needsPolling = false;
    bool forceFeedback = false;
};

struct Module {
    bool started = false;
    Joystick* joysticks = nullptr;  // kMaxJoysticks entries
    dinput::HDEVICE keyboard = nullptr;
    int possibleJoysticks = 0;
    int createdJoysticks = 0;
    uint8_t keys[kKeyCount] = {};
    VESKMOUSEDATA mouse;
    bool doubleClick[3] = {};
    win::POINT previous;  // the cursor at the previous update (back-buffer pixels)
};

Module& M() {
    static Module module;
    return module;
}

// The wheel sum lives from the start of the program and is never reset, so it is kept apart
// from the module's state. Unsigned so that it wraps instead of overflowing.
uint32_t g_wheel = 0;

void LogLine(void (*log)(const char*, ...), const char* text) {
    log("%s", text);
    Vesk::LogLineBreak();
}

// Floor division, so that a cursor left of the window maps left of the back buffer too.
int32_t Scale(int32_t v, int32_t to, int32_t from) {
    int64_t n = int64_t{v} * to, q = n / from;
    if ((n % from != 0) && ((n < 0) != (from < 0))) --q;
    return int32_t(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
}

// The client area may be stretched over a bigger window or the screen; the engine works in the
// back buffer's pixels.
void BackBufferSize(int& width, int& height) {
    width = 640, height = 480;
    Vesk::GetScreenInfo(&width, &height, nullptr);
}

bool ClientSize(int& width, int& height) {
    win::RECT rc;
    if (!win::GetClientRect(Vesk::GetWindowHandle(), &rc)) return false;
    width = rc.right, height = rc.bottom;
    return width > 0 && height > 0;
}

void ClearJoystick(Joystick& j) {
    std::fill(std::begin(j.data.axis), std::end(j.data.axis), 0);
    std::fill(std::begin(j.data.pov), std::end(j.data.pov), -1);
}

void ClearAllJoysticks() {
    for (int i = 0; i < M().createdJoysticks; ++i) ClearJoystick(M().joysticks[i]);
}

// ---- start ----

void SetUpKeyboard(win::HWND window) {
    Module& m = M();
    dinput::HDEVICE kb = nullptr;
    if (dinput::Failed(dinput::CreateKeyboard(&kb))) {
        LogLine(Vesk::LogRed, "　　エラー : キーボードデバイスの生成に失敗");
        return;
    }
    const char* failure = nullptr;
    dinput::DeviceCaps caps;
    if (dinput::Failed(dinput::SetCooperativeLevel(
            kb, window, dinput::DISCL_NONEXCLUSIVE | dinput::DISCL_FOREGROUND)))
        failure = "　　エラー : キーボードの協調レベルの設定に失敗";
    else if (dinput::Failed(dinput::SetBufferSize(kb, 32)))
        failure = "　　エラー : キーボードのバッファサイズの設定に失敗";
    else if (dinput::Failed(dinput::GetCapabilities(kb, &caps)))
        failure = "　　エラー : キーボードの能力の取得に失敗";
    if (failure) {
        LogLine(Vesk::LogRed, failure);
        dinput::ReleaseDevice(kb);
        return;
    }
    Vesk::Log("　　%dキー キーボード", int(caps.buttons));
    Vesk::LogLineBreak();
    // Without the focus yet the first update acquires it.
    dinput::Acquire(kb);
    m.keyboard = kb;
}

bool CollectJoystick(const dinput::DeviceInstance& instance, void* context) {
    auto* list = static_cast<std::vector<dinput::DeviceInstance>*>(context);
    if (int(list->size()) >= M().possibleJoysticks) return false;
    list->push_back(instance);
    return true;
}

// A device whose cooperative level or axes cannot be set up is released and its entry stays
// empty; the entries used are the first ones, in enumeration order.
void SetUpJoystick(const dinput::DeviceInstance& instance, win::HWND window) {
    Module& m = M();
    dinput::HDEVICE dev = nullptr;
    if (dinput::Failed(dinput::CreateJoystick(instance.instance, &dev))) return;
    Joystick& j = m.joysticks[m.createdJoysticks];
    dinput::DeviceCaps caps;
    if (dinput::Failed(dinput::SetCooperativeLevel(
            dev, window, dinput::DISCL_EXCLUSIVE | dinput::DISCL_FOREGROUND)) ||
        dinput::Failed(dinput::GetCapabilities(dev, &caps))) {
        LogLine(Vesk::LogRed, "　　エラー : ジョイスティックデバイスの設定に失敗");
        dinput::ReleaseDevice(dev);
        return;
    }
    j.needsPolling = caps.flags & (dinput::DIDC_POLLEDDEVICE | dinput::DIDC_POLLEDDATAFORMAT);
    j.forceFeedback = caps.flags & dinput::DIDC_FORCEFEEDBACK;
    std::string name;
    dinput::GetDeviceName(dev, &name);
    Vesk::Log("　　%s", name.c_str());
    Vesk::LogLineBreak();
    Vesk::Log("　　　%d軸 %dボタン %dPov", int(caps.axes), int(caps.buttons), int(caps.povs));
    Vesk::LogLineBreak();
    Vesk::Log("　　　ForceFeedback　[ %s ]", j.forceFeedback ? "YES" : "NO");
    Vesk::LogLineBreak();
    Vesk::Log("　　　Polling　[ %s ]", j.needsPolling ? "YES" : "NO");
    Vesk::LogLineBreak();
    for (int a = 0; a < dinput::AXIS_COUNT; ++a) {
        int32_t lo = 0, hi = 0;
        if (dinput::Failed(dinput::GetAxisRange(dev, a, &lo, &hi))) continue;
        int64_t centre = (int64_t{lo} + hi) / 2, half = hi - centre;
        j.centre[a] = int32_t(centre);
        j.halfRange[a] = half > 0 ? int32_t(std::min<int64_t>(half, INT32_MAX)) : kAxisRange;
        Vesk::Log("　　　( %d ～ %d )", lo, hi);
        Vesk::LogLineBreak();
    }
    dinput::Acquire(dev);
    j.device = dev;
    ++m.createdJoysticks;
}

void SetUpJoysticks(win::HWND window) {
    Module& m = M();
    m.possibleJoysticks = int(std::min<uint32_t>(dinput::JoyGetNumDevs(), kMaxJoysticks));
    std::vector<dinput::DeviceInstance> found;
    if (dinput::Failed(dinput::EnumJoysticks(CollectJoystick, &found))) {
        LogLine(Vesk::LogRed, "　　エラー : ジョイスティックデバイスの列挙に失敗");
        return;
    }
    for (const dinput::DeviceInstance& i : found) SetUpJoystick(i, window);
}

// ---- update ----

int32_t ScaledAxis(int32_t raw, int32_t centre, int32_t halfRange) {
    int64_t v = (int64_t{raw} - centre) * kAxisRange / halfRange;
    v = std::clamp<int64_t>(v, INT32_MIN, INT32_MAX);
    return (v >= -kAxisDeadZone && v <= kAxisDeadZone) ? 0 : int32_t(v);
}

// A joystick that cannot be read is acquired again, and every joystick reads centred for the
// frame.
void UpdateJoysticks() {
    Module& m = M();
    for (int i = 0; i < m.createdJoysticks; ++i) {
        Joystick& j = m.joysticks[i];
        dinput::JoyState raw;
        bool read = j.device != nullptr;
        if (read && j.needsPolling) dinput::Poll(j.device);
        if (read) read = !dinput::Failed(dinput::GetDeviceState(j.device, sizeof raw, &raw));
        if (!read) {
            if (j.device) dinput::Acquire(j.device);
            ClearAllJoysticks();
            continue;
        }
        for (int a = 0; a < dinput::AXIS_COUNT; ++a)
            j.data.axis[a] = ScaledAxis(raw.axis[a], j.centre[a], j.halfRange[a]);
        for (int p = 0; p < dinput::kJoyPovs; ++p)
            j.data.pov[p] = (raw.pov[p] & 0xFFFF) < 0xFFFF ? int32_t(raw.pov[p] / 100) : -1;
        for (int b = 0; b < kJoyButtons; ++b) j.data.buttons[b] = (raw.buttons[b] & 0x80) ? 1 : 0;
    }
}

// Keys read up whenever the keyboard cannot be read (no focus, lost, never made).
void UpdateKeyboard() {
    Module& m = M();
    uint8_t raw[kKeyCount];
    if (!m.keyboard || dinput::Failed(dinput::GetDeviceState(m.keyboard, kKeyCount, raw))) {
        if (m.keyboard) dinput::Acquire(m.keyboard);
        std::memset(m.keys, 0, sizeof m.keys);
        return;
    }
    for (int i = 0; i < kKeyCount; ++i) m.keys[i] = uint8_t(raw[i] >> 7);
    // The buffered events are drained so that the buffer never overflows; nothing uses them.
    uint32_t events = 32;
    if (dinput::Failed(dinput::GetDeviceData(m.keyboard, &events))) dinput::Acquire(m.keyboard);
}

// Each button frame by frame, from the button's state at update time:
//   down at the previous update | down now | state
//   no                          | no       | 0 up
//   no                          | yes      | 2 pressed
//   yes                         | yes      | 3 held
//   yes                         | no       | 1 released
// A press and release between two updates counts as down now (a click shorter than a frame is
// seen as pressed, then released at the next update); a double click shows its byte for the one
// update after its message.
void UpdateMouse() {
    Module& m = M();
    VESKMOUSEDATA& d = m.mouse;
    static const int vk[3] = {win::VK_LBUTTON, win::VK_RBUTTON, win::VK_MBUTTON};
    uint8_t* down[3] = {&d.left, &d.right, &d.middle};
    uint8_t* dbl[3] = {&d.leftDouble, &d.rightDouble, &d.middleDouble};
    uint32_t* state[3] = {&d.leftState, &d.rightState, &d.middleState};
    for (int b = 0; b < 3; ++b) {
        int16_t read = win::GetAsyncKeyState(vk[b]);
        bool was = *down[b];
        bool now = (read & 0x8000) || (!was && (read & 1));
        *state[b] = now ? (was ? VESKMOUSE_HELD : VESKMOUSE_PRESSED)
                        : (was ? VESKMOUSE_RELEASED : VESKMOUSE_UP);
        *down[b] = now ? 1 : 0;
        *dbl[b] = m.doubleClick[b] ? 1 : 0;
        m.doubleClick[b] = false;
    }
    win::POINT p;
    win::GetCursorPos(&p);
    win::ScreenToClient(Vesk::GetWindowHandle(), &p);
    int bw, bh, cw, ch;
    BackBufferSize(bw, bh);
    if (ClientSize(cw, ch) && bw > 0 && bh > 0) {
        p.x = Scale(p.x, bw, cw);
        p.y = Scale(p.y, bh, ch);
    }
    d.x = p.x;
    d.y = p.y;
    d.dx = int32_t(uint32_t(p.x) - uint32_t(m.previous.x));
    d.dy = int32_t(uint32_t(p.y) - uint32_t(m.previous.y));
    m.previous = p;
    d.wheel = int32_t(g_wheel);
}

}  // namespace

bool Initialize() {
    Module& m = M();
    if (m.started) return true;
    Vesk::LogTitle("VeskInputクラスの初期化");
    void* block = Vesk::MemAlloc(sizeof(Joystick) * kMaxJoysticks);
    if (!block) {
        LogLine(Vesk::LogRed, "　エラー : ジョイスティック用メモリの確保に失敗");
        return false;
    }
    std::memset(block, 0, sizeof(Joystick) * kMaxJoysticks);
    m.joysticks = static_cast<Joystick*>(block);
    for (int i = 0; i < kMaxJoysticks; ++i) new (&m.joysticks[i]) Joystick;
    if (dinput::Failed(dinput::Create())) {
        LogLine(Vesk::LogRed, "　エラー : DirectInputオブジェクトの生成に失敗");
        LogLine(Vesk::LogRed, "　　[ DirectX8.1以降をインストールしてください ]");
        Vesk::MemFree(m.joysticks);
        m.joysticks = nullptr;
        return false;
    }
    win::HWND window = Vesk::GetWindowHandle();
    SetUpKeyboard(window);
    SetUpJoysticks(window);
    std::memset(m.keys, 0, sizeof m.keys);
    m.mouse = VESKMOUSEDATA{};
    m.mouse.wheel = int32_t(g_wheel);
    std::fill(std::begin(m.doubleClick), std::end(m.doubleClick), false);
    m.previous = win::POINT{};
    m.started = true;
    return true;
}

void Finalize() {
    Module& m = M();
    if (!m.started) return;
    Vesk::LogTitle("VeskInputクラスの解放");
    for (int i = 0; i < m.createdJoysticks; ++i) {
        if (!m.joysticks[i].device) continue;
        dinput::Unacquire(m.joysticks[i].device);
        dinput::ReleaseDevice(m.joysticks[i].device);
        Vesk::Log("ジョイスティック用デバイスの解放 [ %d ]", i);
        Vesk::LogLineBreak();
    }
    if (m.keyboard) {
        dinput::Unacquire(m.keyboard);
        dinput::ReleaseDevice(m.keyboard);
        LogLine(Vesk::Log, "キーボード用デバイスの解放");
    }
    dinput::Release();
    LogLine(Vesk::Log, "DirectInputオブジェクトの解放");
    Vesk::MemFree(m.joysticks);
    m = Module{};
}

bool IsStarted() {
    return M().started;
}

void Update() {
    if (!M().started) return;
    UpdateJoysticks();
    UpdateKeyboard();
    UpdateMouse();
}

void UpdatePads() {}

void OnMouseWheel(int delta) {
    g_wheel += uint32_t(delta);
}

void OnDoubleClick(int button) {
    if (button >= 0 && button < 3) M().doubleClick[button] = true;
}

bool IsKeyDown(uint32_t code) {
    return code < uint32_t(kKeyCount) && M().keys[code];
}

const uint8_t* GetKeyStates() {
    return M().keys;
}

void GetMouseData(VESKMOUSEDATA* data) {
    if (data) *data = M().mouse;
}

void SetMousePos(int x, int y) {
    win::POINT p{x, y};
    int bw, bh, cw, ch;
    BackBufferSize(bw, bh);
    if (ClientSize(cw, ch) && bw > 0 && bh > 0) {
        p.x = Scale(x, cw, bw);
        p.y = Scale(y, ch, bh);
    }
    win::ClientToScreen(Vesk::GetWindowHandle(), &p);
    win::SetCursorPos(p.x, p.y);
}

int GetJoystickCount() {
    return M().createdJoysticks;
}

bool GetJoystickData(int index, VESKJOYDATA* data) {
    if (!data) return false;
    if (index < 0 || index >= M().createdJoysticks) {
        *data = VESKJOYDATA{};
        return false;
    }
    *data = M().joysticks[index].data;
    return true;
}

}  // namespace VeskInput
