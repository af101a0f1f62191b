// Bar commands: bars and their knobs, their track, function, range and value, their looks and
// fades, and their release.
#include "engine/script/command.h"
#include "engine/script/control.h"
#include "engine/script/func_set.h"
#include "engine/script/handlers.h"
#include "engine/script/reporters.h"
#include "engine/script/variable.h"
#include "engine/widgets/bar.h"
#include "engine/widgets/button.h"
#include "engine/widgets/widget_params.h"

namespace {

using WidgetParams::Count;

QVBarRecord* BarOfParameter(const char* tag, uint32_t index) {
    return WidgetParams::Named(tag, index, QVBar::Search, "バー \"%s\" は未定義です\n",
                               "BarOfParameter(1)");
}

template <typename F>
bool EachBar(const char* tag, const char* countTag, F f) {
    return WidgetParams::Each(
        0, countTag, [tag](uint32_t i) { return BarOfParameter(tag, i); },
        [&f](QVBarRecord& bar) {
            f(bar);
            return true;
        });
}

bool BarOffOnAlpha(bool on) {
    if (Count() != 2) return ReportCountError("BarOffOnAlpha(1)");
    QVBarRecord* bar = BarOfParameter("BarOffOnAlpha(2)", 0);
    if (!bar) return false;
    double alpha;
    if (!WidgetParams::Alpha(alpha, "BarOffOnAlpha(4)", 1)) return false;
    (on ? bar->onAlpha : bar->offAlpha) = alpha;
    if (bar->knob) (on ? bar->knob->onAlpha : bar->knob->offAlpha) = alpha;
    return true;
}

}  // namespace

// bar name, back, fill, invalid back [, knob off, knob off_point, knob on, knob invalid] : a bar,
// with a knob when any knob picture is named.
bool ReadCmdBar() {
    if (Count() != 4 && Count() != 8) return ReportCountError("ReadCmdBar(1)");
    std::string name;
    if (!WidgetParams::NewName(name, "ReadCmdBar(2)")) return false;
    if (QVBar::Search(name)) {
        ReportErrorAt("ReadCmdBar(3)", "バー \"%s\" は既に定義されています\n", name.c_str());
        return false;
    }
    std::string names[7];
    for (uint32_t i = 1; i < Count(); ++i)
        if (!QVFuncSet::GetStringElement(names[i - 1], "ReadCmdBar(4)", i)) return false;
    if (!QVBar::CreateSlideBar(name, names, false)) {
        ReportErrorAt(
            "ReadCmdBar(5)",
            "\"%s\" 指定した名前が間違っている可能性があります\n間違っていない場合は内部エ"
            "ラーです\n",
            "バーレイヤー名");
        return false;
    }
    return true;
}

// bar_show name, x, y, width, height [, time] : valid, placed in the track and faded in.
bool ReadCmdBarShow() {
    if (Count() != 5 && Count() != 6) return ReportCountError("ReadCmdBarShow(1)");
    QVBarRecord* bar = BarOfParameter("ReadCmdBarShow(2)", 0);
    if (!bar) return false;
    VESKRECT r;
    int32_t time;
    if (!WidgetParams::ShowPlace(r, time, "ReadCmdBarShow(4)", "ReadCmdBarShow(6)")) return false;
    QVBar::SetValid(*bar, true);
    QVBar::Show(*bar, r, time);
    return true;
}

// bar_set_func name, function : started when a drag ends.
bool ReadCmdBarSetFunc() {
    if (Count() != 2) return ReportCountError("ReadCmdBarSetFunc(1)");
    QVBarRecord* bar = BarOfParameter("ReadCmdBarSetFunc(2)", 0);
    if (!bar) return false;
    return QVFuncSet::GetStringElement(bar->function, "ReadCmdBarSetFunc(4)", 1);
}

// bar_reset_func name
bool ReadCmdBarResetFunc() {
    if (Count() != 1) return ReportCountError("ReadCmdBarResetFunc(1)");
    QVBarRecord* bar = BarOfParameter("ReadCmdBarResetFunc(2)", 0);
    if (!bar) return false;
    bar->function.clear();
    return true;
}

