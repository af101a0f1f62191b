// Selection commands: starting and cancelling a list, and the settings of the lists made after
// them (pictures, text offsets, the choice text style, keys, layouts and motions).
//
// Index
//   [SECTION] helpers
//   [SECTION] lists
//   [SECTION] pictures and offsets
//   [SECTION] text style
//   [SECTION] keys
//   [SECTION] layouts and motions
#include <cmath>

#include "engine/display/text_layer.h"
#include "engine/script/command.h"
#include "engine/script/func_set.h"
#include "engine/script/handlers.h"
#include "engine/script/reporters.h"
#include "engine/script/system.h"
#include "engine/widgets/input.h"
#include "engine/widgets/select.h"

namespace {

// [SECTION] helpers

const char kColorRange[] = "色に指定する数値は 0 以上 255 以下でなければなりません\n";
const char kAlphaRange[] = "不透明度に指定する数値は 0 以上 255 以下でなければなりません\n";
const char kMinimum[] = "%sに指定する数値は %i 以上でなければなりません\n";

uint32_t Count() {
    return QVCommand::GetParamCount();
}

QVSelectMgr::Data& Mgr() {
    return QVSelectMgr::Flags();
}

QVSelectSetting& Style() {
    return QVSelectMgr::Flags().style;
}

// The default layouts follow the font size and the form until select_rect fixes them.
void Relayout() {
    if (!Mgr().layoutFixed) QVSelectMgr::BuildDefaultLayout();
}

bool FontSize(uint32_t& out, const char* tag, uint32_t index) {
    int32_t v;
    if (!QVFuncSet::GetLongElement(nullptr, v, index, tag)) return false;
    if (v < 1) {
        ReportErrorAt("FontSize(1)", kMinimum, "フォントサイズ", 1);
        return false;
    }
    out = static_cast<uint32_t>(v);
    return true;
}

}  // namespace

// [SECTION] lists

// select TEXT, LABEL [, TEXT, LABEL ...] : up to ten choices, each jumping to its label.
bool ReadCmdSelect() {
    const uint32_t n = Count();
    // Choices come in pairs: an odd count is a wrong count, not a label missing inside.
    if (n < 2 || n > 20 || n % 2 != 0) return ReportCountError("ReadCmdSelect(1)");
    std::vector<std::string> texts, labels;
    for (uint32_t i = 0; i < n; i += 2) {
        std::string text, label;
        if (!QVFuncSet::GetStringElement(text, "ReadCmdSelect(2)", i)) return false;
        if (!QVFuncSet::GetStringElement(label, "ReadCmdSelect(3)", i + 1)) return false;
        texts.push_back(text);
        labels.push_back(label);
    }
    if (!QVSelectMgr::Set(&labels, nullptr, texts)) return false;
    return QVSelectMgr::Start();
}

// var_select TEXT [, TEXT ...], VARIABLE : up to ten choices; the variable receives the chosen
// position from 1, or 0 when the list is cancelled.
bool ReadCmdVarSelect() {
    const uint32_t n = Count();
    if (n < 2 || n > 11) return ReportCountError("ReadCmdVarSelect(1)");
    std::vector<std::string> texts;
    for (uint32_t i = 0; i + 1 < n; ++i) {
        std::string text;
        if (!QVFuncSet::GetStringElement(text, "ReadCmdVarSelect(2)", i)) return false;
        texts.push_back(text);
    }
    QVSelectTarget target;
    QVVariable* v = nullptr;
    if (!QVFuncSet::GetVariableSet(target.name, target.subscripts, n - 1, "ReadCmdVarSelect(3)"))
        return false;
    // The variable must exist now; it is looked up again when the result is written.
    if (!QVFuncSet::GetVariableElement(nullptr, "ReadCmdVarSelect(3)", v, n - 1)) return false;
    if (!QVSelectMgr::Set(nullptr, &target, texts)) return false;
    return QVSelectMgr::Start();
}

