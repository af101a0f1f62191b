// Selection lists: the manager's settings, the building of a list out of layers, texts and
// buttons, its frame-by-frame run, and its release.
#include "engine/widgets/select.h"

#include <algorithm>
#include <new>

#include "engine/display/text.h"
#include "engine/script/control.h"
#include "engine/script/function.h"
#include "engine/script/reporters.h"
#include "engine/script/system.h"
#include "engine/script/variable.h"
#include "engine/widgets/button.h"
#include "engine/widgets/input.h"
#include "shared/text_utils.h"

namespace {

constexpr uint32_t kMaxChoices = 10;

// Deletes what the picture names and leaves it none. The reference is emptied first, since the
// deletion tells every holder, this list among them.
void DeleteImage(QVImage& image) {
    QVImage copy = image;
    image = QVImage{};
    if (copy.layer)
        QVLayer::Delete(QVImage::LayerOf(copy), false, true);
    else if (copy.animation)
        QVAnimation::Delete(QVImage::AnimationOf(copy));
}

// True while the picture (an animation: its layer) still moves or fades.
bool Busy(const QVImage& image) {
    return QVImage::GetLayerState(image) || QVImage::GetBaseLayerState(image);
}

// A blank picture of one pixel at depth 1000 in one colour: the default look of a choice.
bool BlankImage(const std::string& name, uint32_t argb, QVImage& out) {
    QVLayerHandle made;
    if (!QVLayer::CreateFromFileEx(made, name, nullptr, 1000, false, 0, 1, 1, nullptr)) {
        ReportInternalError("QVLayer::CreateFromFile(2) レイヤー作成に失敗\n");
        return false;
    }
    out.layer = &*made;
    out.animation = nullptr;
    return QVLayer::ColorFill(made, nullptr, argb, true);
}

// A copy of the select picture under a new name, drawing the same part of its source.
bool CopyImage(const QVImage& source, const std::string& name, QVImage& out) {
    if (!QVImage::CreateFromImageRect(source, name, nullptr, out)) return false;
    if (source.layer) {
        float cut[4];
        QVImage::GetFRect(source, cut);
        QVImage::SetFRect(out, cut);
    }
    return true;
}

bool NewName(std::string& name, const char* message) {
    if (QVSystem::GetOriginalString(name)) return true;
    ReportInternalError("%s", message);
    return false;
}

// Gives a new choice text the select style.
bool ApplyStyle(QVTextLayer& t, const QVSelectSetting& s) {
    if (!t.font.CreateFont(s.face, static_cast<int32_t>(s.size), s.bold, s.italic)) return false;
    t.color = s.color;
    t.form = s.form;
    t.arrangement = s.arrangement;
    t.antialias = s.antialias;
    t.charaSpace = s.charaSpace;
    t.lineSpace = s.lineSpace;
    t.autoLineSpace = s.autoLineSpace;
    t.proportional = s.proportional;
    t.lineSize = s.lineSize;
    t.shadowColor = s.shadowColor;
    t.shadowX = s.shadowX;
    t.shadowY = s.shadowY;
    for (int i = 0; i < 3; ++i) t.angles[i] = static_cast<uint32_t>(s.angles[i]);
    t.forceFullWidth = s.forceFullWidth;
    t.tabSize = s.tabSize;
    if (!t.rubyFont.CreateFont(s.rubyFace, static_cast<int32_t>(s.rubySize), s.rubyBold,
                               s.rubyItalic))
        return false;
    t.rubyColor = s.rubyColor;
    t.rubyAntialias = s.rubyAntialias;
    t.rubyArrangement = s.rubyArrangement;
    t.rubyShadowColor = s.rubyShadowColor;
    t.rubyShadowX = s.rubyShadowX;
    t.rubyShadowY = s.rubyShadowY;
    t.rubyOn = s.rubyOn;
    return true;
}

double AlphaOf(uint32_t argb) {
    return static_cast<double>(argb >> 24);
}

// The variable named by the target, looked up again (it may have gone meanwhile); null when
// it no longer exists. Reports nothing.
QVVariable* Resolve(const QVSelectTarget& target) {
    QVVariable* v = nullptr;
    if (!QVVariable::Search(target.name, &v)) return nullptr;
    for (int32_t s : target.subscripts) {
        if (!v->IsArray() || s < 1 || static_cast<uint32_t>(s) > v->GetArraySize()) return nullptr;
        v = &v->Element(static_cast<uint32_t>(s - 1));
    }
    return v;
}

}  // namespace

