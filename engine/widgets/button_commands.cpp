// Button commands: buttons and their pictures, keys, functions, alphas, rectangles and states,
// and button groups with their members, cursor keys and switches.
//
// Index
//   [SECTION] helpers
//   [SECTION] buttons
//   [SECTION] groups
#include "engine/script/command.h"
#include "engine/script/control.h"
#include "engine/script/func_set.h"
#include "engine/script/handlers.h"
#include "engine/script/reporters.h"
#include "engine/script/variable.h"
#include "engine/widgets/button.h"
#include "engine/widgets/input.h"
#include "engine/widgets/widget_params.h"

namespace {

// [SECTION] helpers

using WidgetParams::Count;
using WidgetParams::NewName;

QVSwitch* ButtonOfParameter(const char* tag, uint32_t index, std::string* name = nullptr) {
    return WidgetParams::Named(tag, index, SearchButton, "ボタン \"%s\" は未定義です\n",
                               "ButtonOfParameter(1)", name);
}

QVButtonGroup* GroupOfParameter(const char* tag, uint32_t index) {
    return WidgetParams::Named(tag, index, SearchButtonGroup,
                               "ボタングループ \"%s\" は未定義です\n", "GroupOfParameter(1)");
}

QVKeyGroup* KeyGroupOfParameter(const char* tag, uint32_t index) {
    return WidgetParams::Named(tag, index, QVInput::SearchKeyGroup,
                               "キーグループ \"%s\" は未定義です\n", "KeyGroupOfParameter(1)");
}

bool ButtonType(uint32_t& type, const char* tag) {
    std::string word;
    if (!QVFuncSet::GetStringElement(word, tag, 1)) return false;
    if (word == "latch")
        type = kSwitchLatch;
    else if (word == "moment")
        type = kSwitchMoment;
    else {
        ReportErrorAt("ButtonType(1)", "\"%s\" 不明なボタンタイプです\n", word.c_str());
        return false;
    }
    return true;
}

struct StateWord {
    const char* word;
    uint8_t state;
    uint32_t slot;
};
const StateWord kStateWords[] = {
    {"off", kSwOff, 0},        {"now_off", kSwNowOff, 1}, {"off_point", kSwOffPoint, 2},
    {"on", kSwOn, 3},          {"now_on", kSwNowOn, 4},   {"on_point", kSwOnPoint, 5},
    {"invalid", kSwInvalid, 6}};

// A state keyword; `withInvalid` admits "invalid".
const StateWord* StateOfParameter(const char* tag, uint32_t index, bool withInvalid) {
    std::string word;
    if (!QVFuncSet::GetStringElement(word, tag, index)) return nullptr;
    for (const StateWord& w : kStateWords) {
        if (word == w.word && (withInvalid || w.state != kSwInvalid)) return &w;
    }
    ReportErrorAt("StateOfParameter(1)", "\"%s\" 不明なボタン状態です\n", word.c_str());
    return nullptr;
}

// Each parameter from `first` on names a button that `f` is given with its name.
template <typename F>
bool EachButton(const char* tag, const char* countTag, uint32_t first, F f) {
    std::string name;
    return WidgetParams::Each(
        first, countTag, [&](uint32_t i) { return ButtonOfParameter(tag, i, &name); },
        [&](QVSwitch& b) { return f(b, name); });
}

template <typename F>
bool EachGroup(const char* tag, const char* countTag, F f) {
    return WidgetParams::Each(
        0, countTag, [tag](uint32_t i) { return GroupOfParameter(tag, i); },
        [&f](QVButtonGroup& g) {
            f(g);
            return true;
        });
}

// The picture of the state after the invalid bit went, at the current on alpha.
bool ShowValid(QVSwitch& b) {
    b.state &= static_cast<uint8_t>(~kSwInvalid);
    uint8_t s = static_cast<uint8_t>(b.state & ~kSwLocked);
    return s == 0 || b.SetTexture(s, true);
}

}  // namespace

// [SECTION] buttons