// select_cancel : only from a function that runs while a list waits; the list moves out once
// all its choices have appeared and delivers no choice.
bool ReadCmdSelectCancel() {
    if (Count() != 0) return ReportCountError("ReadCmdSelectCancel(1)");
    auto& d = Mgr();
    if (d.list && !d.active) {
        d.list->cancel = 1;
        return true;
    }
    ReportWarning("選択肢を実行していない状態でキャンセルをしようとしました\n");
    return false;
}

// [SECTION] pictures and offsets

// selected_image NAME / not_selected_image NAME : the layer or animation that the choices copy.
static bool SetSelectLayer(bool (*set)(const std::string&)) {
    if (Count() != 1) return ReportCountError("SetSelectLayer(2)");
    std::string name;
    if (!QVFuncSet::GetStringElement(name, "SetSelectLayer(1)", 0)) return false;
    return set(name);
}
bool ReadCmdSelectedImage() {
    return SetSelectLayer(QVSelectMgr::SetSelectedImage);
}
bool ReadCmdNotSelectedImage() {
    return SetSelectLayer(QVSelectMgr::SetNotSelectedImage);
}

// select_text_offset_x N / select_text_offset_y N : where a choice's text stands in its strip.
static bool SetSelectTextOffset(float& field) {
    if (Count() != 1) return ReportCountError("SetSelectTextOffset(2)");
    return QVFuncSet::GetFloatElement(field, "SetSelectTextOffset(1)", 0);
}
bool ReadCmdSelectTextOffsetX() {
    return SetSelectTextOffset(Mgr().offsetX);
}
bool ReadCmdSelectTextOffsetY() {
    return SetSelectTextOffset(Mgr().offsetY);
}

// [SECTION] text style

// select_font FACE, SIZE [, STYLE] / select_ruby_font : the word is read first.
static bool SelectNRFont(bool text) {
    const uint32_t n = Count();
    if (n != 2 && n != 3) return ReportCountError("SelectNRFont(4)");
    uint8_t bold = 0, italic = 0;
    if (n == 3 && !QVFuncSet::GetBoldItalic(bold, italic, "SelectNRFont(1)", 2)) return false;
    std::string face;
    uint32_t size;
    if (!QVFuncSet::GetStringElement(face, "SelectNRFont(2)", 0)) return false;
    if (!FontSize(size, "SelectNRFont(3)", 1)) return false;
    QVSelectSetting& s = Style();
    if (text) {
        s.face = face, s.size = size, s.bold = bold, s.italic = italic;
        Relayout();
    } else {
        s.rubyFace = face, s.rubySize = size, s.rubyBold = bold, s.rubyItalic = italic;
    }
    return true;
}
bool ReadCmdSelectFont() {
    return SelectNRFont(true);
}
bool ReadCmdSelectRubyFont() {
    return SelectNRFont(false);
}

static bool SelectNRFontFace(std::string& field) {
    if (Count() != 1) return ReportCountError("SelectNRFontFace(2)");
    return QVFuncSet::GetStringElement(field, "SelectNRFontFace(1)", 0);
}
bool ReadCmdSelectFontFace() {
    return SelectNRFontFace(Style().face);
}
bool ReadCmdSelectRubyFace() {
    return SelectNRFontFace(Style().rubyFace);
}

static bool SelectNRFontSize(uint32_t& field, bool relayout) {
    if (Count() != 1) return ReportCountError("SelectNRFontSize(2)");
    if (!FontSize(field, "SelectNRFontSize(1)", 0)) return false;
    if (relayout) Relayout();
    return true;
}
bool ReadCmdSelectFontSize() {
    return SelectNRFontSize(Style().size, true);
}
bool ReadCmdSelectRubySize() {
    return SelectNRFontSize(Style().rubySize, false);
}

static bool SelectNRFontBoldItalic(uint8_t& bold, uint8_t& italic) {
    if (Count() != 1) return ReportCountError("SelectNRFontBoldItalic(2)");
    return QVFuncSet::GetBoldItalic(bold, italic, "SelectNRFontBoldItalic(1)", 0);
}
bool ReadCmdSelectFontBoldItalic() {
    return SelectNRFontBoldItalic(Style().bold, Style().italic);
}
bool ReadCmdSelectRubyBoldItalic() {
    return SelectNRFontBoldItalic(Style().rubyBold, Style().rubyItalic);
}