// [SECTION] the result variable

std::string QVSelectTarget::Spelled() const {
    std::string text = name;
    for (int32_t s : subscripts) text += "@" + std::to_string(s);
    return text;
}

bool QVSelectTarget::FromSpelled(const std::string& text, QVSelectTarget& out) {
    // The name ends at the first "@" that is a character of its own, not a kanji's second byte.
    size_t at = 0;
    while (at < text.size() && text[at] != '@')
        at += IsSjisLeadByte(static_cast<uint8_t>(text[at])) && at + 1 < text.size() ? 2 : 1;
    QVSelectTarget target;
    target.name = text.substr(0, at);
    if (target.name.empty()) return false;
    // Then each subscript: "@" and a number from 1.
    while (at < text.size()) {
        const size_t end = std::min(text.find('@', at + 1), text.size());
        const std::string digits = text.substr(at + 1, end - at - 1);
        if (digits.empty() || digits.size() > 9 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        const int32_t subscript = std::stoi(digits);
        if (subscript < 1) return false;
        target.subscripts.push_back(subscript);
        at = end;
    }
    out = std::move(target);
    return true;
}

// [SECTION] the list

void QVSelect::Clear() {
    items.clear();
    group.clear();
    target = QVSelectTarget{};
    hasTarget = false;
    result = -1;
    delivered = false;
    held = -1;
    for (uint32_t& s : state) s = 0;
}

bool QVSelect::Set(const QVSelectInputs& in) {
    Clear();
    cancel = 0;
    QVButtonGroup* g = nullptr;
    if (!NewName(group, "QVSelect::Set(2) ボタングループ用名取得に失敗\n")) return false;
    if (!QVButton::CreateButtonGroup(group, &g)) {
        group.clear();
        return false;
    }
    g->previous = *in.previous;
    g->next = *in.next;
    g->loop = in.loop;
    g->mouseMove = in.mouseMove;
    const std::vector<std::string>& texts = *in.texts;
    for (size_t i = 0; i < texts.size(); ++i) {
        QVSelectItem item;
        std::string name;
        if (!NewName(name, "QVSelect::Set(4) レイヤー用名取得に失敗\n")) return false;
        bool made = QVImage::IsValid(in.selected) ? CopyImage(in.selected, name, item.selected)
                                                  : BlankImage(name, 0x7F0000FFu, item.selected);
        // What was made so far is the list's, so that its release finds it.
        items.push_back(item);
        if (!made) return false;
        if (!NewName(name, "QVSelect::Set(6) レイヤー用名取得に失敗\n")) return false;
        made = QVImage::IsValid(in.notSelected)
                   ? CopyImage(in.notSelected, name, items.back().notSelected)
                   : BlankImage(name, 0, items.back().notSelected);
        if (!made) return false;
        QVSelectItem& it = items.back();
        it.text = texts[i];
        if (in.labels) it.label = (*in.labels)[i];
        if (!NewName(name, "QVSelect::Set(8) テキストレイヤー用名取得に失敗\n")) return false;
        QVTextLayer* t = nullptr;
        if (!QVText::Create(name, 1000, true, true, &t)) {
            ReportInternalError("QVSelect::Set(10) テキストレイヤーの作成に失敗\n");
            return false;
        }
        it.textObject = name;
        if (!ApplyStyle(*t, in.style)) return false;
        if (!(in.style.form & kFormHorizontal))
            t->SetPosition(static_cast<float>(in.style.size), 0);
        if (!t->SetText(it.text, kClickWaitKeep, 0, 0)) return false;
        if (!NewName(name, "QVSelect::Set(12) ボタン用名取得に失敗\n")) return false;
        // Slots: on, on_point and off_point show the selected picture, off the other one.
        const std::string sel =
            it.selected.layer ? it.selected.layer->first : it.selected.animation->first;
        const std::string off =
            it.notSelected.layer ? it.notSelected.layer->first : it.notSelected.animation->first;
        const std::string* pictures[5] = {&sel, &sel, &off, &sel, nullptr};
        QVSwitch* b = CreateButton(name, pictures, nullptr, kSwitchMoment);
        if (!b) return false;
        it.button = name;
        b->keys = *in.decide;
        const QVSelectLayout& l = (*in.layout)[i];
        it.start = l.start;
        it.shown = l.shown;
        it.end = l.end;
        it.offsetX = in.offsetX;
        it.offsetY = in.offsetY;
        it.appear = it.disappear = QVSelectMotion{};
        QVButton::SetGroupButton(*g, static_cast<uint32_t>(i), b);
    }
    if (in.target) {
        target = *in.target;
        hasTarget = true;
    }
    return true;
}

void QVSelect::Start(const std::vector<QVSelectMotion>& appear,
                     const std::vector<QVSelectMotion>& disappear) {
    for (size_t i = 0; i < items.size(); ++i) {
        QVSelectItem& it = items[i];
        it.appear = i < appear.size() ? appear[i] : QVSelectMotion{};
        it.disappear = i < disappear.size() ? disappear[i] : QVSelectMotion{};
        if (QVSwitch* b = SearchButton(it.button)) {
            b->MovePosition(it.start, 0);
            b->state |= kSwInvalid;
        }
        if (QVTextLayer* t = QVText::Search(it.textObject))
            t->MovePosition(it.start.x, it.start.y, 0);
        state[i] = 0;
    }
}

// One step of every choice a frame. The steps that wait for all choices (3 and 9) count the
// choices that stood there when the frame began, so a choice that arrives late holds the
// others; a result found in a frame moves every choice on, and the first one found counts.
bool QVSelect::Execute(bool& finished) {
    const size_t n = items.size();
    size_t shownCount = 0, doneCount = 0;
    uint32_t before[10];
    for (size_t i = 0; i < n; ++i) before[i] = state[i];
    for (size_t i = 0; i < n; ++i) {
        // A choice moved on by another one in this frame takes its own step in the next.
        if (state[i] != before[i]) continue;
        QVSelectItem& it = items[i];
        QVSwitch* b = SearchButton(it.button);
        QVTextLayer* t = QVText::Search(it.textObject);
        const double textAlpha = t ? AlphaOf(t->color) : 0.0;
        switch (state[i]) {
            case 0:
            case 5: {
                uint32_t& delay = state[i] == 0 ? it.appear.delay : it.disappear.delay;
                if (delay == 0)
                    state[i] += 1;
                else
                    --delay;
                break;
            }
            case 1:
            case 6: {
                const bool in = state[i] == 1;
                const QVSelectMotion& m = in ? it.appear : it.disappear;
                const VESKRECT& to = in ? it.shown : it.end;
                const auto move = static_cast<int32_t>(m.move);
                const auto fade = static_cast<int32_t>(m.fade);
                if (b) b->MovePosition(to, move);
                if (t) t->MovePosition(to.x + it.offsetX, to.y + it.offsetY, move);
                if (in) {
                    if (b) FadeImage(b->images[kImgOff], 255.0, fade);
                    if (t) t->MoveAlpha(textAlpha, 0.0, fade);
                } else {
                    if (b) b->FadeAll(0.0, fade);
                    if (t) t->MoveAlpha(0.0, textAlpha, fade);
                }
                state[i] += 1;
                break;
            }
            case 2:
            case 7:
                if (Busy(it.selected) || Busy(it.notSelected)) break;
                if (state[i] == 7 && b) b->state |= kSwInvalid;
                state[i] += 1;
                break;
            case 3:
                if (++shownCount < n) break;
                for (size_t k = 0; k < n; ++k) {
                    if (QVSwitch* m = SearchButton(items[k].button)) {
                        m->state &= static_cast<uint8_t>(~kSwInvalid);
                        // The list faded the off picture in itself: the button takes it as the
                        // picture it shows, so that its first check fades it out when the
                        // choice is pointed (the pointer resting on it) instead of leaving it
                        // over the selected one.
                        m->shown = kImgOff;
                        const uint8_t s = static_cast<uint8_t>(m->state & ~kSwLocked);
                        if (s != 0) m->SetTexture(s);
                    }
                    state[k] = 4;
                }
                break;
            case 4: {
                if (cancel)
                    result = -1;
                else if (held >= 0)
                    result = held;
                else if (b && (b->state & kSwOn))
                    result = static_cast<int32_t>(i);
                else
                    break;
                for (size_t k = 0; k < n; ++k) {
                    if (QVSwitch* m = SearchButton(items[k].button)) {
                        if (!(m->state & kSwInvalid)) m->state = kSwOff;
                        m->SetTexture(kSwOff);
                        m->state |= kSwInvalid;
                        // From here the list fades the pictures itself; the invalid look of the
                        // next checks must not cut that fade short.
                        m->shown = -1;
                    }
                    state[k] = 5;
                }
                break;
            }
            case 8:
                if (!delivered) {
                    delivered = true;
                    if (!hasTarget) {
                        if (!cancel && result >= 0 && !GotoLabelNow(items[result].label)) {
                            ReportInternalError("QVSelect::Execute(1) 移動実行に失敗\n");
                            return false;
                        }
                    } else if (QVVariable* v = Resolve(target)) {
                        const int32_t chosen = cancel ? 0 : result + 1;
                        if (v->IsNumber() && !v->IsArray())
                            QVVariable::SetValue(v, std::string(), chosen);
                        else if (!v->IsNumber())
                            QVVariable::SetString(v, std::to_string(chosen));
                    }
                }
                state[i] = 9;
                break;
            case 9:
                if (++doneCount < n) break;
                Release();
                Clear();
                finished = true;
                return true;
        }
    }
    return true;
}

void QVSelect::NotePress() {
    if (held >= 0) return;
    for (size_t i = 0; i < items.size(); ++i) {
        if (state[i] != 4) return;
        const QVSwitch* b = SearchButton(items[i].button);
        if (b && (b->state & kSwOn)) {
            held = static_cast<int32_t>(i);
            return;
        }
    }
}

void QVSelect::Release() {
    for (QVSelectItem& it : items) {
        DeleteImage(it.selected);
        DeleteImage(it.notSelected);
        auto& texts = QVText::Table();
        auto t = texts.find(it.textObject);
        if (t != texts.end()) {
            t->second->Release();
            texts.erase(t);
        }
        QVButton::Delete(it.button);
    }
    if (!group.empty()) QVButton::DeleteGroup(group);
    group.clear();
}

// [SECTION] the manager

QVSelectMgr::Data& QVSelectMgr::Flags() {
    static Data data;
    return data;
}

bool QVSelectMgr::SuspendForCall() {
    Data& d = Flags();
    if (!d.list || !d.active) return false;
    d.active = 0;
    return true;
}

void QVSelectMgr::ResumeAfterCall() {
    Flags().active = 1;
}

namespace {

// A hidden key group of the named keys, bound to the set with now_push.
bool InitOneKey(QVKeySet& set, std::initializer_list<const char*> keys) {
    std::string name;
    if (!QVSystem::GetOriginalString(name)) {
        ReportInternalError("InitOneKey(2) キーグループ名取得に失敗\n");
        return false;
    }
    QVKeyGroup* g = QVInput::CreateKeyGroup(name);
    if (!g) {
        ReportInternalError("InitOneKey(4) キーグループの作成に失敗\n");
        return false;
    }
    for (const char* key : keys) {
        uint8_t code = GetKeyCode(key);
        if (code == 0) {
            ReportInternalError("InitOneKey(6) キーコード取得に失敗\n");
            return false;
        }
        g->AddKey(code);
    }
    return set.Add(g, kKeyNowPush);
}

void ReleaseList(QVSelectMgr::Data& d) {
    if (!d.list) return;
    // Taken out first: the deletions below call back into the manager.
    std::unique_ptr<QVSelect> list = std::move(d.list);
    list->Release();
}

void ZeroMotions(std::vector<std::vector<QVSelectMotion>>& table) {
    table.clear();
    for (uint32_t n = 1; n <= kMaxChoices; ++n) table.emplace_back(n);
}

}  // namespace

void QVSelectMgr::Init() {
    Data& d = Flags();
    d.decide.clear();
    d.previous.clear();
    d.next.clear();
    d.list.reset();
    InitDefaultKeys();
    d.selected.reset();
    d.notSelected.reset();
    d.layoutFixed = 0;
    d.loop = 1;
    d.mouseMove = 0;
    d.active = 1;
    d.offsetX = d.offsetY = 0;
    CopyDefaultText();
    ZeroMotions(d.appear);
    ZeroMotions(d.disappear);
    BuildDefaultLayout();
}

bool QVSelectMgr::InitDefaultKeys() {
    Data& d = Flags();
    return InitOneKey(d.decide, {"KEY_ENTER", "KEY_NUM_ENTER", "MOUSE_LEFT"}) &&
           InitOneKey(d.previous, {"KEY_UP", "KEY_RIGHT"}) &&
           InitOneKey(d.next, {"KEY_DOWN", "KEY_LEFT"});
}

// Horizontal: strips across the screen one line high, 10 pixels apart, the column centred.
// Vertical: strips from top to bottom, the first rightmost, the row centred.
void QVSelectMgr::BuildDefaultLayout() {
    Data& d = Flags();
    const auto& sys = QVSystem::State();
    const int32_t s = static_cast<int32_t>(d.style.size);
    d.layouts.clear();
    for (int32_t n = 1; n <= static_cast<int32_t>(kMaxChoices); ++n) {
        const int32_t total = n * s + 10 * (n - 1);
        const int32_t half = total / 2;
        std::vector<QVSelectLayout> entry;
        const bool horizontal = (d.style.form & kFormHorizontal) != 0;
        float p = horizontal ? static_cast<float>(sys.height / 2 - half)
                             : static_cast<float>(sys.width / 2 + half - s);
        const float step = static_cast<float>(s + 10);
        for (int32_t i = 0; i < n; ++i) {
            VESKRECT r =
                horizontal ? VESKRECT{0, p, static_cast<float>(sys.width), static_cast<float>(s)}
                           : VESKRECT{p, 0, static_cast<float>(s), static_cast<float>(sys.height)};
            entry.push_back(QVSelectLayout{r, r, r});
            p = horizontal ? p + step : p - step;
        }
        d.layouts.push_back(std::move(entry));
    }
}

bool QVSelectMgr::CopyDefaultText() {
    const QVTextStyle& t = QVText::DefaultStyle();
    QVSelectSetting& s = Flags().style;
    s.face = t.font.face;
    s.size = static_cast<uint32_t>(t.font.size);
    s.bold = t.font.bold;
    s.italic = t.font.italic;
    s.color = t.color;
    s.form = t.form;
    s.arrangement = t.arrangement;
    s.antialias = t.antialias;
    s.charaSpace = t.charaSpace;
    s.lineSpace = t.lineSpace;
    s.autoLineSpace = t.autoLineSpace;
    s.proportional = t.proportional;
    s.lineSize = t.lineSize;
    s.shadowColor = t.shadowColor;
    s.shadowX = t.shadowX;
    s.shadowY = t.shadowY;
    for (int i = 0; i < 3; ++i) s.angles[i] = QVTextLayer::AngleUnits(t.angles[i]);  // degrees
    s.forceFullWidth = t.forceFullWidth;
    s.tabSize = static_cast<uint32_t>(t.tabSize);
    s.rubyFace = t.rubyFont.face;
    s.rubySize = static_cast<uint32_t>(t.rubyFont.size);
    s.rubyBold = t.rubyFont.bold;
    s.rubyItalic = t.rubyFont.italic;
    s.rubyColor = t.rubyColor;
    s.rubyAntialias = t.rubyAntialias;
    s.rubyArrangement = t.rubyArrangement;
    s.rubyShadowColor = t.rubyShadowColor;
    s.rubyShadowX = t.rubyShadowX;
    s.rubyShadowY = t.rubyShadowY;
    s.rubyOn = t.rubyOn;
    return true;
}

namespace {

bool SetImage(std::unique_ptr<QVImage>& slot, const std::string& name, const char* memoryTag) {
    QVImage found;
    if (!QVImage::Create(name, found)) return false;
    if (!slot) slot.reset(new (std::nothrow) QVImage());
    if (!slot) {
        ReportInternalError(memoryTag);
        return false;
    }
    *slot = found;
    return true;
}

}  // namespace

bool QVSelectMgr::SetSelectedImage(const std::string& name) {
    return SetImage(Flags().selected, name, "QVSelectMgr::SetSelectedImage(2) メモリ確保に失敗\n");
}

bool QVSelectMgr::SetNotSelectedImage(const std::string& name) {
    return SetImage(Flags().notSelected, name,
                    "QVSelectMgr::SetNotSelectedImage(2) メモリ確保に失敗\n");
}

// After clear_select the tables are empty; a list built then gets the default layout and no
// motion rather than reading past an empty table.
bool QVSelectMgr::Set(const std::vector<std::string>* labels, const QVSelectTarget* target,
                      const std::vector<std::string>& texts) {
    Data& d = Flags();
    ReleaseList(d);
    if (texts.empty() || texts.size() > kMaxChoices) {
        ReportCountError("Set(1)");
        return false;
    }
    if (d.layouts.size() != kMaxChoices) BuildDefaultLayout();
    d.list = std::make_unique<QVSelect>();
    QVSelectInputs in;
    in.labels = labels;
    in.target = target;
    in.texts = &texts;
    if (d.selected) in.selected = *d.selected;
    if (d.notSelected) in.notSelected = *d.notSelected;
    in.decide = &d.decide;
    in.previous = &d.previous;
    in.next = &d.next;
    in.loop = d.loop;
    in.mouseMove = d.mouseMove;
    in.offsetX = d.offsetX;
    in.offsetY = d.offsetY;
    in.layout = &d.layouts[texts.size() - 1];
    in.style = d.style;
    if (d.list->Set(in)) return true;
    // A list that could not be built is never started: what it made goes at once.
    ReleaseList(d);
    return false;
}

bool QVSelectMgr::Start() {
    Data& d = Flags();
    if (!d.list) {
        ReportInternalError("QVSelectMgr::Start(2) 選択肢が設定されていないのに開始しようとした\n");
        return false;
    }
    const size_t n = d.list->items.size();
    static const std::vector<QVSelectMotion> kNone;
    auto entry = [n](const std::vector<std::vector<QVSelectMotion>>& table)
        -> const std::vector<QVSelectMotion>& {
        return n && n <= table.size() ? table[n - 1] : kNone;
    };
    d.list->Start(entry(d.appear), entry(d.disappear));
    return true;
}

bool QVSelectMgr::Execute(bool& mayRead) {
    Data& d = Flags();
    if (d.list && !d.active) d.list->NotePress();
    if (!d.list || !d.active) {
        mayRead = true;
        return true;
    }
    mayRead = false;
    bool finished = false;
    bool ok = d.list->Execute(finished);
    if (finished) d.list.reset();
    return ok;
}

void QVSelectMgr::ReleaseAll() {
    Data& d = Flags();
    ReleaseList(d);
    d.selected.reset();
    d.notSelected.reset();
    d.appear.clear();
    d.disappear.clear();
    d.layouts.clear();
    d.decide.clear();
    d.previous.clear();
    d.next.clear();
    d.offsetX = d.offsetY = 0;
    d.loop = 0;
}

void QVSelectMgr::ClearImage(const void* entry, bool isLayer) {
    Data& d = Flags();
    if (d.selected) QVImage::Detach(*d.selected, entry, isLayer);
    if (d.notSelected) QVImage::Detach(*d.notSelected, entry, isLayer);
    if (!d.list) return;
    for (QVSelectItem& it : d.list->items) {
        QVImage::Detach(it.selected, entry, isLayer);
        QVImage::Detach(it.notSelected, entry, isLayer);
    }
}
