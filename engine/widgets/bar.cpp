// Bars and slide bars: creation with the knob and its key group, the display of a value, the
// valid and invalid looks, the drag, and the per-frame update.
#include "engine/widgets/bar.h"

#include "engine/script/func_set.h"
#include "engine/script/reporters.h"
#include "engine/script/system.h"
#include "engine/widgets/button.h"
#include "engine/widgets/input.h"
#include "engine/widgets/widgets.h"

namespace {

// Keeps the bars by name in one table and turns a value into a fill width and a knob position, and
// a mouse drag back into a value. CreateSlideBar builds a record, Show gives it the track it needs
// before it can be drawn or dragged, and Update follows the mouse each frame. Both Show and Update
// draw through SetValue, which is where the value is clamped. The knob is a button in the button
// table, so a bar only borrows its pointer, and Release and ForgetKnob keep that pointer from
// outliving the button.
QVBarTable& Table() {
    static QVBarTable table;
    return table;
}

// The bar's own pictures and its knob go; the knob's key group stays with the key groups.
void Release(QVBarRecord& bar) {
    if (bar.knob) {
        QVSwitch* knob = bar.knob;
        // Cleared before the delete because ForgetKnob reaches only bars in the table, and a bar
        // whose creation failed is not there yet. The lookup by name makes sure the button is
        // still this knob.
        bar.knob = nullptr;
        if (SearchButton(bar.knobName) == knob) QVButton::Delete(bar.knobName);
    }
    bar.back = bar.fill = bar.invalidBack = QVImage{};
    bar.track.reset();
}

}  // namespace

const QVBarTable& QVBar::Bars() {
    return Table();
}

// Null for an unknown name. The table owns the record by pointer, so the result holds until Delete
// removes that bar.
QVBarRecord* QVBar::Search(const std::string& name) {
    auto it = Table().find(name);
    return it == Table().end() ? nullptr : it->second.get();
}

QVBarRecord* QVBar::CreateSlideBar(const std::string& name, const std::string names[7],
                                   bool optional) {
    auto bar = std::make_unique<QVBarRecord>();
    bool anyKnob = false;
    for (int i = 3; i < 7; ++i) anyKnob = anyKnob || !names[i].empty();
    // Once the knob exists, a failure has to leave through here, or the knob would stay in the
    // button table without a bar.
    auto fail = [&bar]() -> QVBarRecord* {
        Release(*bar);
        return nullptr;
    };
    if (anyKnob) {
        std::string knobName, keyName;
        if (!QVSystem::GetOriginalString(knobName)) {
            ReportInternalError("QVSlideBar::Create(2) オリジナル名の取得に失敗\n");
            return nullptr;
        }
        // The knob's pictures by slot: on, on_point (none), off, off_point, invalid.
        const std::string* pictures[5] = {&names[5], nullptr, &names[3], &names[4], &names[6]};
        QVSwitch* knob = CreateButton(knobName, pictures, nullptr, kSwitchMoment);
        if (!knob) return nullptr;
        bar->knob = knob;
        bar->knobName = knobName;
        if (!QVSystem::GetOriginalString(keyName)) {
            ReportInternalError("QVSlideBar::Create(5) オリジナル名の取得に失敗\n");
            return fail();
        }
        QVKeyGroup* group = QVInput::CreateKeyGroup(keyName);
        if (!group) {
            ReportInternalError("QVSlideBar::Create(7) キーグループの作成に失敗\n");
            return fail();
        }
        group->AddKey(kKeyMouseLeft);
        if (!knob->keys.Add(group, kKeyPush)) {
            ReportInternalError("QVSlideBar::Create(9) キーの設定に失敗\n");
            return fail();
        }
    }
    QVImage* own[3] = {&bar->back, &bar->fill, &bar->invalidBack};
    for (int i = 0; i < 3; ++i) {
        if (!names[i].empty() && !QVImage::Create(names[i], *own[i])) return fail();
    }
    // The uncut source rectangle is kept here because SetValue later narrows the fill's own.
    if (QVImage::IsValid(bar->back) || QVImage::IsValid(bar->fill) ||
        QVImage::IsValid(bar->invalidBack)) {
        float r[4] = {0, 0, 0, 0};
        if (QVImage::IsValid(bar->fill)) QVImage::GetFRect(bar->fill, r);
        bar->fillSource = VESKRECT{r[0], r[1], r[2], r[3]};
    } else if (!optional) {
        ReportErrorAt("QVBar::CreateSlideBar(3)", "バーレイヤーが設定されていません\n");
        return fail();
    }
    // The record enters the table last, so a failed creation leaves no half-made bar, and a
    // duplicate name leaves the existing one untouched.
    if (Table().count(name)) {
        ReportInternalError("QVBar::CreateSlideBar(2) バーの挿入に失敗\n");
        return fail();
    }
    return Table().emplace(name, std::move(bar)).first->second.get();
}

