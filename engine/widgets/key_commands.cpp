// Key and mouse commands: key groups and their keys, functions and intervals, the key wait,
// keyboard and mouse switches, held keys, and the mouse position.
//
// Index
//   [SECTION] helpers
//   [SECTION] key groups
//   [SECTION] key wait
//   [SECTION] functions, switches and intervals
//   [SECTION] state and holds
//   [SECTION] mouse
#include <algorithm>

#include "engine/script/command.h"
#include "engine/script/control.h"
#include "engine/script/func_set.h"
#include "engine/script/handlers.h"
#include "engine/script/reporters.h"
#include "engine/script/system.h"
#include "engine/script/variable.h"
#include "engine/widgets/frame_time.h"
#include "engine/widgets/input.h"
#include "engine/widgets/input_source.h"

namespace {

// [SECTION] helpers

// The key group named by parameter `index`; "キーグループ "%s" は未定義です" when there is none.
QVKeyGroup* GroupOfParameter(const char* tag, uint32_t index) {
    std::string name;
    if (!QVFuncSet::GetStringElement(name, tag, index)) return nullptr;
    QVKeyGroup* group = QVInput::SearchKeyGroup(name);
    if (!group)
        ReportErrorAt("GroupOfParameter(1)", "キーグループ \"%s\" は未定義です\n", name.c_str());
    return group;
}

// A command without parameters that sets one flag.
bool SetFlag(bool& flag, bool value, const char* releaseTag) {
    if (!ParamCountIs(0, releaseTag)) return false;
    flag = value;
    return true;
}

QVInput::Data& In() {
    return QVInput::State();
}

// The mouse-position pair of commands: x (0) or y (1).
int32_t& MouseCoordinate(int axis) {
    return axis == 0 ? In().mouseX : In().mouseY;
}

}  // namespace

// [SECTION] key groups

// key_group name, key, ... : a new group holding the named keys.
bool ReadCmdKeyGroup() {
    if (!ParamCountAtLeast(2, "ReadCmdKeyGroup(1)")) return false;
    std::string name;
    if (!QVFuncSet::GetStringElement(name, "ReadCmdKeyGroup(2)", 0)) return false;
    if (QVInput::SearchKeyGroup(name)) {
        ReportErrorAt("ReadCmdKeyGroup(4)", "キーグループ \"%s\" は既に定義されています\n",
                      name.c_str());
        return false;
    }
    QVKeyGroup* group = QVInput::CreateKeyGroup(name);
    if (!group) {
        ReportInternalError("ReadCmdKeyGroup(5) キーグループの作成に失敗\n");
        return false;
    }
    return QVInput::SetKey(group);
}

// set_key group, key, ... : more keys for a group.
bool ReadCmdSetKey() {
    if (!ParamCountAtLeast(1, "ReadCmdSetKey(1)")) return false;
    QVKeyGroup* group = GroupOfParameter("ReadCmdSetKey(2)", 0);
    if (!group) return false;
    return QVInput::SetKey(group);
}

// delete_key group, key, ... : the named keys leave the group; a key it does not hold is
// warned about and passed over.
bool ReadCmdDeleteKey() {
    if (!ParamCountAtLeast(1, "ReadCmdDeleteKey(1)")) return false;
    QVKeyGroup* group = GroupOfParameter("ReadCmdDeleteKey(2)", 0);
    if (!group) return false;
    for (uint32_t i = 1; i < QVCommand::GetParamCount(); ++i) {
        std::string key;
        if (!QVFuncSet::GetStringElement(key, "ReadCmdDeleteKey(4)", i)) return false;
        uint8_t code = GetKeyCode(key);
        if (code == 0) {
            ReportErrorAt("ReadCmdDeleteKey(5)", "キー \"%s\" は存在しません\n", key.c_str());
            return false;
        }
        if (!group->DeleteKey(code))
            ReportWarning("キーグループに含まれないキー \"%s\" を指定しました\n", key.c_str());
    }
    return true;
}

namespace {
bool SetAndKey(uint8_t allKeys) {
    if (!ParamCountIs(1, "SetAndKey(1)")) return false;
    QVKeyGroup* group = GroupOfParameter("SetAndKey(2)", 0);
    if (!group) return false;
    group->allKeys = allKeys;
    return true;
}
}  // namespace

// set_and_key group : the group is down only while all its keys are.
bool ReadCmdSetAndKey() {
    return SetAndKey(1);
}
// reset_and_key group : down while any of its keys is.
bool ReadCmdResetAndKey() {
    return SetAndKey(0);
}

// key_group_release group : the group leaves every key set and is destroyed.
bool ReadCmdKeyGroupRelease() {
    if (!ParamCountIs(1, "ReadCmdKeyGroupRelease(1)")) return false;
    std::string name;
    if (!QVFuncSet::GetStringElement(name, "ReadCmdKeyGroupRelease(2)", 0)) return false;
    if (!QVInput::ReleaseKeyGroup(name)) {
        ReportErrorAt("ReadCmdKeyGroupRelease(4)", "キーグループ \"%s\" は未定義です\n",
                      name.c_str());
        return false;
    }
    return true;
}

