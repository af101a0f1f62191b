// Key names, the key-group state machine and key sets.
#include "engine/script/key_group.h"

#include <algorithm>

#include "engine/script/reporters.h"
#include "platform/win/win.h"

uint8_t GetKeyCode(const std::string& name) {
    for (const QVKeyName& k : kKeyNameTable)
        if (name == k.name) return k.code;
    return 0;
}

namespace {
struct FixedVirtualKey {
    uint8_t code;
    uint32_t vk;
};
// Keys whose code is no scan code that the layout knows: the keys of the E0 group (the arrows,
// the block above them, right Ctrl and Alt, keypad /) and the left Ctrl and Alt, which the
// layout would not tell from the right ones. Other keys of the E0 group (keypad Enter, Print
// Screen, Pause, the Windows keys) and the codes that DirectInput gives the Japanese keyboard's
// own keys (@, :, 半角/全角) have no virtual key here.
constexpr FixedVirtualKey kFixedVirtualKeys[] = {
    {200, win::VK_UP},        // KEY_UP
    {208, win::VK_DOWN},      // KEY_DOWN
    {203, win::VK_LEFT},      // KEY_LEFT
    {205, win::VK_RIGHT},     // KEY_RIGHT
    {210, win::VK_INSERT},    // KEY_INSERT
    {199, win::VK_HOME},      // KEY_HOME
    {201, win::VK_PRIOR},     // KEY_PAGE_UP
    {211, win::VK_DELETE},    // KEY_DELETE
    {207, win::VK_END},       // KEY_END
    {209, win::VK_NEXT},      // KEY_PAGE_DOWN
    {56, win::VK_LMENU},      // KEY_LALT
    {184, win::VK_RMENU},     // KEY_RALT
    {29, win::VK_LCONTROL},   // KEY_LCTRL
    {157, win::VK_RCONTROL},  // KEY_RCTRL
    {181, win::VK_DIVIDE},    // KEY_NUM_DEV
};
}  // namespace

uint32_t GetVirtualKey(const std::string& name) {
    for (size_t i = 0; i < kKeyboardKeyCount; ++i) {
        const QVKeyName& k = kKeyNameTable[i];
        if (name != k.name) continue;
        for (const FixedVirtualKey& f : kFixedVirtualKeys)
            if (f.code == k.code) return f.vk;
        return win::MapVirtualKeyA(k.code, win::MAPVK_VSC_TO_VK);
    }
    return 0;  // a mouse key, a pseudo-key or no key name
}

const char* GetKeyName(uint8_t code) {
    for (const QVKeyName& k : kKeyNameTable)
        if (k.code == code) return k.name;
    return nullptr;
}

int KeyStateSlot(uint8_t state) {
    uint8_t s = state & static_cast<uint8_t>(~(kKeyHeld | kKeyLocked));
    if (s & kKeyDPush) return 4;
    switch (s) {
        case kKeyPull:
            return 0;
        case kKeyNowPull:
            return 1;
        case kKeyPush:
            return 2;
        case kKeyNowPush:
            return 3;
        default:
            return -1;
    }
}

namespace {

bool IsMouseButton(uint8_t code) {
    return code == kKeyMouseLeft || code == kKeyMouseWheel || code == kKeyMouseRight;
}

bool IsScrollKey(uint8_t code) {
    return code == kKeyScrollFront || code == kKeyScrollBack;
}

// Keys that are held for a time: the keyboard's and the mouse buttons (not the wheel's notches
// nor the window's pseudo-keys, which are events of one update each).
bool IsHeldKey(uint8_t code) {
    return code < kKeyMouseLeft || IsMouseButton(code);
}

bool IsKeywordState(uint8_t state) {
    return state == kKeyPull || state == kKeyNowPull || state == kKeyPush || state == kKeyNowPush ||
           state == kKeyDPush;
}

}  // namespace

// [SECTION] key groups

bool QVKeyGroup::AddKey(uint8_t code) {
    auto at = std::lower_bound(keys.begin(), keys.end(), code);
    if (at != keys.end() && *at == code) return false;
    keys.insert(at, code);
    return true;
}

bool QVKeyGroup::DeleteKey(uint8_t code) {
    auto at = std::lower_bound(keys.begin(), keys.end(), code);
    if (at == keys.end() || *at != code) return false;
    keys.erase(at);
    return true;
}

bool QVKeyGroup::HasKey(uint8_t code) const {
    return std::binary_search(keys.begin(), keys.end(), code);
}

bool QVKeyGroup::HasFunction() const {
    for (const std::string& f : functions)
        if (!f.empty()) return true;
    return false;
}