void QVBar::SetValue(QVBarRecord& bar, double v, bool force) {
    // During a drag the mouse owns the value; Update and Show pass force to get through.
    if (bar.dragging && !force) return;
    // The minimum is applied last, so it wins if the range is reversed.
    if (v > bar.maximum) v = bar.maximum;
    if (v < bar.minimum) v = bar.minimum;
    bar.value = v;
    // An empty range shows the bar empty instead of dividing by zero.
    const double range = bar.maximum - bar.minimum;
    const float p = range > 0 ? static_cast<float>((v - bar.minimum) * 100 / range) : 0.0f;
    // Before the first Show the value is only stored; Show draws it later.
    if (!bar.track) return;
    const VESKRECT t = *bar.track;
    VESKRECT k{0, 0, 0, 0};
    float knobX = t.x;
    if (bar.knob) {
        bar.knob->GetPosition(k);
        // The knob travels the track less its own width. With range 0 to 255, value 51, a track at
        // x 100 of width 220 and a knob 20 wide, p is 20 and knobX is 200 * 20 / 100 + 100 = 140.
        knobX = (t.w - k.w) * p / 100 + t.x;
        bar.knob->MovePosition(VESKRECT{knobX, t.y, k.w, k.h}, 0);
    }
    // Without a fill picture the knob alone follows the value.
    if (!QVImage::IsValid(bar.fill)) return;
    // With a knob the fill ends at the knob's centre, 10 + 140 - 100 = 50 in that example; without
    // one it would be 220 * 20 / 100 = 44. The same width goes into the source, so the picture is
    // cut.
    const float w = bar.knob ? k.w * 0.5f + knobX - t.x : t.w * p / 100;
    const float position[4] = {t.x, t.y, w, t.h};
    const float source[4] = {bar.fillSource.x, bar.fillSource.y, w, bar.fillSource.h};
    QVImage::SetRect(bar.fill, position);
    QVImage::SetFRect(bar.fill, source);
}

void QVBar::SetValid(QVBarRecord& bar, bool valid) {
    const int32_t time = static_cast<int32_t>(bar.fadeTime);
    bar.valid = valid ? 1 : 0;
    if (valid) {
        FadeImage(bar.invalidBack, bar.offAlpha, time);
        FadeImage(bar.back, bar.onAlpha, time);
        FadeImage(bar.fill, bar.onAlpha, time);
        if (bar.knob) {
            bar.knob->state &= static_cast<uint8_t>(~kSwInvalid);
            // SetTexture accepts no state with the lock bit, so it is masked out. State 0 means
            // the knob was never checked; its first check brings the picture up.
            uint8_t s = static_cast<uint8_t>(bar.knob->state & ~kSwLocked);
            if (s != 0) bar.knob->SetTexture(s);
        }
    } else {
        FadeImage(bar.back, bar.offAlpha, time);
        FadeImage(bar.fill, bar.onAlpha, time);
        FadeImage(bar.invalidBack, bar.onAlpha, time);
        // Setting the bit is enough, as the knob's next check changes to the invalid picture.
        if (bar.knob) bar.knob->state |= kSwInvalid;
    }
}

void QVBar::Show(QVBarRecord& bar, const VESKRECT& track, int32_t time) {
    if (bar.track)
        *bar.track = track;
    else
        bar.track = std::make_unique<VESKRECT>(track);
    const float r[4] = {track.x, track.y, track.w, track.h};
    QVImage::SetRect(bar.back, r);
    QVImage::SetRect(bar.invalidBack, r);
    // Only the picture of the bar's current look comes up.
    FadeImage(bar.back, bar.valid ? bar.onAlpha : bar.offAlpha, time);
    FadeImage(bar.fill, bar.onAlpha, time);
    FadeImage(bar.invalidBack, bar.valid ? bar.offAlpha : bar.onAlpha, time);
    // Places the fill and the knob, whose positions depend on the value, in the new track. It is
    // forced so that a show during a drag still redraws them.
    SetValue(bar, bar.value, true);
}