// [SECTION] key wait

// set_wait_key group, state, group, state, ... : the pairs join the wait-key set.
bool ReadCmdSetWaitKey() {
    uint32_t n = QVCommand::GetParamCount();
    if (n < 2 || n % 2 != 0) {
        ReportCountError("ReadCmdSetWaitKey(1)");
        return false;
    }
    for (uint32_t i = 0; i < n; i += 2) {
        QVKeyGroup* group = GroupOfParameter("ReadCmdSetWaitKey(2)", i);
        if (!group) return false;
        uint8_t state;
        if (!QVFuncSet::GetKeyState(state, "ReadCmdSetWaitKey(4)", i + 1)) return false;
        if (!QVCommand::State().waitKeys.Add(group, state)) {
            ReportInternalError("ReadCmdSetWaitKey(6) ウェイトキーの設定に失敗\n");
            return false;
        }
    }
    return true;
}

// delete_wait_key group, ... : the groups leave the wait-key set.
bool ReadCmdDeleteWaitKey() {
    if (!ParamCountAtLeast(1, "ReadCmdDeleteWaitKey(1)")) return false;
    for (uint32_t i = 0; i < QVCommand::GetParamCount(); ++i) {
        QVKeyGroup* group = GroupOfParameter("ReadCmdDeleteWaitKey(2)", i);
        if (!group) return false;
        if (!QVCommand::DeleteWaitKey(group)) {
            ReportInternalError("ReadCmdDeleteWaitKey(5) ウェイトキーの解除に失敗\n");
            return false;
        }
    }
    return true;
}

namespace {
bool StartKeyWait(bool hold) {
    if (!ParamCountIs(0, "StartKeyWait(1)")) return false;
    QVCommand::State().keyWaitActive = true;
    QVCommand::State().keyWaitHold = hold;
    return true;
}
}  // namespace

// key_wait : no command is read until a binding of the wait-key set matches.
bool ReadCmdKeyWait() {
    return StartKeyWait(false);
}
// key_wait_hold : the same, and the input updates stop when it ends (until key_hold_release).
bool ReadCmdKeyWaitHold() {
    return StartKeyWait(true);
}
// key_hold_release : the input updates run again.
bool ReadCmdKeyHoldRelease() {
    return SetFlag(QVSystem::State().inputUpdate, true, "ReadCmdKeyHoldRelease(1)");
}

// [SECTION] functions, switches and intervals

// key_set_function group, function, state : the group starts the function in that state. The
// function is looked for only when it is started.
bool ReadCmdKeySetFunction() {
    if (!ParamCountIs(3, "ReadCmdKeySetFunction(1)")) return false;
    QVKeyGroup* group = GroupOfParameter("ReadCmdKeySetFunction(2)", 0);
    if (!group) return false;
    std::string function;
    if (!QVFuncSet::GetStringElement(function, "ReadCmdKeySetFunction(3)", 1)) return false;
    uint8_t state;
    if (!QVFuncSet::GetKeyState(state, "ReadCmdKeySetFunction(4)", 2)) return false;
    group->SetFunction(state, function);
    return true;
}

// key_reset_function group, state
bool ReadCmdKeyResetFunction() {
    if (!ParamCountIs(2, "ReadCmdKeyResetFunction(1)")) return false;
    QVKeyGroup* group = GroupOfParameter("ReadCmdKeyResetFunction(2)", 0);
    if (!group) return false;
    uint8_t state;
    if (!QVFuncSet::GetKeyState(state, "ReadCmdKeyResetFunction(3)", 1)) return false;
    group->SetFunction(state, std::string());
    return true;
}

// key_valid, key_invalid : keyboard keys count, or read up from the next update.
bool ReadCmdKeyValid() {
    return SetFlag(In().keyValid, true, "ReadCmdKeyValid(1)");
}
bool ReadCmdKeyInvalid() {
    return SetFlag(In().keyValid, false, "ReadCmdKeyInvalid(1)");
}
// left_click_valid ... wheel_click_invalid : the mouse buttons' switches.
bool ReadCmdLeftClickValid() {
    return SetFlag(In().clickValid[0], true, "ReadCmdLeftClickValid(1)");
}
bool ReadCmdLeftClickInvalid() {
    return SetFlag(In().clickValid[0], false, "ReadCmdLeftClickInvalid(1)");
}
bool ReadCmdRightClickValid() {
    return SetFlag(In().clickValid[1], true, "ReadCmdRightClickValid(1)");
}
bool ReadCmdRightClickInvalid() {
    return SetFlag(In().clickValid[1], false, "ReadCmdRightClickInvalid(1)");
}
bool ReadCmdWheelClickValid() {
    return SetFlag(In().clickValid[2], true, "ReadCmdWheelClickValid(1)");
}
bool ReadCmdWheelClickInvalid() {
    return SetFlag(In().clickValid[2], false, "ReadCmdWheelClickInvalid(1)");
}

