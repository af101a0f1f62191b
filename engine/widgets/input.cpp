// Input and key groups: the key-group table, the input update over the library's poll, the
// function starts of key groups and the close and minimise pseudo-keys.
#include "engine/widgets/input.h"

#include <cstring>

#include "engine/script/command.h"
#include "engine/script/control.h"
#include "engine/script/func_set.h"
#include "engine/script/reporters.h"
#include "engine/script/system.h"
#include "engine/widgets/input_source.h"

namespace {

QVKeyGroupTable& T() {
    static QVKeyGroupTable table;
    return table;
}

// Slots whose state lasts one update: now_pull, now_push, dpush.
bool IsEdgeSlot(int slot) {
    return slot == 1 || slot == 3 || slot == 4;
}

// The pseudo-key of a pending flag is down for exactly one update after its message.
void TakePending(uint8_t& key, bool& pending) {
    key = pending ? 1 : 0;
    pending = false;
}

// The wheel shows one notch per scroll key press: a scroll key that was down in the last update
// goes up for this one (so that two notches read as two presses), otherwise a full notch of the
// accumulator puts it down. Less than a notch left over is dropped.
void UpdateWheel(QVInput::Data& d) {
    uint8_t& front = d.down[kKeyScrollFront];
    uint8_t& back = d.down[kKeyScrollBack];
    bool wasDown = front || back;
    front = back = 0;
    if (wasDown) return;
    if (d.wheel >= 120) {
        front = 1;
        d.wheel -= 120;
    } else if (d.wheel <= -120) {
        back = 1;
        d.wheel += 120;
    } else {
        d.wheel = 0;
    }
}

// A mouse key goes down only inside the client area (the edge, x = width or y = height, counts
// as inside); once down it stays down outside until the button is let go, so that a drag
// follows the mouse past the window's edge.
void UpdateMouseKeys(QVInput::Data& d) {
    const auto& s = QVSystem::State();
    bool inside = d.mouseX >= 0 && d.mouseX <= s.width && d.mouseY >= 0 && d.mouseY <= s.height;
    auto update = [inside](uint8_t& key, uint8_t button, bool valid) {
        key = button && valid && (inside || key) ? 1 : 0;
    };
    update(d.down[kKeyMouseLeft], d.mouse.left, d.clickValid[0]);
    update(d.down[kKeyMouseRight], d.mouse.right, d.clickValid[1]);
    update(d.down[kKeyMouseWheel], d.mouse.middle, d.clickValid[2]);
}

// Close and minimise: a group on the pseudo-key with any function keeps the window as it is.
bool KeptByScript(uint8_t code) {
    for (const auto& [name, group] : T())
        if (group->HasKey(code) && group->HasFunction()) return true;
    return false;
}
bool HoldWindowKey(uint8_t code, bool& pending) {
    if (!KeptByScript(code)) return true;
    pending = true;
    return false;
}

}  // namespace

QVInput::Data& QVInput::State() {
    static Data data;
    return data;
}

const QVKeyGroupTable& QVInput::Groups() {
    return T();
}

// [SECTION] start-up and release

void QVInput::Init() {
    Data& d = State();
    std::memset(d.down, 0, sizeof d.down);
    d.keyValid = true;
    for (bool& v : d.clickValid) v = true;
    d.trayLeft = d.trayRight = d.minimize = d.close = false;
    d.wheel = 0;
    d.updated = false;
    ReleaseAll(false);
    for (const QVKeyName& k : kKeyNameTable) {
        QVKeyGroup* g = CreateKeyGroup(k.name);
        if (g) g->AddKey(k.code);
    }
}

void QVInput::ReleaseAll(bool final) {
    auto& t = T();
    for (auto& [name, group] : t) QVKeySet::ForgetGroup(group.get());
    t.clear();
    if (final) std::memset(State().down, 0, sizeof State().down);
}

// [SECTION] the group table

QVKeyGroup* QVInput::SearchKeyGroup(const std::string& name) {
    auto it = T().find(name);
    return it == T().end() ? nullptr : it->second.get();
}

QVKeyGroup* QVInput::Search(uint32_t n, const std::string** name) {
    auto& t = T();
    if (n >= t.size()) return nullptr;
    auto it = t.begin();
    std::advance(it, n);
    if (name) *name = &it->first;
    return it->second.get();
}

QVKeyGroup* QVInput::CreateKeyGroup(const std::string& name) {
    auto [it, inserted] = T().emplace(name, nullptr);
    if (!inserted) {
        ReportInternalError("QVInput::CreateKeyGroup(2) キーグループの挿入に失敗\n");
        return nullptr;
    }
    it->second = std::make_unique<QVKeyGroup>();
    return it->second.get();
}

bool QVInput::ReleaseKeyGroup(const std::string& name) {
    auto it = T().find(name);
    if (it == T().end()) return false;
    QVKeySet::ForgetGroup(it->second.get());
    T().erase(it);
    return true;
}

bool QVInput::SetKey(QVKeyGroup* group) {
    if (!ParamCountAtLeast(2, "SetKey(1)")) return false;
    for (uint32_t i = 1; i < QVCommand::GetParamCount(); ++i) {
        std::string name;
        if (!QVFuncSet::GetStringElement(name, "SetKey(2)", i)) return false;
        uint8_t code = GetKeyCode(name);
        if (code == 0) {
            ReportErrorAt("SetKey(3)", "キー \"%s\" は存在しません\n", name.c_str());
            return false;
        }
        group->AddKey(code);
    }
    return true;
}

// [SECTION] per frame

bool QVInput::Execute() {
    Data& d = State();
    QVInputSource::ReadMouse(d);
    TakePending(d.down[kKeyTrayLeft], d.trayLeft);
    TakePending(d.down[kKeyTrayRight], d.trayRight);
    TakePending(d.down[kKeyWinMinimize], d.minimize);
    TakePending(d.down[kKeyWinClose], d.close);
    // A minimised or background window keeps the last keyboard and mouse states.
    if (QVInputSource::WindowTakesInput()) {
        for (size_t i = 0; i < kKeyboardKeyCount; ++i) {
            uint8_t code = kKeyNameTable[i].code;
            d.down[code] = d.keyValid && QVInputSource::IsKeyDown(code);
        }
        UpdateMouseKeys(d);
        UpdateWheel(d);
    }
    for (auto& [name, group] : T()) group->Update(d.down);
    d.updated = true;
    return true;
}

// Level states (pull, push) start their function in every frame they last, edges (now_pull,
// now_push, dpush) only in the frame the update made them: while the updates are frozen by a
// held key wait, an edge stays in the state but is not started again. A held group (input_key)
// starts nothing.
bool QVInput::ExeFunction() {
    Data& d = State();
    bool fresh = d.updated;
    d.updated = false;
    for (const auto& [name, group] : T()) {
        if (group->state & kKeyHeld) continue;
        int slot = KeyStateSlot(group->state);
        if (slot < 0 || (IsEdgeSlot(slot) && !fresh)) continue;
        const std::string& function = group->functions[slot];
        if (function.empty()) continue;
        if (!QVFuncSet::CallFunction(function.c_str())) return false;
    }
    return true;
}

bool QVInput::CheckCloseKey() {
    return HoldWindowKey(kKeyWinClose, State().close);
}

bool QVInput::CloseKeptByScript() {
    return KeptByScript(kKeyWinClose);
}

bool QVInput::CheckMinimizeKey() {
    return HoldWindowKey(kKeyWinMinimize, State().minimize);
}