// button name, type, off, off_point, on, on_point, invalid : a button of up to five pictures.
// The short form (name, type and a third parameter that is not read) makes one without any.
bool ReadCmdButton() {
    if (Count() != 7 && Count() != 3) return ReportCountError("ReadCmdButton(1)");
    std::string name;
    if (!NewName(name, "ReadCmdButton(2)")) return false;
    if (SearchButton(name)) {
        ReportErrorAt("ReadCmdButton(3)", "ボタン \"%s\" は既に定義されています\n", name.c_str());
        return false;
    }
    uint32_t type;
    if (!ButtonType(type, "ReadCmdButton(4)")) return false;
    std::string pictures[5];
    const std::string* names[5] = {};
    if (Count() == 7) {
        // Parameters 2 to 6: off, off_point, on, on_point, invalid.
        static const int kSlots[] = {kImgOff, kImgOffPoint, kImgOn, kImgOnPoint, kImgInvalid};
        for (uint32_t i = 0; i < 5; ++i) {
            if (!QVFuncSet::GetStringElement(pictures[i], "ReadCmdButton(6)", 2 + i)) return false;
            names[kSlots[i]] = &pictures[i];
        }
    }
    if (!CreateButton(name, names, nullptr, type)) {
        ReportErrorAt(
            "ReadCmdButton(5)",
            "\"%s\" 指定した名前が間違っている可能性があります\n間違っていない場合は内部エ"
            "ラーです\n",
            "ボタンレイヤー名");
        return false;
    }
    return true;
}

// rect_button name, type, x, y, width, height : a button without pictures, hit in the rectangle.
bool ReadCmdRectButton() {
    if (Count() != 6 && Count() != 3) return ReportCountError("ReadCmdRectButton(1)");
    std::string name;
    if (!NewName(name, "ReadCmdRectButton(2)")) return false;
    if (SearchButton(name)) {
        ReportErrorAt("ReadCmdRectButton(3)", "ボタン \"%s\" は既に定義されています\n",
                      name.c_str());
        return false;
    }
    uint32_t type;
    if (!ButtonType(type, "ReadCmdRectButton(4)")) return false;
    VESKRECT r{0, 0, 0, 0};
    int32_t index = 1;
    if (Count() == 6 && !QVFuncSet::GetVESKRECTElement("ReadCmdRectButton(6)", index, r))
        return false;
    const std::string* names[5] = {};
    if (!CreateButton(name, names, &r, type)) {
        ReportInternalError("ReadCmdRectButton(9) ボタンの作成に失敗\n");
        return false;
    }
    return true;
}

// button_show name, x, y, width, height [, time] : the pictures go to the rectangle, the fades
// take the time, and the button is valid again.
bool ReadCmdButtonShow() {
    if (Count() != 5 && Count() != 6) return ReportCountError("ReadCmdButtonShow(1)");
    QVSwitch* b = ButtonOfParameter("ReadCmdButtonShow(2)", 0);
    if (!b) return false;
    VESKRECT r;
    int32_t time;
    if (!WidgetParams::ShowPlace(r, time, "ReadCmdButtonShow(4)", "ReadCmdButtonShow(6)"))
        return false;
    b->MovePosition(r, 0);
    b->fadeTime = static_cast<uint32_t>(time);
    return ShowValid(*b);
}

// button_check name, variable : the state as a number (0 off ... 6 invalid) or its keyword.
bool ReadCmdButtonCheck() {
    if (Count() != 2) return ReportCountError("ReadCmdButtonCheck(1)");
    QVSwitch* b = ButtonOfParameter("ReadCmdButtonCheck(2)", 0);
    if (!b) return false;
    QVVariable* v;
    if (!QVFuncSet::GetVariableElement(nullptr, "ReadCmdButtonCheck(4)", v, 1)) return false;
    // A lock does not change what the button reads; a button before its first check reads off.
    uint8_t s = static_cast<uint8_t>(QVButton::GetState(*b) & ~kSwLocked);
    const StateWord* found = &kStateWords[0];
    for (const StateWord& w : kStateWords)
        if (w.state == s) found = &w;
    QVVariable::SetValue(v, found->word, found->slot);
    return true;
}

// button_set_func name, function, state : the function of one state.
bool ReadCmdButtonSetFunc() {
    if (Count() != 3) return ReportCountError("ReadCmdButtonSetFunc(1)");
    QVSwitch* b = ButtonOfParameter("ReadCmdButtonSetFunc(2)", 0);
    if (!b) return false;
    std::string function;
    if (!QVFuncSet::GetStringElement(function, "ReadCmdButtonSetFunc(4)", 1)) return false;
    const StateWord* w = StateOfParameter("ReadCmdButtonSetFunc(6)", 2, false);
    return w && b->SetCallFunction(w->slot, &function);
}