namespace {
bool SetKeyInterval(bool lock) {
    if (!ParamCountIs(2, "SetKeyInterval(1)")) return false;
    QVKeyGroup* group = GroupOfParameter("SetKeyInterval(2)", 0);
    if (!group) return false;
    int32_t ms;
    if (!QVFuncSet::GetTimeElement(ms, "SetKeyInterval(3)", 1)) return false;
    uint32_t frames = GetFrameCount(static_cast<uint32_t>(ms));
    (lock ? group->lockInterval : group->dpushInterval) = frames;
    return true;
}
}  // namespace

// key_lock_interval group, milliseconds : after a push, pushes are locked out that long.
bool ReadCmdKeyLockInterval() {
    return SetKeyInterval(true);
}
// key_dpush_interval group, milliseconds : a press within that time of a release is a dpush.
bool ReadCmdKeyDPushInterval() {
    return SetKeyInterval(false);
}

// [SECTION] state and holds

// get_key_state group, variable : 0 pull, 1 now_pull, 2 push, 3 now_push, 4 dpush into a number
// variable, the keyword into a text variable.
bool ReadCmdGetKeyState() {
    if (!ParamCountIs(2, "ReadCmdGetKeyState(1)")) return false;
    QVKeyGroup* group = GroupOfParameter("ReadCmdGetKeyState(2)", 0);
    if (!group) return false;
    QVVariable* v;
    if (!QVFuncSet::GetVariableElement(nullptr, "ReadCmdGetKeyState(4)", v, 1)) return false;
    uint8_t s = group->state;
    double number;
    const char* word;
    if ((s & kKeyPull) && (s & kKeyChanged)) {
        number = 1, word = "now_pull";
    } else if (s & kKeyPull) {
        number = 0, word = "pull";
    } else if (s & kKeyDPush) {
        number = 4, word = "dpush";
    } else if ((s & kKeyPush) && (s & kKeyChanged)) {
        number = 3, word = "now_push";
    } else if (s & kKeyPush) {
        number = 2, word = "push";
    } else {
        ReportInternalError("ReadCmdGetKeyState(6) キー状態が不明\n");
        return false;
    }
    QVVariable::SetValue(v, word, number);
    return true;
}

namespace {
// input_key (hold) and free_key: the state comes first, then the groups.
bool HoldOrFreeKeys(bool hold) {
    if (!ParamCountAtLeast(2, "ReadCmdIFKey(1)")) return false;
    uint8_t state;
    if (!QVFuncSet::GetKeyState(state, "ReadCmdIFKey(2)", 0)) return false;
    for (uint32_t i = 1; i < QVCommand::GetParamCount(); ++i) {
        QVKeyGroup* group = GroupOfParameter("ReadCmdIFKey(4)", i);
        if (!group) return false;
        if (!hold) {
            group->ReleaseHold();
        } else if (!group->SetHold(state)) {
            ReportInternalError("ReadCmdIFKey(6) 固定キーの設定に失敗\n");
            return false;
        }
    }
    return true;
}
}  // namespace

// input_key state, group, ... : each group reads that state, whatever its keys do.
bool ReadCmdInputKey() {
    return HoldOrFreeKeys(true);
}
// free_key state, group, ... : the holds end (the state is read and not used).
bool ReadCmdFreeKey() {
    return HoldOrFreeKeys(false);
}

// [SECTION] mouse

namespace {
bool GetMousePos(int axis, const char* tag, const char* countTag) {
    if (!ParamCountIs(1, countTag)) return false;
    QVVariable* v;
    if (!QVFuncSet::GetVariableElement(nullptr, tag, v, 0)) return false;
    // A text variable is left as it is.
    if (v->IsNumber()) *v->Number() = MouseCoordinate(axis);
    return true;
}

// The cursor goes to the new place at once and the mouse record follows, so widgets see it in
// this frame. Far-off values are passed on within the range window coordinates can have.
bool SetMousePos(int axis, const char* tag, const char* countTag) {
    if (!ParamCountIs(1, countTag)) return false;
    int32_t value;
    if (!QVFuncSet::GetLongElement(nullptr, value, 0, tag)) return false;
    MouseCoordinate(axis) = value;
    auto clamp = [](int32_t v) { return std::clamp<int32_t>(v, -32768, 32767); };
    QVInputSource::SetMousePos(clamp(In().mouseX), clamp(In().mouseY));
    return true;
}
}  // namespace

// get_mouse_x variable, get_mouse_y variable : the mouse position of this frame.
bool ReadCmdGetMouseX() {
    return GetMousePos(0, "ReadCmdGetMousePos(2)", "ReadCmdGetMousePos(1)");
}
bool ReadCmdGetMouseY() {
    return GetMousePos(1, "ReadCmdGetMousePos(2)", "ReadCmdGetMousePos(1)");
}
// set_mouse_x x, set_mouse_y y : moves the cursor in client pixels.
bool ReadCmdSetMouseX() {
    return SetMousePos(0, "ReadCmdSetMousePos(2)", "ReadCmdSetMousePos(1)");
}
bool ReadCmdSetMouseY() {
    return SetMousePos(1, "ReadCmdSetMousePos(2)", "ReadCmdSetMousePos(1)");
}