// A colour command sets red, green and blue and keeps the alpha; an alpha command the reverse.
static bool SetFontColor(uint32_t& field) {
    if (Count() != 3) return ReportCountError("SetFontColor(4)");
    uint32_t c[3];
    static const char* const kTags[] = {"SetFontColor(1)", "SetFontColor(2)", "SetFontColor(3)"};
    for (uint32_t i = 0; i < 3; ++i)
        if (!QVFuncSet::GetColorElement(kTags[i], i, c[i], kColorRange)) return false;
    const uint32_t rgb = 0xFF000000u + c[0] * 65536 + c[1] * 256 + c[2];
    field = (field & 0xFF000000u) | (rgb & 0x00FFFFFFu);
    return true;
}
bool ReadCmdSelectFontColor() {
    return SetFontColor(Style().color);
}
bool ReadCmdSelectTextShadowColor() {
    return SetFontColor(Style().shadowColor);
}
bool ReadCmdSelectRubyColor() {
    return SetFontColor(Style().rubyColor);
}
bool ReadCmdSelectRubyShadowColor() {
    return SetFontColor(Style().rubyShadowColor);
}

static bool SetFontAlpha(uint32_t& field) {
    if (Count() != 1) return ReportCountError("SetFontAlpha(2)");
    uint32_t a;
    if (!QVFuncSet::GetColorElement("SetFontAlpha(1)", 0, a, kAlphaRange)) return false;
    field = (field & 0x00FFFFFFu) | (a << 24);
    return true;
}
bool ReadCmdSelectFontAlpha() {
    return SetFontAlpha(Style().color);
}
bool ReadCmdSelectTextShadowAlpha() {
    return SetFontAlpha(Style().shadowColor);
}
bool ReadCmdSelectRubyAlpha() {
    return SetFontAlpha(Style().rubyColor);
}
bool ReadCmdSelectRubyShadowAlpha() {
    return SetFontAlpha(Style().rubyShadowColor);
}

// HORIZONTAL replaces the form; a vertical word changes either its mark bits or its glyph bits
// and keeps the other half.
static void SetSelectTextForm(uint8_t v) {
    uint8_t& f = Style().form;
    if (v == kFormHorizontal)
        f = v;
    else if (v & 0x07)
        f = static_cast<uint8_t>((f & 0x38) | (v & 0x07) | 0x40);
    else
        f = static_cast<uint8_t>((v & 0x38) | (f & 0x07) | 0x40);
    Relayout();
}

// select_text_form WORD
bool ReadCmdSelectTextForm() {
    if (Count() != 1) return ReportCountError("ReadCmdSelectTextForm(2)");
    uint8_t v;
    if (!QVFuncSet::GetTextForm(v, "ReadCmdSelectTextForm(1)", 0)) return false;
    SetSelectTextForm(v);
    return true;
}

// select_text_arrangement LEFT_TOP | CENTER | RIGHT_BOTTOM
bool ReadCmdSelectTextArrangement() {
    if (Count() != 1) return ReportCountError("ReadCmdSelectTextArrangement(2)");
    return QVFuncSet::GetTextArrangement(Style().arrangement, "ReadCmdSelectTextArrangement(1)", 0);
}

static bool SetTextSize(float& field) {
    if (Count() != 1) return ReportCountError("SetTextSize(2)");
    return QVFuncSet::GetFloatElement(field, "SetTextSize(1)", 0);
}
bool ReadCmdSelectTextCharaSpace() {
    return SetTextSize(Style().charaSpace);
}
bool ReadCmdSelectTextLineSpace() {
    return SetTextSize(Style().lineSpace);
}
bool ReadCmdSelectTextAutoLineSpace() {
    return SetTextSize(Style().autoLineSpace);
}
bool ReadCmdSelectTextLineSize() {
    return SetTextSize(Style().lineSize);
}

