// Tool hints: the table, the show and hide of the tip, and the per-frame step over the mouse.
#include "engine/widgets/tool_hint.h"

#include <algorithm>
#include <cstdint>

#include "engine/script/func_set.h"
#include "engine/script/reporters.h"
#include "engine/script/system.h"
#include "engine/widgets/input.h"
#include "engine/widgets/widgets.h"

namespace {

// Holds the one table that Create, SearchName, Delete, Execute and ReleaseAll work on; it is built
// at the first call.
QVToolHintTable& Table() {
    static QVToolHintTable table;
    return table;
}

// The time cancels out and leaves 1000 / frame rate: at 50 frames a second a time of 500 gives 500
// / 25 = 20, so its countdown takes 25 frames. A time of 0 returns early because the division
// would be zero by zero. The rate is read when the time is set, not on each frame.
float StepOf(uint32_t time) {
    if (time == 0) return 0;
    float rate = static_cast<float>(QVSystem::State().frameRate);
    return static_cast<float>(time) / (rate * static_cast<float>(time) / 1000.0f);
}

}  // namespace

// Clamped before the cast, since a width above INT32_MAX would come out negative as an int.
int QVToolHint::MaxWidthOf(uint32_t width) {
    return static_cast<int>(std::min<uint32_t>(width, INT32_MAX));
}

const QVToolHintTable& QVToolHint::Hints() {
    return Table();
}

// The tip control comes first, owned by the main window and registered with an empty text (so
// nothing shows), then the record goes into the table.
QVToolHintRecord* QVToolHint::Create(const std::string& name, bool normal) {
    auto hint = std::make_unique<QVToolHintRecord>();
    uint32_t style =
        win::TTS_NOPREFIX | win::TTS_ALWAYSTIP | (normal ? 0u : uint32_t{win::TTS_BALLOON});
    hint->control = win::CreateToolTip(QVSystem::State().window, style);
    if (!hint->control) {
        ReportInternalError("QVToolTip::Create(2) ツールチップウィンドウ作成に失敗\n");
        return nullptr;
    }
    win::SetToolTipMaxWidth(hint->control, 100);
    hint->normal = normal ? 1 : 0;
    SetShowTime(*hint, 500);
    SetHideTime(*hint, 5000);
    // The name goes in with an empty slot and the record moves in once the name proves new. For a
    // duplicate the control is destroyed by hand, as dropping the record does not do it.
    auto [it, inserted] = Table().emplace(name, nullptr);
    if (!inserted) {
        win::DestroyToolTip(hint->control);
        ReportInternalError("QVToolHint::Create(2) ツールヒントの挿入に失敗\n");
        return nullptr;
    }
    it->second = std::move(hint);
    return it->second.get();
}

QVToolHintRecord* QVToolHint::SearchName(const std::string& name) {
    auto it = Table().find(name);
    return it == Table().end() ? nullptr : it->second.get();
}

void QVToolHint::SetShowTime(QVToolHintRecord& h, uint32_t time) {
    h.showTime = time;
    h.showCount = static_cast<float>(time);
    h.showStep = StepOf(time);
}

void QVToolHint::SetHideTime(QVToolHintRecord& h, uint32_t time) {
    h.hideTime = time;
    h.hideCount = static_cast<float>(time);
    h.hideStep = StepOf(time);
}

bool QVToolHint::Show(QVToolHintRecord& h) {
    if (!h.control) {
        ReportInternalError("QVToolTip::Show(2) ツールチップ未作成\n");
        return false;
    }
    // A hint already up keeps its text, its place and its running hide countdown.
    if (h.shown) return true;
    win::SetToolTipMaxWidth(h.control, MaxWidthOf(h.width));
    win::SetToolTipColors(h.control, h.backColor, h.textColor);
    if (h.x == -1 && h.y == -1) {
        win::SetToolTipPosition(h.control, nullptr);
    } else {
        // The position is in the client area; the control takes the screen's.
        win::POINT p{h.x, h.y};
        win::ClientToScreen(QVSystem::State().window, &p);
        win::SetToolTipPosition(h.control, &p);
    }
    // Text set while the hint was hidden reaches the control only here.
    h.tip = h.text;
    win::SetToolTipText(h.control, h.tip.c_str());
    h.showCount = static_cast<float>(h.showTime);
    h.shown = 1;
    h.functionStarted = 0;
    return true;
}

bool QVToolHint::Hide(QVToolHintRecord& h) {
    if (!h.control) {
        ReportInternalError("QVToolTip::Hide(2) ツールチップ未作成\n");
        return false;
    }
    if (!h.shown) return true;
    h.tip.clear();
    // The control stays alive with an empty text, ready for the next Show. The hide countdown is
    // refilled below, so that Show need not do it.
    win::SetToolTipText(h.control, "");
    h.hideCount = static_cast<float>(h.hideTime);
    h.shown = 0;
    h.functionStarted = 0;
    return true;
}

bool QVToolHint::Update(QVToolHintRecord& h, int32_t x, int32_t y) {
    if (!h.control) return true;
    // The right and bottom edges are outside.
    const bool inside = h.left <= x && x < h.right && h.top <= y && y < h.bottom;
    if (!inside) return h.shown ? Hide(h) : true;
    if (!h.shown) {
        // After the function has been called the countdown rests until Show, or Hide of a visible
        // tip, clears the flag.
        if (h.functionStarted) return true;
        h.showCount -= h.showStep;
        // With a show time of 0 both count and step are 0, so the hint comes up on the first frame
        // inside.
        if (h.showCount > 0) return true;
        if (h.showFunction.empty()) return Show(h);
        h.showCount = static_cast<float>(h.showTime);
        QVFuncSet::CallFunction(h.showFunction.c_str());
        h.functionStarted = 1;
        return true;
    }
    // A hide time of 0 means no timeout: the tip stays while the mouse is inside, unless a command
    // hides it.
    if (h.hideTime == 0) return true;
    h.hideCount -= h.hideStep;
    return h.hideCount <= 0 ? Hide(h) : true;
}

void QVToolHint::Delete(const std::string& name) {
    auto it = Table().find(name);
    if (it == Table().end()) return;
    it->second->text.clear();
    it->second->tip.clear();
    // Must come before the erase, which frees the record but leaves its control standing.
    win::DestroyToolTip(it->second->control);
    it->second->control = nullptr;
    Table().erase(it);
}

bool QVToolHint::Execute() {
    const auto& in = QVInput::State();
    // The first hint that fails ends the pass, and the hints after it in name order get no step
    // this frame.
    for (auto& [name, hint] : Table())
        if (!Update(*hint, in.mouseX, in.mouseY)) return false;
    return true;
}

void QVToolHint::ReleaseAll() {
    for (auto& [name, hint] : Table()) win::DestroyToolTip(hint->control);
    Table().clear();
}
