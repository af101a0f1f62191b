// Switches and the button manager: the hit test, the two state checks, the picture swap, the
// button and group tables, the group cursor and the per-frame update.
//
// Index
//   [SECTION] pictures
//   [SECTION] switch
//   [SECTION] checks
//   [SECTION] tables
//   [SECTION] groups
//   [SECTION] per frame
#include "engine/widgets/button.h"

#include <cmath>

#include "engine/script/func_set.h"
#include "engine/script/reporters.h"
#include "engine/widgets/input.h"
#include "engine/widgets/input_source.h"
#include "engine/widgets/widgets.h"

namespace {

QVButtonTable& Table() {
    static QVButtonTable table;
    return table;
}
QVButtonGroupTable& Groups() {
    static QVButtonGroupTable groups;
    return groups;
}

QVTexture* TextureOf(const QVImage& image) {
    if (image.layer) return image.layer->second;
    if (image.animation && image.animation->second->HasLayer())
        return image.animation->second->layer->second;
    return nullptr;
}

}  // namespace

// [SECTION] pictures

void FadeImage(const QVImage& image, double alpha, int32_t time) {
    if (QVTexture* t = TextureOf(image)) QVLayer::MoveAlpha(*t, time, t->alpha, alpha);
}

void MoveImage(const QVImage& image, const VESKRECT& target, int32_t time) {
    if (image.layer)
        QVLayer::MovePosition(QVImage::LayerOf(image), time, target);
    else if (image.animation)
        QVAnimation::MovePosition(QVImage::AnimationOf(image), time, target);
}

int SwitchFunctionSlot(uint8_t state, uint32_t type) {
    switch (state) {
        case kSwOff:
            return 0;
        case kSwNowOff:
            return 1;
        case kSwOffPoint:
            return 2;
        case kSwOn:
            return 3;
        case kSwNowOn:
            return 4;
        case kSwOnPoint:
            return type == kSwitchLatch ? 5 : -1;
        default:
            return -1;
    }
}

// [SECTION] switch

bool QVSwitch::CheckState(bool) {
    return true;
}

bool QVSwitch::Create(uint32_t kind, const std::string* const names[5], const VESKRECT* hit) {
    if (kind == kSwitchNone) {
        ReportInternalError("QVSwitch::Create(2) NULL タイプが指定された\n");
        return false;
    }
    type = kind;
    if (hit) rect = std::make_unique<VESKRECT>(*hit);
    static const int kOrder[] = {kImgOnPoint, kImgOn, kImgOffPoint, kImgOff, kImgInvalid};
    for (int slot : kOrder) {
        if (!names[slot] || names[slot]->empty()) continue;
        if (!QVImage::Create(*names[slot], images[slot])) return false;
        if (shown < 0) shown = slot;
    }
    return true;
}

bool QVSwitch::HasImage() const {
    for (const QVImage& i : images)
        if (QVImage::IsValid(i)) return true;
    return false;
}

int QVSwitch::CheckHit(bool stayRules) const {
    uint8_t s = state;
    if (s & kSwInvalid) return 8;
    float r[4];
    if (rect) {
        r[0] = rect->x, r[1] = rect->y, r[2] = rect->w, r[3] = rect->h;
    } else {
        static const int kOrder[] = {kImgOff, kImgOffPoint, kImgOn, kImgOnPoint};
        int found = -1;
        for (int slot : kOrder) {
            if (QVImage::IsValid(images[slot])) {
                found = slot;
                break;
            }
        }
        if (found < 0) return 1;
        QVImage::GetRect(images[found], r);
    }
    bool mouse = false;
    for (const QVKeyBinding& b : keys)
        if (b.group->pressedByMouse) mouse = true;
    bool key = keys.Match() >= 0;
    bool stay = stayRules && this->stay != 0;
    const auto& in = QVInput::State();
    // Both edges belong to the button.
    auto within = [](int32_t v, float start, float length) {
        int32_t a = static_cast<int32_t>(std::trunc(start));
        int32_t b = a + static_cast<int32_t>(std::trunc(length));
        return a <= v && v <= b;
    };
    if (within(in.mouseX, r[0], r[2]) && within(in.mouseY, r[1], r[3]))
        return key && ((s & (kSwPointed | kSwOn)) || mouse) ? 4 : 2;
    if (stay) {
        if (key && mouse) return 0;
        if (s & kSwPointed) return key ? 4 : 2;
    }
    return 1;
}