static bool SelectNRShadowPosition(float& x, float& y) {
    if (Count() != 2) return ReportCountError("SelectNRShadowPosition(3)");
    float a, b;
    if (!QVFuncSet::GetFloatElement(a, "SelectNRShadowPosition(1)", 0)) return false;
    if (!QVFuncSet::GetFloatElement(b, "SelectNRShadowPosition(2)", 1)) return false;
    x = a, y = b;
    return true;
}
bool ReadCmdSelectTextShadowPosition() {
    return SelectNRShadowPosition(Style().shadowX, Style().shadowY);
}
bool ReadCmdSelectRubyShadowPosition() {
    return SelectNRShadowPosition(Style().rubyShadowX, Style().rubyShadowY);
}

// Whole degrees to steps of 65536 a turn (65535 for a full turn), keeping the sign.
static void SetSelectTextAngle(const int32_t degrees[3]) {
    for (int i = 0; i < 3; ++i) {
        auto units = static_cast<int64_t>(std::trunc(degrees[i] * 65535.0 / 360.0));
        Style().angles[i] = static_cast<int32_t>(units % 65536);
    }
}

// select_text_angle A1, A2, A3 (degrees)
bool ReadCmdSelectTextAngle() {
    if (Count() != 3) return ReportCountError("ReadCmdSelectTextAngle(4)");
    int32_t a[3];
    static const char* const kTags[] = {"ReadCmdSelectTextAngle(1)", "ReadCmdSelectTextAngle(2)",
                                        "ReadCmdSelectTextAngle(3)"};
    for (uint32_t i = 0; i < 3; ++i)
        if (!QVFuncSet::GetLongElement(nullptr, a[i], i, kTags[i])) return false;
    SetSelectTextAngle(a);
    return true;
}

// select_text_tab_size N (N >= 0)
bool ReadCmdSelectTextTabSize() {
    if (Count() != 1) return ReportCountError("ReadCmdSelectTextTabSize(2)");
    return QVFuncSet::GetULongElement("ReadCmdSelectTextTabSize(1)", 0, Style().tabSize, "サイズ");
}

// select_ruby_arrangement LEFT_TOP | CENTER | RIGHT_BOTTOM | JUSTIFY
bool ReadCmdSelectRubyArrangement() {
    if (Count() != 1) return ReportCountError("ReadCmdSelectRubyArrangement(2)");
    return QVFuncSet::GetRubyArrangement(Style().rubyArrangement, "ReadCmdSelectRubyArrangement(1)",
                                         0);
}

// [SECTION] keys

// select_key GROUP, STATE [, GROUP, STATE ...] and its previous and next twins: the whole set
// is replaced, and only when every pair could be read.
static bool SetSelectKey(QVKeySet& set) {
    const uint32_t n = Count();
    if (n % 2 != 0) return ReportCountError("SetSelectKey(1)");
    QVKeySet read;
    for (uint32_t i = 0; i < n; i += 2) {
        std::string name;
        uint8_t state;
        if (!QVFuncSet::GetStringElement(name, "SetSelectKey(2)", i)) return false;
        QVKeyGroup* g = QVInput::SearchKeyGroup(name);
        if (!g) {
            ReportErrorAt("SetSelectKey(4)", "キーグループ \"%s\" は未定義です\n", name.c_str());
            return false;
        }
        if (!QVFuncSet::GetKeyState(state, "SetSelectKey(3)", i + 1)) return false;
        if (!read.Add(g, state)) return false;
    }
    set = read;
    return true;
}
bool ReadCmdSelectKey() {
    return SetSelectKey(Mgr().decide);
}
bool ReadCmdSelectPrevKey() {
    return SetSelectKey(Mgr().previous);
}
bool ReadCmdSelectNextKey() {
    return SetSelectKey(Mgr().next);
}

