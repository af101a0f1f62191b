// Tool-hint commands: hints made, given their text, rectangle, times, colours, place, width and
// show function, shown, hidden and released. Lists are handled item by item.
#include "engine/script/command.h"
#include "engine/script/func_set.h"
#include "engine/script/handlers.h"
#include "engine/script/reporters.h"
#include "engine/widgets/tool_hint.h"
#include "shared/text_utils.h"

namespace {

uint32_t Count() {
    return QVCommand::GetParamCount();
}

// Returns null both when the name cannot be read and when no hint bears it; callers just stop.
// Only the unknown name is reported here.
QVToolHintRecord* HintOfParameter(const char* tag, uint32_t index) {
    std::string name;
    if (!QVFuncSet::GetStringElement(name, tag, index)) return nullptr;
    QVToolHintRecord* h = QVToolHint::SearchName(name);
    if (!h) ReportErrorAt("HintOfParameter(1)", "ツールヒント \"%s\" は未定義です\n", name.c_str());
    return h;
}

// Items of `size` parameters each, the count checked first; `f` reads one item from `first`.
template <typename F>
bool EachItem(uint32_t size, const char* tag, F f, const char* countTag) {
    // A count that does not divide evenly is refused before any hint is touched: with a size of 5,
    // ten parameters give items at 0 and 5, while seven are an error. After that, an item that
    // fails ends the command and the items before it stay applied.
    if (Count() < 1 || Count() % size != 0) return ReportCountError(countTag);
    for (uint32_t i = 0; i < Count(); i += size) {
        QVToolHintRecord* h = HintOfParameter(tag, i);
        if (!h || !f(*h, i)) return false;
    }
    return true;
}

// Names are checked and created one at a time, so hints made before a bad name remain.
bool ToolHintNB(bool normal) {
    if (Count() < 1) return ReportCountError("ToolHintNB(1)");
    for (uint32_t i = 0; i < Count(); ++i) {
        std::string name;
        if (!QVFuncSet::GetStringElement(name, "ToolHintNB(2)", i)) return false;
        if (!IsValidName(name.c_str())) {
            ReportErrorAt("ToolHintNB(3)", "\"%s\" は名前に使用できません\n", name.c_str());
            return false;
        }
        // Looked up inside the loop, so a name given twice in one command is caught as well: its
        // first use creates the hint and the second is reported as already defined.
        if (QVToolHint::SearchName(name)) {
            ReportErrorAt("ToolHintNB(4)", "ツールヒント \"%s\" は既に定義されています\n",
                          name.c_str());
            return false;
        }
        if (!QVToolHint::Create(name, normal)) {
            ReportInternalError("ToolHintNB(6) ツールヒントの作成に失敗\n");
            return false;
        }
    }
    return true;
}

// Showing a visible hint or hiding a hidden one succeeds and changes nothing. Update still applies
// to a hint shown this way: it is hidden again as soon as Update finds the mouse outside its
// rectangle.
bool ToolHintSH(bool show) {
    return EachItem(
        1, "ToolHintSH(2)",
        [show](QVToolHintRecord& h, uint32_t) {
            return show ? QVToolHint::Show(h) : QVToolHint::Hide(h);
        },
        "ToolHintSH(1)");
}

// All three parts are read and checked before the hint changes, so a bad value leaves its old
// colour whole.
bool ToolHintBTColor(bool back) {
    return EachItem(
        4, "ToolHintBTColor(2)",
        [back](QVToolHintRecord& h, uint32_t i) {
            int32_t c[3];
            for (uint32_t k = 0; k < 3; ++k) {
                if (!QVFuncSet::GetLongElement(nullptr, c[k], i + 1 + k, "ToolHintBTColor(4)"))
                    return false;
                if (c[k] < 0 || c[k] > 255) {
                    ReportErrorAt("ToolHintBTColor(3)",
                                  "色に指定する数値は 0 以上 255 以下でなければなりません\n");
                    return false;
                }
            }
            // Red goes in the low byte, the order the control takes: 255, 128, 0 becomes 0x0080FF.
            // The range check above keeps each part within its own byte.
            uint32_t colour = uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16;
            (back ? h.backColor : h.textColor) = colour;
            // A hidden hint needs no call, because Show passes both colours to the control.
            if (h.shown) win::SetToolTipColors(h.control, h.backColor, h.textColor);
            return true;
        },
        "ToolHintBTColor(1)");
}

}  // namespace