// With `refresh` (a switch's first check, and button_show or button_valid bringing the button
// up) the target is faded to the on alpha even when it is the picture that counts as shown
// already, and a state without a picture shows the shown one: the pictures are made invisible,
// so without this a button whose only picture is its off picture would never appear, and an on
// alpha set after the button's first check would never reach the picture.
bool QVSwitch::SetTexture(uint8_t t, bool refresh) {
    int target;
    if (state & kSwInvalid) {
        target = QVImage::IsValid(images[kImgInvalid]) ? kImgInvalid : -1;
    } else {
        switch (t) {
            case kSwOff:
            case kSwNowOff:
                target = kImgOff;
                break;
            case kSwOffPoint:
                target = kImgOffPoint;
                break;
            case kSwOn:
            case kSwNowOn:
                target = kImgOn;
                break;
            case kSwOnPoint:
                target = kImgOnPoint;
                break;
            case kSwInvalid:
                target = kImgInvalid;
                break;
            default:
                ReportInternalError("QVSwitch::SetTexture(2) 不明な状態を指定した\n");
                return false;
        }
        if (!QVImage::IsValid(images[target])) {
            if (!refresh || shown < 0) return true;
            target = shown;
        }
    }
    if (target == shown && target >= 0 && !refresh) return true;
    if (shown >= 0 && shown != target)
        FadeImage(images[shown], offAlpha, static_cast<int32_t>(fadeTime));
    if (target >= 0) FadeImage(images[target], onAlpha, static_cast<int32_t>(fadeTime));
    shown = target;
    return true;
}

bool QVSwitch::SetCallFunction(uint32_t slot, const std::string* name) {
    if (slot > 6) {
        ReportInternalError("QVSwitch::SetCallFunction(2) 不正な状態を指定した\n");
        return false;
    }
    functions[slot] = name ? *name : std::string();
    return true;
}

bool QVSwitch::SetRect(const VESKRECT* hit) {
    if (hit) {
        if (rect)
            *rect = *hit;
        else
            rect = std::make_unique<VESKRECT>(*hit);
        return true;
    }
    if (!HasImage()) return false;
    rect.reset();
    return true;
}

void QVSwitch::MovePosition(const VESKRECT& target, int32_t time) {
    for (const QVImage& i : images) MoveImage(i, target, time);
}

bool QVSwitch::GetPosition(VESKRECT& out) const {
    for (const QVImage& i : images) {
        if (!QVImage::IsValid(i)) continue;
        float r[4];
        QVImage::GetRect(i, r);
        out = VESKRECT{r[0], r[1], r[2], r[3]};
        return true;
    }
    return false;
}

void QVSwitch::FadeAll(double alpha, int32_t time) {
    for (const QVImage& i : images) FadeImage(i, alpha, time);
}

void QVSwitch::ClearImage(const void* entry, bool isLayer) {
    for (int slot = 0; slot < 5; ++slot) {
        if (QVImage::Detach(images[slot], entry, isLayer) && shown == slot) shown = -1;
    }
}

void QVSwitch::ResetImage() {
    for (QVImage& i : images) i = QVImage{};
    shown = -1;
    rect.reset();
}

// [SECTION] checks

bool QVSwitch::Finish(int h0, int h1, uint8_t next, bool& keepLatch, bool& stayOut) {
    const uint8_t before = state;
    const uint8_t current = static_cast<uint8_t>(before & ~kSwChanged);
    keepLatch = false;
    stayOut = false;
    uint8_t n = next;
    if (before & kSwLocked) {
        // The lock holds for this check: the state stays, nothing starts.
        n = static_cast<uint8_t>(before & ~kSwLocked);
    } else if (h0 != 8) {
        if (stay != 0) {
            if (h1 == 0) {
                stayOut = true;
            } else if (n == stay) {
                n = current;
            } else {
                stay = 0;
                keepLatch = true;
            }
        } else {
            keepLatch = true;
        }
        if (stayOut) return true;  // the caller finishes the check with its own state
        int slot = SwitchFunctionSlot(n, type);
        if (slot >= 0 && !functions[slot].empty() &&
            !QVFuncSet::CallFunction(functions[slot].c_str()))
            return false;
    }
    if (before & kSwInvalid) return SetTexture(kSwInvalid);
    state = n;
    // A switch that has never been checked has no picture state to show yet.
    return n == 0 || SetTexture(n, before == 0);
}