// select_delete_key GROUP [, GROUP ...] and its twins: a group the set does not hold ends the
// command; groups removed before it stay removed.
static bool SelectDeleteKey(QVKeySet& set) {
    if (Count() < 1) return ReportCountError("SelectDeleteKey(1)");
    for (uint32_t i = 0; i < Count(); ++i) {
        std::string name;
        if (!QVFuncSet::GetStringElement(name, "SelectDeleteKey(2)", i)) return false;
        QVKeyGroup* g = QVInput::SearchKeyGroup(name);
        if (!g) {
            ReportErrorAt("SelectDeleteKey(3)", "キーグループ \"%s\" は未定義です\n", name.c_str());
            return false;
        }
        if (!set.Remove(g)) return false;
    }
    return true;
}
bool ReadCmdSelectDeleteKey() {
    return SelectDeleteKey(Mgr().decide);
}
bool ReadCmdSelectDeletePrevKey() {
    return SelectDeleteKey(Mgr().previous);
}
bool ReadCmdSelectDeleteNextKey() {
    return SelectDeleteKey(Mgr().next);
}

// [SECTION] layouts and motions

namespace {

// Both tables hold an entry per choice count again (they are empty after clear_select).
void EnsureTables() {
    auto& d = Mgr();
    if (d.layouts.size() != 10) QVSelectMgr::BuildDefaultLayout();
    for (auto* table : {&d.appear, &d.disappear}) {
        if (table->size() == 10) continue;
        table->clear();
        for (size_t n = 1; n <= 10; ++n) table->emplace_back(n);
    }
}

}  // namespace

// select_rect X, Y, W, H (start), X, Y, W, H (shown), X, Y, W, H (end) per choice, 1 to 10
// choices: the layout for that many choices, fixed from now on.
bool ReadCmdSelectRect() {
    const uint32_t n = Count();
    if (n == 0 || n % 12 != 0 || n > 120) return ReportCountError("ReadCmdSelectRect(1)");
    std::vector<QVSelectLayout> entry(n / 12);
    int32_t index = -1;
    for (QVSelectLayout& l : entry) {
        for (VESKRECT* r : {&l.start, &l.shown, &l.end})
            if (!QVFuncSet::GetVESKRECTElement("ReadCmdSelectRect(2)", index, *r)) return false;
    }
    EnsureTables();
    Mgr().layouts[entry.size() - 1] = std::move(entry);
    Mgr().layoutFixed = 1;
    return true;
}

// Two records a choice, appear then disappear; the delays become frames at the frame rate in
// force now, the move and fade times stay milliseconds.
static void SetSelectMotion(const std::vector<QVSelectMotion>& records) {
    const size_t n = records.size() / 2;
    const double perMs = QVSystem::State().frameRate / 1000.0;
    std::vector<QVSelectMotion> in(n), out(n);
    for (size_t i = 0; i < n; ++i) {
        in[i] = records[2 * i];
        out[i] = records[2 * i + 1];
        in[i].delay = static_cast<uint32_t>(perMs * in[i].delay);
        out[i].delay = static_cast<uint32_t>(perMs * out[i].delay);
    }
    EnsureTables();
    Mgr().appear[n - 1] = std::move(in);
    Mgr().disappear[n - 1] = std::move(out);
}

// select_motion per choice: appear delay, move, fade, disappear delay, move, fade (ms).
bool ReadCmdSelectMotion() {
    const uint32_t n = Count();
    if (n == 0 || n % 6 != 0 || n > 60) return ReportCountError("ReadCmdSelectMotion(1)");
    std::vector<QVSelectMotion> records(n / 3);
    static const char* const kTags[] = {"ReadCmdSelectMotion(2)", "ReadCmdSelectMotion(3)",
                                        "ReadCmdSelectMotion(4)"};
    for (uint32_t i = 0; i < n; ++i) {
        int32_t ms;
        if (!QVFuncSet::GetTimeElement(ms, kTags[i % 3], i)) return false;
        QVSelectMotion& m = records[i / 3];
        (i % 3 == 0 ? m.delay : i % 3 == 1 ? m.move : m.fade) = static_cast<uint32_t>(ms);
    }
    SetSelectMotion(records);
    return true;
}