// button_reset_func name, state : that state starts nothing.
bool ReadCmdButtonResetFunc() {
    if (Count() != 2) return ReportCountError("ReadCmdButtonResetFunc(1)");
    QVSwitch* b = ButtonOfParameter("ReadCmdButtonResetFunc(2)", 0);
    if (!b) return false;
    const StateWord* w = StateOfParameter("ReadCmdButtonResetFunc(4)", 1, false);
    return w && b->SetCallFunction(w->slot, nullptr);
}

// button_set_onoff_key name, key group, key state, ... : keys that press the button.
bool ReadCmdButtonSetOnOffKey() {
    if (Count() < 3 || Count() % 2 == 0) return ReportCountError("ReadCmdButtonSetOnOffKey(1)");
    QVSwitch* b = ButtonOfParameter("ReadCmdButtonSetOnOffKey(2)", 0);
    if (!b) return false;
    for (uint32_t i = 1; i < Count(); i += 2) {
        QVKeyGroup* g = KeyGroupOfParameter("ReadCmdButtonSetOnOffKey(4)", i);
        if (!g) return false;
        uint8_t state;
        if (!QVFuncSet::GetKeyState(state, "ReadCmdButtonSetOnOffKey(6)", i + 1)) return false;
        if (!b->keys.Add(g, state)) {
            ReportInternalError("ReadCmdButtonSetOnOffKey(8) キーの設定に失敗\n");
            return false;
        }
    }
    return true;
}

// button_reset_onoff_key name, key group, ... : those groups press it no more.
bool ReadCmdButtonResetOnOffKey() {
    if (Count() < 2) return ReportCountError("ReadCmdButtonResetOnOffKey(1)");
    QVSwitch* b = ButtonOfParameter("ReadCmdButtonResetOnOffKey(2)", 0);
    if (!b) return false;
    for (uint32_t i = 1; i < Count(); ++i) {
        std::string name;
        if (!QVFuncSet::GetStringElement(name, "ReadCmdButtonResetOnOffKey(4)", i)) return false;
        QVKeyGroup* g = QVInput::SearchKeyGroup(name);
        if (!g) {
            ReportErrorAt("ReadCmdButtonResetOnOffKey(3)", "キーグループ \"%s\" は未定義です\n",
                          name.c_str());
            return false;
        }
        if (!b->keys.Remove(g))
            ReportWarning("キーグループに含まれないキー \"%s\" を指定しました\n", name.c_str());
    }
    return true;
}

namespace {
// The alpha is checked before the button is sought.
bool ButtonOffnAlpha(int which) {
    if (Count() != 2) return ReportCountError("ButtonOffnAlpha(1)");
    double alpha;
    if (!WidgetParams::Alpha(alpha, "ButtonOffnAlpha(2)", 1)) return false;
    QVSwitch* b = ButtonOfParameter("ButtonOffnAlpha(4)", 0);
    if (!b) return false;
    if (which == 0)
        b->offAlpha = alpha;
    else if (which == 1)
        b->onAlpha = alpha;
    else {
        ReportInternalError("ButtonOffnAlpha(6) アルファ値を設定するボタン状態が不正\n");
        return false;
    }
    return true;
}
}  // namespace

// button_off_alpha name, alpha : what the picture left behind fades to.
bool ReadCmdButtonOffAlpha() {
    return ButtonOffnAlpha(0);
}
// button_on_alpha name, alpha : what the shown picture fades to.
bool ReadCmdButtonOnAlpha() {
    return ButtonOffnAlpha(1);
}

// button_valid name, ... : the buttons react again and show their state.
bool ReadCmdButtonValid() {
    return EachButton("ButtonIValid(2)", "ButtonIValid(1)", 0,
                      [](QVSwitch& b, const std::string&) { return ShowValid(b); });
}
// button_invalid name, ... : the next check shows the invalid picture; nothing reacts.
bool ReadCmdButtonInvalid() {
    return EachButton("ButtonIValid(2)", "ButtonIValid(1)", 0, [](QVSwitch& b, const std::string&) {
        b.state |= kSwInvalid;
        return true;
    });
}