// tool_hint name, ... / tool_hint_balloon name, ... : new hints.
bool ReadCmdToolHint() {
    return ToolHintNB(true);
}
bool ReadCmdToolHintBalloon() {
    return ToolHintNB(false);
}

// tool_hint_text name, text [, values], ... : each text with its embedded values; a shown hint
// shows the new text at once.
bool ReadCmdToolHintText() {
    // EachItem does not fit here, since an item's length depends on the values its text takes.
    // Instead `i` walks along the parameters.
    uint32_t i = 0;
    while (i < Count()) {
        // Each item needs at least a name and a text. A lone name at the end fails here, after the
        // items before it have been applied.
        if (Count() - i < 2) return ReportCountError("ReadCmdToolHintText(1)");
        QVToolHintRecord* h = HintOfParameter("ReadCmdToolHintText(2)", i);
        if (!h) return false;
        std::string text;
        if (!QVFuncSet::GetStringElement(text, "ReadCmdToolHintText(4)", i + 1)) return false;
        i += 2;
        // The loop relies on `i` standing after the embedded values when this returns; otherwise a
        // value would be read as the next hint's name.
        if (!QVFuncSet::GetTextElement("ReadCmdToolHintText(6)", i, nullptr, text)) return false;
        h->text = text;
        // For a hidden hint only `text` changes, and Show copies it to `tip` later. Filling `tip`
        // now would break the rule that it is empty while nothing shows.
        if (h->shown) {
            h->tip = text;
            win::SetToolTipText(h->control, h->tip.c_str());
        }
    }
    // Without parameters the loop never runs, so the missing count is reported here.
    return Count() >= 2 || ReportCountError("ReadCmdToolHintText(3)");
}

// tool_hint_rect name, x, y, width, height, ... : where the hint comes up.
bool ReadCmdToolHintRect() {
    return EachItem(
        5, "ReadCmdToolHintRect(2)",
        [](QVToolHintRecord& h, uint32_t i) {
            QVIntRect r;
            // Read into a local, so that a failed read leaves the hint's rectangle as it was.
            if (!QVFuncSet::GetRECTElement("ReadCmdToolHintRect(4)", r, i + 1)) return false;
            // The parameters are x, y, width and height.
            h.left = r.left;
            h.top = r.top;
            // Width and height become edges: 10, 20, 100, 30 gives right 110 and bottom 50. Update
            // counts those edges as outside, so the last pixel inside is 109, 49.
            h.right = r.left + r.right;
            h.bottom = r.top + r.bottom;
            return true;
        },
        "ReadCmdToolHintRect(1)");
}

// tool_hint_show_timing name, show time, hide time, ... : in milliseconds.
bool ReadCmdToolHintShowTiming() {
    return EachItem(
        3, "ReadCmdToolHintShowTiming(2)",
        [](QVToolHintRecord& h, uint32_t i) {
            // Both times are read before either is stored, so an error in the second leaves the
            // pair unchanged.
            int32_t show, hide;
            if (!QVFuncSet::GetTimeElement(show, "ReadCmdToolHintShowTiming(4)", i + 1) ||
                !QVFuncSet::GetTimeElement(hide, "ReadCmdToolHintShowTiming(6)", i + 2))
                return false;
            // Setting a time also refills its countdown, so a tip now visible gets the full new
            // hide time from here.
            QVToolHint::SetShowTime(h, static_cast<uint32_t>(show));
            QVToolHint::SetHideTime(h, static_cast<uint32_t>(hide));
            return true;
        },
        "ReadCmdToolHintShowTiming(1)");
}

// tool_hint_show name, ... / tool_hint_hide name, ...
bool ReadCmdToolHintShow() {
    return ToolHintSH(true);
}
bool ReadCmdToolHintHide() {
    return ToolHintSH(false);
}