bool QVMomentButton::CheckState(bool) {
    int h0 = CheckHit(false), h1 = CheckHit(true);
    int h = h1 == 4 ? 4 : (h0 == 2 ? 3 : h0);
    const uint8_t c = static_cast<uint8_t>(state & ~kSwChanged);
    const bool on = (c & kSwOn) != 0;
    uint8_t n = kSwInvalid;
    if (h == 1) n = on ? kSwNowOff : kSwOff;
    if (h == 3) n = on ? kSwNowOff : kSwOffPoint;
    if (h == 4) n = on ? kSwOn : kSwNowOn;
    bool keep, stayOut;
    if (!Finish(h0, h1, n, keep, stayOut)) return false;
    if (!stayOut) return true;
    // A mouse key went down outside the pointed button: it lets go of the stay and is off.
    stay = 0;
    bool unused;
    return Finish(h0, 1, kSwOff, unused, unused);
}

bool QVLatchButton::CheckState(bool) {
    int h0 = CheckHit(false), h1 = CheckHit(true);
    int h = h1 == 4 ? 4 : h0;
    // A keyboard key presses only a pointed or on button, and toggling off leaves the button
    // neither: while the press that toggled it lasts (latched, the key still held, the mouse
    // still inside) it is the same press, not a new one that would toggle it back on.
    if (h == 2 && latched && keys.Match() >= 0) h = 4;
    const uint8_t c = static_cast<uint8_t>(state & ~kSwChanged);
    uint8_t l = latched, n;
    switch (h) {
        case 1:
            n = c == 0 ? kSwOff : static_cast<uint8_t>(c & ~kSwPointed);
            l = 0;
            break;
        case 2:
            n = c == 0 ? kSwOffPoint : static_cast<uint8_t>(c | kSwPointed);
            l = 0;
            break;
        case 4:
            if (l == 0) {
                n = (c & kSwOn) ? kSwNowOff : kSwNowOn;
                l = 1;
            } else {
                n = c;
            }
            break;
        case 8:
            n = kSwInvalid;
            l = 0;
            break;
        default:
            ReportInternalError("QVLatchButton::CheckState(2) ボタンが不明な状態\n");
            return false;
    }
    bool keep, stayOut;
    if (!Finish(h0, h1, n, keep, stayOut)) return false;
    if (keep) latched = l;
    if (!stayOut) return true;
    // The stay stays; the button is no longer pointed and no longer latched.
    latched = 0;
    uint8_t off = c == 0 ? kSwOff : static_cast<uint8_t>(c & ~kSwPointed);
    uint8_t keptStay = stay;
    stay = 0;
    bool unused;
    bool ok = Finish(h0, 1, off, unused, unused);
    stay = keptStay;
    return ok;
}

// [SECTION] tables

const QVButtonTable& QVButton::Buttons() {
    return Table();
}
const QVButtonGroupTable& QVButton::ButtonGroups() {
    return Groups();
}

QVSwitch* CreateButton(const std::string& name, const std::string* const names[5],
                       const VESKRECT* hit, uint32_t kind) {
    std::unique_ptr<QVSwitch> button;
    if (kind == kSwitchLatch)
        button = std::make_unique<QVLatchButton>();
    else if (kind == kSwitchMoment)
        button = std::make_unique<QVMomentButton>();
    else {
        ReportInternalError("CreateButton(2) 未定義のタイプ\n");
        return nullptr;
    }
    if (!button->Create(kind, names, hit)) return nullptr;
    auto [it, inserted] = Table().emplace(name, std::move(button));
    if (!inserted) {
        ReportInternalError("CreateButton(4) ボタンの挿入に失敗\n");
        return nullptr;
    }
    return it->second.get();
}

QVSwitch* SearchButton(const std::string& name) {
    auto it = Table().find(name);
    return it == Table().end() ? nullptr : it->second.get();
}