// button_set_rect name, x, y, width, height : the hit rectangle.
bool ReadCmdButtonSetRect() {
    if (Count() != 5) return ReportCountError("ReadCmdButtonSetRect(1)");
    QVSwitch* b = ButtonOfParameter("ReadCmdButtonSetRect(2)", 0);
    if (!b) return false;
    VESKRECT r;
    int32_t index = 0;
    if (!QVFuncSet::GetVESKRECTElement("ReadCmdButtonSetRect(4)", index, r)) return false;
    return b->SetRect(&r);
}

// button_reset_rect name, ... : the pictures are hit again instead of a rectangle.
bool ReadCmdButtonResetRect() {
    return EachButton("ReadCmdButtonResetRect(2)", "ReadCmdButtonResetRect(1)", 0,
                      [](QVSwitch& b, const std::string& name) {
                          if (b.SetRect(nullptr)) return true;
                          ReportErrorAt("ReadCmdButtonResetRect(3)",
                                        "\"%s\" 範囲ボタンの範囲を無効にできません\n",
                                        name.c_str());
                          return false;
                      });
}

// button_set_state name, state : the state and its picture at once.
bool ReadCmdButtonSetState() {
    if (Count() != 2) return ReportCountError("ButtonSetStateStay(1)");
    QVSwitch* b = ButtonOfParameter("ButtonSetStateStay(2)", 0);
    if (!b) return false;
    const StateWord* w = StateOfParameter("ButtonSetStateStay(4)", 1, true);
    if (!w) return false;
    b->stay = 0;
    return QVButton::SetState(*b, w->state);
}

// button_set_stay name, state : the state, kept while the checks compute the one it had; the
// picture follows at the next check.
bool ReadCmdButtonSetStay() {
    if (Count() != 2) return ReportCountError("ButtonSetStateStay(3)");
    QVSwitch* b = ButtonOfParameter("ButtonSetStateStay(2)", 0);
    if (!b) return false;
    const StateWord* w = StateOfParameter("ButtonSetStateStay(4)", 1, true);
    if (!w) return false;
    b->stay = b->state;
    b->state = w->state;
    return true;
}

// button_release name, ... : the buttons leave their groups and go.
bool ReadCmdButtonRelease() {
    return EachButton("ReadCmdButtonRelease(2)", "ReadCmdButtonRelease(1)", 0,
                      [](QVSwitch&, const std::string& name) {
                          QVButton::Delete(name);
                          return true;
                      });
}

// [SECTION] groups

// button_group name, ... : empty groups.
bool ReadCmdButtonGroup() {
    if (Count() < 1) return ReportCountError("ReadCmdButtonGroup(1)");
    for (uint32_t i = 0; i < Count(); ++i) {
        std::string name;
        if (!NewName(name, "ReadCmdButtonGroup(2)", i)) return false;
        if (SearchButtonGroup(name)) {
            ReportErrorAt("ReadCmdButtonGroup(3)", "ボタングループ \"%s\" は既に定義されています\n",
                          name.c_str());
            return false;
        }
        if (!QVButton::CreateButtonGroup(name, nullptr)) return false;
    }
    return true;
}

// button_group_set_button group, button, position, ... : members inserted before the member at
// the position (from 1); 0 or past the end appends.
bool ReadCmdButtonGroupSetButton() {
    if (Count() < 1 || Count() % 2 == 0) return ReportCountError("ReadCmdButtonGroupSetButton(1)");
    QVButtonGroup* g = GroupOfParameter("ReadCmdButtonGroupSetButton(2)", 0);
    if (!g) return false;
    for (uint32_t i = 1; i < Count(); i += 2) {
        QVSwitch* b = ButtonOfParameter("ReadCmdButtonGroupSetButton(4)", i);
        if (!b) return false;
        int32_t position;
        if (!QVFuncSet::GetLongElement(nullptr, position, i + 1, "ReadCmdButtonGroupSetButton(6)"))
            return false;
        if (position < 0) {
            ReportErrorAt("ReadCmdButtonGroupSetButton(3)",
                          "%sに指定する数値は %i 以上でなければなりません\n", "位置", 0);
            return false;
        }
        QVButton::SetGroupButton(*g, static_cast<uint32_t>(position) - 1, b);
    }
    return true;
}