// tool_hint_back_color / tool_hint_text_color name, red, green, blue, ...
bool ReadCmdToolHintBackColor() {
    return ToolHintBTColor(true);
}
bool ReadCmdToolHintTextColor() {
    return ToolHintBTColor(false);
}

// tool_hint_position name, x, y, ... : the tip's place in client pixels.
bool ReadCmdToolHintPosition() {
    return EachItem(
        3, "ReadCmdToolHintPosition(2)",
        [](QVToolHintRecord& h, uint32_t i) {
            int32_t x, y;
            if (!QVFuncSet::GetLongElement(nullptr, x, i + 1, "ReadCmdToolHintPosition(4)") ||
                !QVFuncSet::GetLongElement(nullptr, y, i + 2, "ReadCmdToolHintPosition(6)"))
                return false;
            // Refusing negatives keeps -1, -1 free as the mark for placing the tip at the mouse;
            // 0, 0 is a valid position.
            if (x < 0 || y < 0) {
                ReportErrorAt("ReadCmdToolHintPosition(3)",
                              "%sに指定する数値は %i 以上でなければなりません\n", "位置", 0);
                return false;
            }
            // The control is not moved here: a visible tip keeps its place until it is hidden and
            // shown again.
            h.x = x;
            h.y = y;
            return true;
        },
        "ReadCmdToolHintPosition(1)");
}

// tool_hint_mouse name, ... : the tip comes up at the mouse.
bool ReadCmdToolHintMouse() {
    return EachItem(
        1, "ReadCmdToolHintMouse(2)",
        [](QVToolHintRecord& h, uint32_t) {
            // This pair makes Show pass no point to the control. As with a fixed position, it
            // takes effect at the next Show.
            h.x = h.y = -1;
            return true;
        },
        "ReadCmdToolHintMouse(1)");
}

// tool_hint_width name, width, ... : the tip's largest width.
bool ReadCmdToolHintWidth() {
    return EachItem(
        2, "ReadCmdToolHintWidth(2)",
        [](QVToolHintRecord& h, uint32_t i) {
            int32_t w;
            if (!QVFuncSet::GetLongElement(nullptr, w, i + 1, "ReadCmdToolHintWidth(4)"))
                return false;
            if (w < 0) {
                ReportErrorAt("ReadCmdToolHintWidth(3)",
                              "%sに指定する数値は %i 以上でなければなりません\n", "幅", 0);
                return false;
            }
            h.width = static_cast<uint32_t>(w);
            // Applied at once, shown or not; Show sets it again from the stored width.
            win::SetToolTipMaxWidth(h.control, QVToolHint::MaxWidthOf(h.width));
            return true;
        },
        "ReadCmdToolHintWidth(1)");
}

// tool_hint_show_function name, function, ... : started instead of the tip.
bool ReadCmdToolHintShowFunction() {
    return EachItem(
        2, "ReadCmdToolHintShowFunction(2)",
        [](QVToolHintRecord& h, uint32_t i) {
            // Update tests this name when the show time runs out: with an empty one it shows the
            // tip, otherwise it calls the function and leaves the tip hidden. Whether such a
            // function exists is not checked here.
            return QVFuncSet::GetStringElement(h.showFunction, "ReadCmdToolHintShowFunction(4)",
                                               i + 1);
        },
        "ReadCmdToolHintShowFunction(1)");
}

// tool_hint_release name, ...
bool ReadCmdToolHintRelease() {
    if (Count() < 1) return ReportCountError("ReadCmdToolHintRelease(1)");
    for (uint32_t i = 0; i < Count(); ++i) {
        std::string name;
        if (!QVFuncSet::GetStringElement(name, "ReadCmdToolHintRelease(2)", i)) return false;
        // Delete ignores an unknown name silently, so the check has to be made here. It also
        // catches a name listed twice, because the first pass has already removed the hint. Hints
        // released before the error stay released.
        if (!QVToolHint::SearchName(name)) {
            ReportErrorAt("ReadCmdToolHintRelease(3)", "ツールヒント \"%s\" は未定義です\n",
                          name.c_str());
            return false;
        }
        QVToolHint::Delete(name);
    }
    return true;
}