QVButtonGroup* SearchButtonGroup(const std::string& name) {
    auto it = Groups().find(name);
    return it == Groups().end() ? nullptr : it->second.get();
}

bool QVButton::SetState(QVSwitch& button, uint8_t value) {
    if (button.state & kSwInvalid) return button.SetTexture(kSwInvalid);
    button.state = value;
    return button.SetTexture(value);
}

uint8_t QVButton::GetState(const QVSwitch& button) {
    return (button.state & kSwInvalid) ? kSwInvalid : button.state;
}

namespace {
void RemoveAt(QVButtonGroup& g, size_t k) {
    uint32_t n = static_cast<uint32_t>(g.members.size());
    uint32_t p = static_cast<uint32_t>(g.pointer);
    if (p == n)
        g.pointer = static_cast<int32_t>(n - 1);
    else if (p >= k)
        g.pointer = static_cast<int32_t>(p - 1);
    g.members.erase(g.members.begin() + static_cast<std::ptrdiff_t>(k));
}

void RemoveFromGroups(const QVSwitch* button) {
    for (auto& [name, g] : Groups()) {
        for (size_t k = g->members.size(); k-- > 0;)
            if (g->members[k] == button) RemoveAt(*g, k);
    }
}
}  // namespace

void QVButton::Delete(const std::string& name) {
    auto it = Table().find(name);
    if (it == Table().end()) return;
    QVSwitch* button = it->second.get();
    RemoveFromGroups(button);
    QVBar::ForgetKnob(button);
    button->ResetImage();
    Table().erase(it);
}

void QVButton::ClearImage(const void* entry, bool isLayer) {
    for (auto& [name, b] : Table()) b->ClearImage(entry, isLayer);
}

void QVButton::ReleaseAll(bool final) {
    while (!Table().empty()) {
        auto it = Table().begin();
        if (final) WriteLeftover("ボタン", it->first);
        Delete(it->first);
    }
    for (auto& [name, g] : Groups())
        if (final) WriteLeftover("ボタングループ", name);
    Groups().clear();
}

// [SECTION] groups

bool QVButton::CreateButtonGroup(const std::string& name, QVButtonGroup** out) {
    auto [it, inserted] = Groups().emplace(name, std::make_unique<QVButtonGroup>());
    if (!inserted) {
        ReportInternalError("QVButton::CreateButtonGroup(2) ボタングループの挿入に失敗\n");
        return false;
    }
    if (out) *out = it->second.get();
    return true;
}

void QVButton::SetGroupButton(QVButtonGroup& group, uint32_t index, QVSwitch* button) {
    uint32_t n = static_cast<uint32_t>(group.members.size());
    if (index > n) {
        ReportWarning(
            "ボタングループへの登録位置が登録数を超えています\n強制的にグループの最後に登録"
            "します\n");
        index = n;
    }
    for (QVSwitch* m : group.members) {
        if (m == button) {
            ReportWarning(
                "ボタングループに既に含まれているボタンを指定しました\nこのボタンは追加しませんで"
                "した\n");
            return;
        }
    }
    uint32_t p = static_cast<uint32_t>(group.pointer);
    if (p == n)
        group.pointer = static_cast<int32_t>(n + 1);
    else if (p >= index)
        group.pointer = static_cast<int32_t>(p + 1);
    group.members.insert(group.members.begin() + index, button);
}

void QVButton::RemoveGroupButton(QVButtonGroup& group, QVSwitch* button) {
    for (size_t k = 0; k < group.members.size(); ++k) {
        if (group.members[k] == button) {
            RemoveAt(group, k);
            return;
        }
    }
    ReportWarning(
        "ボタングループに含まれないボタンを指定しました\nこのボタンは削除しませんでした\n");
}

void QVButton::DeleteGroup(const std::string& name) {
    Groups().erase(name);
}

bool QVButton::IsGrouped(const QVSwitch* button) {
    for (auto& [name, g] : Groups())
        for (QVSwitch* m : g->members)
            if (m == button) return true;
    return false;
}

void QVButton::SetLock(bool lock) {
    for (auto& [name, b] : Table()) {
        if (lock) {
            b->state |= kSwLocked;
            continue;
        }
        b->state &= static_cast<uint8_t>(~kSwLocked);
        if (b->state != 0 && !(b->state & kSwInvalid)) b->SetTexture(b->state);
    }
}