bool QVBar::Update(QVBarRecord& bar) {
    if (!bar.track) return true;
    const auto& in = QVInput::State();
    const bool down = in.down[kKeyMouseLeft] != 0;
    bool drag = false;
    if (bar.knob) {
        QVSwitch& k = *bar.knob;
        // Once a drag runs, the flag alone carries it on, so the pointer may leave the knob and
        // the track.
        if ((!(k.state & kSwInvalid) && k.state == kSwOn) || bar.dragging) {
            if (down) {
                drag = true;
            } else if (bar.dragging) {
                // The lock bit goes first, since SetTexture would reject a state that still has
                // it.
                k.state &= static_cast<uint8_t>(~kSwLocked);
                if (k.state != 0 && !(k.state & kSwInvalid)) k.SetTexture(k.state);
            }
        }
    }
    if (!down && bar.dragging) {
        // Cleared before the function is started, so that unforced SetValue calls are accepted
        // again from then on.
        bar.dragging = 0;
        if (!bar.function.empty() && !QVFuncSet::CallFunction(bar.function.c_str())) {
            ReportInternalError("QVSlideBar::Update(2) 関数コールに失敗\n");
            return false;
        }
    }
    const VESKRECT& t = *bar.track;
    const float x = static_cast<float>(in.mouseX), y = static_cast<float>(in.mouseY);
    // A disabled bar takes no click in its track (its knob is disabled with it).
    if (down && bar.valid && t.x <= x && x <= t.x + t.w && t.y <= y && y <= t.y + t.h) drag = true;
    // Without a knob, a held pointer that leaves the track stops changing the value, but the drag
    // ends only when the mouse button is up.
    if (!drag) return true;
    bar.dragging = 1;
    float half = 0;
    if (bar.knob) {
        QVSwitch& k = *bar.knob;
        k.stay = 0;
        QVButton::SetState(k, kSwOn);
        // A locked check keeps the state, starts no knob function and uses up the lock, so it is
        // set again on each frame of the drag.
        k.state |= kSwLocked;
        VESKRECT r{0, 0, 0, 0};
        k.GetPosition(r);
        half = r.w * 0.5f;
    }
    // The inverse of SetValue, with the knob's centre under the pointer. In the track of that
    // example the centre runs from 110 to 310, so x 150 gives 20 percent and the value 51. Beyond
    // either end the value is the minimum or maximum.
    const float left = t.x + half, right = t.x + t.w - half;
    double v;
    if (x < left)
        v = bar.minimum;
    else if (x > right)
        v = bar.maximum;
    else {
        float fraction = right > left ? (x - left) * 100 / (right - left) : 0.0f;
        v = bar.minimum + (bar.maximum - bar.minimum) * (fraction / 100.0);
    }
    SetValue(bar, v, true);
    return true;
}

void QVBar::Delete(const std::string& name) {
    auto it = Table().find(name);
    if (it == Table().end()) return;
    Release(*it->second);
    Table().erase(it);
}

// Goes in name order; the first failure ends the pass, and later bars are not updated in that
// frame.
bool QVBar::Execute() {
    for (auto& [name, bar] : Table())
        if (!Update(*bar)) return false;
    return true;
}

void QVBar::ReleaseAll(bool final) {
    while (!Table().empty()) {
        auto it = Table().begin();
        if (final) WriteLeftover("バー", it->first);
        // Delete receives a reference to the key inside the entry it erases, so it must not read
        // the name after the erase.
        Delete(it->first);
    }
}

void QVBar::ClearImage(const void* entry, bool isLayer) {
    for (auto& [name, bar] : Table()) {
        QVImage::Detach(bar->back, entry, isLayer);
        QVImage::Detach(bar->fill, entry, isLayer);
        QVImage::Detach(bar->invalidBack, entry, isLayer);
    }
}

// QVButton::Delete calls this before the button is destroyed. The bar lives on as one without a
// knob.
void QVBar::ForgetKnob(const QVSwitch* button) {
    for (auto& [name, bar] : Table())
        if (bar->knob == button) bar->knob = nullptr;
}