// bar_range name, minimum, maximum : the value is brought into the new range.
bool ReadCmdBarRange() {
    if (Count() != 3) return ReportCountError("ReadCmdBarRange(1)");
    QVBarRecord* bar = BarOfParameter("ReadCmdBarRange(2)", 0);
    if (!bar) return false;
    double minimum, maximum;
    if (!QVFuncSet::GetDoubleElement(minimum, "ReadCmdBarRange(4)", 1)) return false;
    if (!QVFuncSet::GetDoubleElement(maximum, "ReadCmdBarRange(6)", 2)) return false;
    bar->maximum = maximum;
    if (bar->value > maximum) bar->value = maximum;
    bar->minimum = minimum;
    if (bar->value < minimum) bar->value = minimum;
    return true;
}

// bar_set_value name, value : shown at once; ignored during a drag.
bool ReadCmdBarSetValue() {
    if (Count() != 2) return ReportCountError("ReadCmdBarSetValue(1)");
    QVBarRecord* bar = BarOfParameter("ReadCmdBarSetValue(2)", 0);
    if (!bar) return false;
    double value;
    if (!QVFuncSet::GetDoubleElement(value, "ReadCmdBarSetValue(4)", 1)) return false;
    QVBar::SetValue(*bar, value);
    return true;
}

// bar_get_value name, variable : into a number variable.
bool ReadCmdBarGetValue() {
    if (Count() != 2) return ReportCountError("ReadCmdBarGetValue(1)");
    QVBarRecord* bar = BarOfParameter("ReadCmdBarGetValue(2)", 0);
    if (!bar) return false;
    std::string name;
    QVVariable* v;
    if (!QVFuncSet::GetVariableElement(&name, "ReadCmdBarGetValue(4)", v, 1)) return false;
    if (!v->IsNumber()) {
        ReportErrorAt("ReadCmdBarGetValue(3)", "文字列型変数 \"%s\" に数値を代入しようとしました\n",
                      name.c_str());
        return false;
    }
    *v->Number() = bar->value;
    return true;
}

// bar_valid name, ... / bar_invalid name, ...
bool ReadCmdBarValid() {
    return EachBar("BarIValid(2)", "BarIValid(1)",
                   [](QVBarRecord& b) { QVBar::SetValid(b, true); });
}
bool ReadCmdBarInvalid() {
    return EachBar("BarIValid(2)", "BarIValid(1)",
                   [](QVBarRecord& b) { QVBar::SetValid(b, false); });
}

// bar_fade_time name, time : of the bar and its knob.
bool ReadCmdBarFadeTime() {
    if (Count() != 2) return ReportCountError("ReadCmdBarFadeTime(1)");
    QVBarRecord* bar = BarOfParameter("ReadCmdBarFadeTime(2)", 0);
    if (!bar) return false;
    int32_t time;
    if (!QVFuncSet::GetTimeElement(time, "ReadCmdBarFadeTime(4)", 1)) return false;
    bar->fadeTime = static_cast<uint32_t>(time);
    if (bar->knob) bar->knob->fadeTime = static_cast<uint32_t>(time);
    return true;
}

// bar_off_alpha / bar_on_alpha name, alpha : of the bar and its knob.
bool ReadCmdBarOffAlpha() {
    return BarOffOnAlpha(false);
}
bool ReadCmdBarOnAlpha() {
    return BarOffOnAlpha(true);
}

// bar_release name, ... : each bar with its knob.
bool ReadCmdBarRelease() {
    if (Count() < 1) return ReportCountError("ReadCmdBarRelease(1)");
    for (uint32_t i = 0; i < Count(); ++i) {
        std::string name;
        if (!QVFuncSet::GetStringElement(name, "ReadCmdBarRelease(2)", i)) return false;
        if (!QVBar::Search(name)) {
            ReportErrorAt("ReadCmdBarRelease(3)", "バー \"%s\" は未定義です\n", name.c_str());
            return false;
        }
        QVBar::Delete(name);
    }
    return true;
}