namespace {
// One step of the cursor: back from the first member to the last (loop) or nowhere, on from the
// last to the first (loop) or nowhere. A pointer at no member (the end value, or below 0 after
// the pointed first member left) steps as from the end: back to the last member, on to the first
// (loop) or the last, so that a step never reads a member that is not there.
int32_t StepOnce(const QVButtonGroup& g, int32_t p, bool forward) {
    const int32_t n = static_cast<int32_t>(g.members.size());
    if (p < 0 || p >= n) return forward && g.loop ? 0 : n - 1;
    if (!forward) return p == 0 ? (g.loop ? n - 1 : 0) : p - 1;
    return p < n - 1 ? p + 1 : (g.loop ? 0 : n - 1);
}

// Where a cursor key takes the pointer: disabled members are passed over, so that the cursor
// never rests on one (it cannot be pointed without losing its own state); when no enabled
// member lies that way the pointer stays.
int32_t CursorTarget(const QVButtonGroup& g, bool forward) {
    int32_t p = g.pointer;
    for (size_t k = 0; k < g.members.size(); ++k) {
        const int32_t q = StepOnce(g, p, forward);
        if (q == p) break;  // held at an end
        p = q;
        if (!(g.members[static_cast<size_t>(p)]->state & kSwInvalid)) return p;
    }
    return g.pointer;
}
}  // namespace

void QVButton::UpdateGroup(QVButtonGroup& g) {
    const uint32_t n = static_cast<uint32_t>(g.members.size());
    const int32_t p0 = g.pointer;
    bool moved = false;
    if (g.previous.Match() >= 0) {
        g.pointer = CursorTarget(g, false);
        moved = true;
    }
    if (g.next.Match() >= 0) {
        g.pointer = CursorTarget(g, true);
        moved = true;
    }
    for (uint32_t i = 0; i < n; ++i) {
        QVSwitch& m = *g.members[i];
        const int h = m.CheckHit(false);
        const uint8_t s = GetState(m);
        const bool isP = static_cast<int32_t>(i) == g.pointer;
        if (g.mouseMove) {
            if (moved) {
                VESKRECT r;
                if (isP && m.GetPosition(r)) {
                    auto& in = QVInput::State();
                    in.mouseX = static_cast<int32_t>(std::trunc(r.x + r.w * 0.5f));
                    in.mouseY = static_cast<int32_t>(std::trunc(r.y + r.h * 0.5f));
                    QVInputSource::SetMousePos(in.mouseX, in.mouseY);
                }
            } else if (h == 2 && (s & kSwPointed) && !isP) {
                g.pointer = static_cast<int32_t>(i);
            }
        } else if (s & kSwInvalid) {
            // A disabled member keeps its state for when it is enabled again.
        } else if (moved) {
            // A cursor held at an end (loop off) keeps its member pointed: giving it its own
            // pointed state as the stay would turn it off in its check.
            if (isP && g.pointer == p0 && (s & kSwPointed)) continue;
            if (isP) {
                m.stay = m.state;
                m.state = static_cast<uint8_t>(s | kSwPointed);
            } else if (static_cast<int32_t>(i) == p0 && (s & kSwPointed)) {
                m.stay = m.state;
                m.state = static_cast<uint8_t>(s & ~kSwPointed);
            }
        } else if (h == 2 && (s & kSwPointed) && !isP) {
            if (static_cast<uint32_t>(g.pointer) < n) {
                QVSwitch& old = *g.members[static_cast<uint32_t>(g.pointer)];
                if (!(old.state & kSwInvalid)) {
                    old.stay = old.state;
                    old.state = static_cast<uint8_t>(old.state & ~kSwPointed);
                }
            }
            g.pointer = static_cast<int32_t>(i);
        }
    }
}

// [SECTION] per frame

bool QVButton::Execute() {
    for (auto& [name, g] : Groups()) UpdateGroup(*g);
    // Neither check reads the group flag, so the membership search (every member of every
    // group, per button) is not made for it.
    for (auto& [name, b] : Table())
        if (!b->CheckState(false)) return false;
    return true;
}