// See the table at the declaration. The counters run even while the state is held, so a hold
// released later finds them where they would have been.
void QVKeyGroup::Update(const uint8_t* down) {
    if (dpushCounter > 0) --dpushCounter;
    if (lockCounter > 0) --lockCounter;
    const uint8_t pressByMouse = pressedByMouse;
    pressedByMouse = 0;
    if (state & kKeyHeld) return;

    bool isDown = false;
    uint8_t byMouse = 0;
    if (!keys.empty()) {
        if (allKeys) {
            isDown = true;
            for (uint8_t code : keys) {
                if (!down[code]) {
                    isDown = false;
                    break;
                }
                if (IsMouseButton(code)) byMouse = 1;
            }
            if (!isDown) byMouse = 0;
        } else {
            for (uint8_t code : keys) {
                if (down[code]) {
                    isDown = true;
                    byMouse = IsMouseButton(code) ? 1 : 0;
                    break;
                }
            }
        }
    }

    // Wheel notches come one a frame apart: a notch is never a double push, nor does it make the
    // next press one.
    bool byWheel = isDown;
    for (uint8_t code : keys)
        if (down[code] && !IsScrollKey(code)) byWheel = false;

    uint8_t before = state;
    // A press whose keys are up again one frame later (a tap shorter than a frame, which the
    // input reads down once) reads on as a press held for two frames, so that readers waiting
    // for push see every tap, once. Wheel notches and the window's pseudo-keys are one update
    // each and stay so.
    if (!isDown && (before & kKeyPush) && (before & kKeyChanged) && !pressedByWheel &&
        std::any_of(keys.begin(), keys.end(), IsHeldKey)) {
        isDown = true;
        byMouse = pressByMouse;
    }
    if (isDown) {
        if (lockCounter != 0) {
            state = kKeyPull | kKeyLocked;
            return;
        }
        state = kKeyPush;
        if (!(before & kKeyPush)) state |= kKeyChanged;
        pressedByMouse = byMouse;
        if (!(before & kKeyPush)) pressedByWheel = byWheel ? 1 : 0;
        if (pressedByWheel) {
            dpushPending = 0;
        } else if (dpushPending) {
            state |= kKeyDPush;
            dpushPending = 0;
        }
        if (lockInterval != 0) {
            state |= kKeyLocked;
            lockCounter = lockInterval;
        }
        return;
    }
    // A double push counts as down too: a group freed from a hold in dpush (state 4 alone) is
    // released like any other push instead of reading dpush for ever.
    if (before & (kKeyPush | kKeyDPush | kKeyLocked)) {
        state = kKeyNowPull;
        dpushPending = pressedByWheel ? 0 : 1;
        dpushCounter = dpushInterval;
        pressedByWheel = 0;
    } else if (before & kKeyPull) {
        state = kKeyPull;
        if (dpushPending && dpushCounter == 0) dpushPending = 0;
    }
    lockCounter = 0;
}

void QVKeyGroup::SetFunction(uint8_t keywordState, const std::string& name) {
    int slot = KeyStateSlot(keywordState);
    if (slot >= 0) functions[slot] = name;
}

bool QVKeyGroup::SetHold(uint8_t keywordState) {
    if (keywordState & 0x60) {
        ReportInternalError("QVKeyGroup::SetHold(2) 指定不可の状態を指定した\n");
        return false;
    }
    state = keywordState | kKeyHeld;
    return true;
}

// [SECTION] key sets

namespace {
// Every live key set, linked through the sets themselves (no allocation, no order of start-up).
QVKeySet* g_sets = nullptr;
}  // namespace

void QVKeySet::Link() {
    next_ = g_sets;
    prev_ = nullptr;
    if (g_sets) g_sets->prev_ = this;
    g_sets = this;
}

void QVKeySet::Unlink() {
    if (prev_)
        prev_->next_ = next_;
    else if (g_sets == this)
        g_sets = next_;
    if (next_) next_->prev_ = prev_;
    prev_ = next_ = nullptr;
}

QVKeySet::QVKeySet() {
    Link();
}
QVKeySet::QVKeySet(std::initializer_list<QVKeyBinding> list) : list_(list) {
    Link();
}
QVKeySet::QVKeySet(const QVKeySet& other) : list_(other.list_) {
    Link();
}
QVKeySet& QVKeySet::operator=(const QVKeySet& other) {
    list_ = other.list_;
    return *this;
}
QVKeySet& QVKeySet::operator=(std::initializer_list<QVKeyBinding> list) {
    list_ = list;
    return *this;
}
QVKeySet::~QVKeySet() {
    Unlink();
}

bool QVKeySet::Add(QVKeyGroup* group, uint8_t state) {
    for (const QVKeyBinding& b : list_) {
        if (b.group == group) {
            ReportWarning(
                "キーグループに既に含まれているキーを指定しました\nこのキーは追加しませんでした\n");
            return true;
        }
    }
    if (!IsKeywordState(state)) {
        ReportInternalError("QVSwitch::SetKey(2) 指定できないキー状態\n");
        return false;
    }
    list_.push_back({group, state});
    return true;
}

bool QVKeySet::Remove(const QVKeyGroup* group) {
    for (auto it = list_.begin(); it != list_.end(); ++it) {
        if (it->group == group) {
            list_.erase(it);
            return true;
        }
    }
    return false;
}

int QVKeySet::Match() const {
    for (size_t i = 0; i < list_.size(); ++i) {
        const QVKeyBinding& b = list_[i];
        if (b.group && KeyStateMatches(b.group->state, b.state)) return static_cast<int>(i);
    }
    return -1;
}

void QVKeySet::ForgetGroup(const QVKeyGroup* group) {
    for (QVKeySet* s = g_sets; s; s = s->next_) {
        auto& l = s->list_;
        l.erase(std::remove_if(l.begin(), l.end(),
                               [group](const QVKeyBinding& b) { return b.group == group; }),
                l.end());
    }
}