// button_group_delete_button group, button, ... : members taken out.
bool ReadCmdButtonGroupDeleteButton() {
    if (Count() < 2) return ReportCountError("ReadCmdButtonGroupDeleteButton(1)");
    QVButtonGroup* g = GroupOfParameter("ReadCmdButtonGroupDeleteButton(2)", 0);
    if (!g) return false;
    for (uint32_t i = 1; i < Count(); ++i) {
        QVSwitch* b = ButtonOfParameter("ReadCmdButtonGroupDeleteButton(4)", i);
        if (!b) return false;
        QVButton::RemoveGroupButton(*g, b);
    }
    return true;
}

namespace {
QVKeySet& CursorKeys(QVButtonGroup& g, bool next) {
    return next ? g.next : g.previous;
}

bool ButtonGroupSetPNKey(bool next) {
    if (Count() < 1 || Count() % 2 == 0) return ReportCountError("ButtonGroupSetPNKey(1)");
    QVButtonGroup* g = GroupOfParameter("ButtonGroupSetPNKey(2)", 0);
    if (!g) return false;
    QVKeySet keys;
    for (uint32_t i = 1; i < Count(); i += 2) {
        QVKeyGroup* k = KeyGroupOfParameter("ButtonGroupSetPNKey(4)", i);
        if (!k) return false;
        uint8_t state;
        if (!QVFuncSet::GetKeyState(state, "ButtonGroupSetPNKey(6)", i + 1)) return false;
        if (!keys.Add(k, state)) return false;
    }
    CursorKeys(*g, next) = keys;
    return true;
}

bool ButtonGroupDeletePNKey(bool next) {
    if (Count() < 2) return ReportCountError("ButtonGroupDeletePNKey(1)");
    QVButtonGroup* g = GroupOfParameter("ButtonGroupDeletePNKey(2)", 0);
    if (!g) return false;
    for (uint32_t i = 1; i < Count(); ++i) {
        QVKeyGroup* k = KeyGroupOfParameter("ButtonGroupDeletePNKey(4)", i);
        if (!k) return false;
        if (!CursorKeys(*g, next).Remove(k)) return false;
    }
    return true;
}
}  // namespace

// button_group_set_prev_key group, key group, key state, ... : the keys that move back.
bool ReadCmdButtonGroupSetPrevKey() {
    return ButtonGroupSetPNKey(false);
}
bool ReadCmdButtonGroupDeletePrevKey() {
    return ButtonGroupDeletePNKey(false);
}
// button_group_set_next_key group, key group, key state, ... : the keys that move forward.
bool ReadCmdButtonGroupSetNextKey() {
    return ButtonGroupSetPNKey(true);
}
bool ReadCmdButtonGroupDeleteNextKey() {
    return ButtonGroupDeletePNKey(true);
}

// button_group_loop_on/off, button_group_mouse_move_on/off group, ... : the two switches.
bool ReadCmdButtonGroupLoopOn() {
    return EachGroup("ButtonGroupLMOnOff(2)", "ButtonGroupLMOnOff(1)",
                     [](QVButtonGroup& g) { g.loop = 1; });
}
bool ReadCmdButtonGroupLoopOff() {
    return EachGroup("ButtonGroupLMOnOff(2)", "ButtonGroupLMOnOff(1)",
                     [](QVButtonGroup& g) { g.loop = 0; });
}
bool ReadCmdButtonGroupMouseMoveOn() {
    return EachGroup("ButtonGroupLMOnOff(2)", "ButtonGroupLMOnOff(1)",
                     [](QVButtonGroup& g) { g.mouseMove = 1; });
}
bool ReadCmdButtonGroupMouseMoveOff() {
    return EachGroup("ButtonGroupLMOnOff(2)", "ButtonGroupLMOnOff(1)",
                     [](QVButtonGroup& g) { g.mouseMove = 0; });
}

// button_group_release group, ... : the groups go; their buttons stay.
bool ReadCmdButtonGroupRelease() {
    if (Count() < 1) return ReportCountError("ReadCmdButtonGroupRelease(1)");
    for (uint32_t i = 0; i < Count(); ++i) {
        std::string name;
        if (!QVFuncSet::GetStringElement(name, "ReadCmdButtonGroupRelease(2)", i)) return false;
        if (!SearchButtonGroup(name)) {
            ReportErrorAt("ReadCmdButtonGroupRelease(3)", "ボタングループ \"%s\" は未定義です\n",
                          name.c_str());
            return false;
        }
        QVButton::DeleteGroup(name);
    }
    return true;
}
