// The text style commands (text_ on "0text", default_text_ on the default style), the click-wait
// commands and the text log commands. A wrong parameter count changes nothing; then the
// parameters are read in order, then "0text" is looked up, then the value is written.
//
// Index
//   [SECTION] helpers
//   [SECTION] flags          on/off commands without parameters
//   [SECTION] form and keys
//   [SECTION] fonts and colours
//   [SECTION] layout and timing
//   [SECTION] line breaking
//   [SECTION] click-wait
//   [SECTION] text log
#include "engine/display/text_commands.h"

#include "engine/display/text.h"
#include "engine/display/text_log.h"
#include "engine/script/command.h"
#include "engine/script/func_set.h"
#include "engine/script/reporters.h"
#include "engine/script/system.h"
#include "engine/script/variable.h"
#include "engine/widgets/input.h"

namespace {

// [SECTION] helpers

const char kCountError[] = "コマンドパラメータの指定数が間違っています\n";
const char kMinimum[] = "%sに指定する数値は %i 以上でなければなりません\n";
const char kColorRange[] = "色に指定する数値は 0 以上 255 以下でなければなりません\n";
const char kAlphaRange[] = "不透明度に指定する数値は 0 以上 255 以下でなければなりません\n";

uint32_t Count() {
    return QVCommand::GetParamCount();
}

bool CountIs(uint32_t n) {
    if (Count() != n) {
        ReportError(kCountError);
        return false;
    }
    return true;
}

// "0text", or the error that it has been released.
QVTextLayer* Text0() {
    QVTextLayer* t = QVText::Search("0text");
    if (!t) ReportError("テキストレイヤーが削除されています\n");
    return t;
}

QVTextStyle& Default() {
    return QVText::DefaultStyle();
}

bool GetInt(int32_t& out, const char* tag, uint32_t index, int32_t minimum, const char* label) {
    if (!QVFuncSet::GetLongElement(nullptr, out, index, tag)) return false;
    if (out < minimum) {
        ReportError(kMinimum, label, minimum);
        return false;
    }
    return true;
}

// A command without parameters that writes one flag of "0text".
template <typename F>
bool TextFlag(F apply) {
    if (!CountIs(0)) return false;
    QVTextLayer* t = Text0();
    if (!t) return false;
    apply(*t);
    return true;
}

// The same on the default style.
template <typename F>
bool DefaultFlag(F apply) {
    if (!CountIs(0)) return false;
    apply(Default());
    return true;
}

// One float parameter for "0text" or the default.
template <typename F>
bool OneFloat(bool text, const char* tag, F apply) {
    if (!CountIs(1)) return false;
    float v;
    if (!QVFuncSet::GetFloatElement(v, tag, 0)) return false;
    if (!text) return apply(nullptr, v), true;
    QVTextLayer* t = Text0();
    if (!t) return false;
    apply(t, v);
    return true;
}

}  // namespace

// [SECTION] flags

#define QV_TEXT_FLAG(Name, field, value)                          \
    bool Name() {                                                 \
        return TextFlag([](QVTextLayer& t) { t.field = value; }); \
    }
#define QV_DEFAULT_FLAG(Name, field, value)                          \
    bool Name() {                                                    \
        return DefaultFlag([](QVTextStyle& s) { s.field = value; }); \
    }

QV_TEXT_FLAG(ReadCmdTextForceViewKeyOn, forceViewKeyOn, 1)
QV_TEXT_FLAG(ReadCmdTextForceViewKeyOff, forceViewKeyOn, 0)
QV_TEXT_FLAG(ReadCmdTextWaitKeyOn, waitKeyOn, 1)
QV_TEXT_FLAG(ReadCmdTextWaitKeyOff, waitKeyOn, 0)
QV_TEXT_FLAG(ReadCmdTextFontAntialiasOn, antialias, 1)
QV_TEXT_FLAG(ReadCmdTextFontAntialiasOff, antialias, 0)
QV_TEXT_FLAG(ReadCmdTextRubyAntialiasOn, rubyAntialias, 1)
QV_TEXT_FLAG(ReadCmdTextRubyAntialiasOff, rubyAntialias, 0)
QV_TEXT_FLAG(ReadCmdTextRubyOn, rubyOn, 1)
QV_TEXT_FLAG(ReadCmdTextRubyOff, rubyOn, 0)
QV_TEXT_FLAG(ReadCmdTextProportional, proportional, 1)
QV_TEXT_FLAG(ReadCmdTextTypewriter, proportional, 0)
QV_TEXT_FLAG(ReadCmdTextAutoLineResizeOn, autoLineResize, 1)
QV_TEXT_FLAG(ReadCmdTextAutoLineResizeOff, autoLineResize, 0)
QV_TEXT_FLAG(ReadCmdTextForceZenkakuOn, forceFullWidth, 1)
QV_TEXT_FLAG(ReadCmdTextForceZenkakuOff, forceFullWidth, 0)
QV_TEXT_FLAG(ReadCmdTextForceNewLineOn, forceNewLine, 1)
QV_TEXT_FLAG(ReadCmdTextForceNewLineOff, forceNewLine, 0)
QV_TEXT_FLAG(ReadCmdTextSkipSpaceOn, skipSpace, 1)
QV_TEXT_FLAG(ReadCmdTextSkipSpaceOff, skipSpace, 0)

QV_DEFAULT_FLAG(ReadCmdDefaultTextFontAntialiasOn, antialias, 1)
QV_DEFAULT_FLAG(ReadCmdDefaultTextFontAntialiasOff, antialias, 0)
QV_DEFAULT_FLAG(ReadCmdDefaultTextRubyAntialiasOn, rubyAntialias, 1)
QV_DEFAULT_FLAG(ReadCmdDefaultTextRubyAntialiasOff, rubyAntialias, 0)
QV_DEFAULT_FLAG(ReadCmdDefaultTextRubyOn, rubyOn, 1)
QV_DEFAULT_FLAG(ReadCmdDefaultTextRubyOff, rubyOn, 0)
QV_DEFAULT_FLAG(ReadCmdDefaultTextProportional, proportional, 1)
QV_DEFAULT_FLAG(ReadCmdDefaultTextTypewriter, proportional, 0)
QV_DEFAULT_FLAG(ReadCmdDefaultTextAutoLineResizeOn, autoLineResize, 1)
QV_DEFAULT_FLAG(ReadCmdDefaultTextAutoLineResizeOff, autoLineResize, 0)
QV_DEFAULT_FLAG(ReadCmdDefaultTextForceZenkakuOn, forceFullWidth, 1)
QV_DEFAULT_FLAG(ReadCmdDefaultTextForceZenkakuOff, forceFullWidth, 0)
QV_DEFAULT_FLAG(ReadCmdDefaultTextForceNewLineOn, forceNewLine, 1)
QV_DEFAULT_FLAG(ReadCmdDefaultTextForceNewLineOff, forceNewLine, 0)
QV_DEFAULT_FLAG(ReadCmdDefaultTextSkipSpaceOn, skipSpace, 1)
QV_DEFAULT_FLAG(ReadCmdDefaultTextSkipSpaceOff, skipSpace, 0)

#undef QV_TEXT_FLAG
#undef QV_DEFAULT_FLAG

bool ReadCmdTextRubyAllOn() {
    if (!CountIs(0)) return false;
    QVText::SetRubyAll(true);
    return true;
}

bool ReadCmdTextRubyAllOff() {
    if (!CountIs(0)) return false;
    QVText::SetRubyAll(false);
    return true;
}

// [SECTION] form and keys

// text_form FORM / default_text_form FORM: both look "0text" up first.
static bool NDTextForm(bool text) {
    QVTextLayer* t = Text0();
    if (!t || !CountIs(1)) return false;
    uint8_t form;
    if (!QVFuncSet::GetTextForm(form, "NDTextForm(1)", 0)) return false;
    if (text)
        t->SetForm(form);
    else
        QVText::SetDefaultForm(form);
    return true;
}
bool ReadCmdTextForm() {
    return NDTextForm(true);
}
bool ReadCmdDefaultTextForm() {
    return NDTextForm(false);
}

// text_arrangement ARRANGEMENT / default_text_arrangement ARRANGEMENT
static bool NDTextArrangement(bool text) {
    QVTextLayer* t = Text0();
    if (!t || !CountIs(1)) return false;
    uint8_t v;
    if (!QVFuncSet::GetTextArrangement(v, "NDTextArrangement(1)", 0)) return false;
    (text ? t->arrangement : Default().arrangement) = v;
    return true;
}
bool ReadCmdTextArrangement() {
    return NDTextArrangement(true);
}
bool ReadCmdDefaultTextArrangement() {
    return NDTextArrangement(false);
}

// text_force_view_key GROUP, STATE [, GROUP, STATE ...] / text_wait_key the same
static bool TextSetKey(bool wait) {
    QVTextLayer* t = Text0();
    if (!t) return false;
    uint32_t n = Count();
    if (n < 2 || n % 2 != 0) {
        ReportError(kCountError);
        return false;
    }
    for (uint32_t i = 0; i < n; i += 2) {
        std::string name;
        uint8_t state;
        if (!QVFuncSet::GetStringElement(name, "TextSetKey(2)", i)) return false;
        if (!QVFuncSet::GetKeyState(state, "TextSetKey(3)", i + 1)) return false;
        QVKeyGroup* group = QVInput::SearchKeyGroup(name);
        if (!group) {
            ReportError("キーグループ \"%s\" は未定義です\n", name.c_str());
            return false;
        }
        if (!(wait ? t->waitKeys : t->forceViewKeys).Add(group, state)) return false;
    }
    return true;
}
bool ReadCmdTextForceViewKey() {
    return TextSetKey(false);
}
bool ReadCmdTextWaitKey() {
    return TextSetKey(true);
}

// text_force_view_key_delete GROUP [, GROUP ...] / text_wait_key_delete the same
static bool TextDeleteKey(bool wait) {
    QVTextLayer* t = Text0();
    if (!t) return false;
    uint32_t n = Count();
    if (n < 1) {
        ReportError(kCountError);
        return false;
    }
    for (uint32_t i = 0; i < n; ++i) {
        std::string name;
        if (!QVFuncSet::GetStringElement(name, "TextDeleteKey(2)", i)) return false;
        QVKeyGroup* group = QVInput::SearchKeyGroup(name);
        if (!group) {
            ReportError("キーグループ \"%s\" は未定義です\n", name.c_str());
            return false;
        }
        if (!(wait ? t->waitKeys : t->forceViewKeys).Remove(group)) return false;
    }
    return true;
}
bool ReadCmdTextForceViewKeyDelete() {
    return TextDeleteKey(false);
}
bool ReadCmdTextWaitKeyDelete() {
    return TextDeleteKey(true);
}

// text_force_view_key_interval INTERVAL_MS, SPEED_MS
bool ReadCmdTextForceViewKeyInterval() {
    QVTextLayer* t = Text0();
    if (!t || !CountIs(2)) return false;
    int32_t interval, speed;
    if (!QVFuncSet::GetTimeElement(interval, "ReadCmdTextForceViewKeyInterval(1)", 0) ||
        !QVFuncSet::GetTimeElement(speed, "ReadCmdTextForceViewKeyInterval(2)", 1))
        return false;
    t->forceViewInterval = static_cast<uint32_t>(interval);
    t->forceViewSpeed = static_cast<uint32_t>(speed);
    return true;
}

// [SECTION] fonts and colours

// text_font FACE, SIZE [, STYLE] and its default and ruby forms. The style is read first.
static bool NDRTextFont(bool text, bool ruby) {
    uint32_t n = Count();
    if (n != 2 && n != 3) {
        ReportError(kCountError);
        return false;
    }
    uint8_t bold = 0, italic = 0;
    if (n == 3 && !QVFuncSet::GetBoldItalic(bold, italic, "NDRTextFont(1)", 2)) return false;
    std::string face;
    int32_t size;
    if (!QVFuncSet::GetStringElement(face, "NDRTextFont(2)", 0)) return false;
    if (!GetInt(size, "NDRTextFont(3)", 1, 1, "フォントサイズ")) return false;
    if (text) {
        QVTextLayer* t = Text0();
        if (!t) return false;
        // The command stands even when the font cannot be made; the font reported it.
        (ruby ? t->rubyFont : t->font).CreateFont(face, size, bold, italic);
        return true;
    }
    QVFont& f = ruby ? Default().rubyFont : Default().font;
    f.face = face;
    f.size = size;
    f.bold = bold;
    f.italic = italic;
    return true;
}
bool ReadCmdTextFont() {
    return NDRTextFont(true, false);
}
bool ReadCmdDefaultTextFont() {
    return NDRTextFont(false, false);
}
bool ReadCmdTextRubyFont() {
    return NDRTextFont(true, true);
}
bool ReadCmdDefaultTextRubyFont() {
    return NDRTextFont(false, true);
}

static bool NDRTextFontFace(bool text, bool ruby) {
    if (!CountIs(1)) return false;
    std::string face;
    if (!QVFuncSet::GetStringElement(face, "NDRTextFontFace(1)", 0)) return false;
    if (!text) return (ruby ? Default().rubyFont : Default().font).face = face, true;
    QVTextLayer* t = Text0();
    if (!t) return false;
    ruby ? t->SetRubyFace(face) : t->SetFontFace(face);
    return true;
}
bool ReadCmdTextFontFace() {
    return NDRTextFontFace(true, false);
}
bool ReadCmdDefaultTextFontFace() {
    return NDRTextFontFace(false, false);
}
bool ReadCmdTextRubyFace() {
    return NDRTextFontFace(true, true);
}
bool ReadCmdDefaultTextRubyFace() {
    return NDRTextFontFace(false, true);
}

static bool NDRTextFontSize(bool text, bool ruby) {
    if (!CountIs(1)) return false;
    int32_t size;
    if (!GetInt(size, "NDRTextFontSize(1)", 0, 1, "フォントサイズ")) return false;
    if (!text) return (ruby ? Default().rubyFont : Default().font).size = size, true;
    QVTextLayer* t = Text0();
    if (!t) return false;
    ruby ? t->SetRubySize(size) : t->SetFontSize(size);
    return true;
}
bool ReadCmdTextFontSize() {
    return NDRTextFontSize(true, false);
}
bool ReadCmdDefaultTextFontSize() {
    return NDRTextFontSize(false, false);
}
bool ReadCmdTextRubySize() {
    return NDRTextFontSize(true, true);
}
bool ReadCmdDefaultTextRubySize() {
    return NDRTextFontSize(false, true);
}

static bool NDRTextFontBoldItalic(bool text, bool ruby) {
    if (!CountIs(1)) return false;
    uint8_t bold, italic;
    if (!QVFuncSet::GetBoldItalic(bold, italic, "NDRTextFontBoldItalic(1)", 0)) return false;
    if (!text) {
        QVFont& f = ruby ? Default().rubyFont : Default().font;
        f.bold = bold;
        f.italic = italic;
        return true;
    }
    QVTextLayer* t = Text0();
    if (!t) return false;
    if (ruby) {
        t->SetRubyBold(bold);
        t->SetRubyItalic(italic);
    } else {
        t->SetFontBold(bold);
        t->SetFontItalic(italic);
    }
    return true;
}
bool ReadCmdTextFontBoldItalic() {
    return NDRTextFontBoldItalic(true, false);
}
bool ReadCmdDefaultTextFontBoldItalic() {
    return NDRTextFontBoldItalic(false, false);
}
bool ReadCmdTextRubyBoldItalic() {
    return NDRTextFontBoldItalic(true, true);
}
bool ReadCmdDefaultTextRubyBoldItalic() {
    return NDRTextFontBoldItalic(false, true);
}

namespace {

enum ColorField { kMain, kRuby, kShadow, kRubyShadow };

uint32_t& TextColor(QVTextLayer& t, ColorField f) {
    switch (f) {
        case kMain:
            return t.color;
        case kRuby:
            return t.rubyColor;
        case kShadow:
            return t.shadowColor;
        default:
            return t.rubyShadowColor;
    }
}

uint32_t& DefaultColor(ColorField f) {
    QVTextStyle& s = Default();
    switch (f) {
        case kMain:
            return s.color;
        case kRuby:
            return s.rubyColor;
        case kShadow:
            return s.shadowColor;
        default:
            return s.rubyShadowColor;
    }
}

// RED, GREEN, BLUE. The text's own font colour becomes opaque; every other colour keeps its
// alpha.
bool SetColor(bool text, ColorField field, const char* tag1, const char* tag2, const char* tag3) {
    if (!CountIs(3)) return false;
    uint32_t r, g, b;
    if (!QVFuncSet::GetColorElement(tag1, 0, r, kColorRange) ||
        !QVFuncSet::GetColorElement(tag2, 1, g, kColorRange) ||
        !QVFuncSet::GetColorElement(tag3, 2, b, kColorRange))
        return false;
    uint32_t rgb = (r << 16) | (g << 8) | b;
    if (!text) {
        uint32_t& c = DefaultColor(field);
        c = (c & 0xFF000000u) | rgb;
        return true;
    }
    QVTextLayer* t = Text0();
    if (!t) return false;
    uint32_t& c = TextColor(*t, field);
    c = (field == kMain || field == kRuby) ? 0xFF000000u | rgb : (c & 0xFF000000u) | rgb;
    return true;
}

bool SetAlpha(bool text, ColorField field, const char* tag) {
    if (!CountIs(1)) return false;
    uint32_t a;
    if (!QVFuncSet::GetColorElement(tag, 0, a, kAlphaRange)) return false;
    uint32_t* c = nullptr;
    if (text) {
        QVTextLayer* t = Text0();
        if (!t) return false;
        c = &TextColor(*t, field);
    } else {
        c = &DefaultColor(field);
    }
    *c = (*c & 0xFFFFFFu) | (a << 24);
    return true;
}

}  // namespace

bool ReadCmdTextFontColor() {
    return SetColor(true, kMain, "NDRTextFontColor(1)", "NDRTextFontColor(2)",
                    "NDRTextFontColor(3)");
}
bool ReadCmdDefaultTextFontColor() {
    return SetColor(false, kMain, "NDRTextFontColor(1)", "NDRTextFontColor(2)",
                    "NDRTextFontColor(3)");
}
bool ReadCmdTextRubyColor() {
    return SetColor(true, kRuby, "NDRTextFontColor(1)", "NDRTextFontColor(2)",
                    "NDRTextFontColor(3)");
}
bool ReadCmdDefaultTextRubyColor() {
    return SetColor(false, kRuby, "NDRTextFontColor(1)", "NDRTextFontColor(2)",
                    "NDRTextFontColor(3)");
}
bool ReadCmdTextShadowColor() {
    return SetColor(true, kShadow, "NDRTextShadowColor(1)", "NDRTextShadowColor(2)",
                    "NDRTextShadowColor(3)");
}
bool ReadCmdDefaultTextShadowColor() {
    return SetColor(false, kShadow, "NDRTextShadowColor(1)", "NDRTextShadowColor(2)",
                    "NDRTextShadowColor(3)");
}
bool ReadCmdTextRubyShadowColor() {
    return SetColor(true, kRubyShadow, "NDRTextShadowColor(1)", "NDRTextShadowColor(2)",
                    "NDRTextShadowColor(3)");
}
bool ReadCmdDefaultTextRubyShadowColor() {
    return SetColor(false, kRubyShadow, "NDRTextShadowColor(1)", "NDRTextShadowColor(2)",
                    "NDRTextShadowColor(3)");
}
bool ReadCmdTextFontAlpha() {
    return SetAlpha(true, kMain, "NDRTextFontAlpha(1)");
}
bool ReadCmdDefaultTextFontAlpha() {
    return SetAlpha(false, kMain, "NDRTextFontAlpha(1)");
}
bool ReadCmdTextRubyAlpha() {
    return SetAlpha(true, kRuby, "NDRTextFontAlpha(1)");
}
bool ReadCmdDefaultTextRubyAlpha() {
    return SetAlpha(false, kRuby, "NDRTextFontAlpha(1)");
}
bool ReadCmdTextShadowAlpha() {
    return SetAlpha(true, kShadow, "NDRTextShadowAlpha(1)");
}
bool ReadCmdDefaultTextShadowAlpha() {
    return SetAlpha(false, kShadow, "NDRTextShadowAlpha(1)");
}
bool ReadCmdTextRubyShadowAlpha() {
    return SetAlpha(true, kRubyShadow, "NDRTextShadowAlpha(1)");
}
bool ReadCmdDefaultTextRubyShadowAlpha() {
    return SetAlpha(false, kRubyShadow, "NDRTextShadowAlpha(1)");
}

// text_shadow_position X, Y and the ruby and default forms.
static bool ShadowPosition(bool text, bool ruby, const char* tag1, const char* tag2) {
    if (!CountIs(2)) return false;
    float x, y;
    if (!QVFuncSet::GetFloatElement(x, tag1, 0) || !QVFuncSet::GetFloatElement(y, tag2, 1))
        return false;
    float *px, *py;
    if (text) {
        QVTextLayer* t = Text0();
        if (!t) return false;
        px = ruby ? &t->rubyShadowX : &t->shadowX;
        py = ruby ? &t->rubyShadowY : &t->shadowY;
    } else {
        px = ruby ? &Default().rubyShadowX : &Default().shadowX;
        py = ruby ? &Default().rubyShadowY : &Default().shadowY;
    }
    *px = x;
    *py = y;
    return true;
}
bool ReadCmdTextShadowPosition() {
    return ShadowPosition(true, false, "TextNDShadowPosition(1)", "TextNDShadowPosition(2)");
}
bool ReadCmdDefaultTextShadowPosition() {
    return ShadowPosition(false, false, "TextNDShadowPosition(1)", "TextNDShadowPosition(2)");
}
bool ReadCmdTextRubyShadowPosition() {
    return ShadowPosition(true, true, "TextNDRubyShadowPosition(1)", "TextNDRubyShadowPosition(2)");
}
bool ReadCmdDefaultTextRubyShadowPosition() {
    return ShadowPosition(false, true, "TextNDRubyShadowPosition(1)",
                          "TextNDRubyShadowPosition(2)");
}

static bool RubyArrangement(bool text) {
    if (!CountIs(1)) return false;
    uint32_t v;
    if (!QVFuncSet::GetRubyArrangement(v, "NDRTextRubyArrangement(1)", 0)) return false;
    if (!text) return Default().rubyArrangement = v, true;
    QVTextLayer* t = Text0();
    if (!t) return false;
    t->rubyArrangement = v;
    return true;
}
bool ReadCmdTextRubyArrangement() {
    return RubyArrangement(true);
}
bool ReadCmdDefaultTextRubyArrangement() {
    return RubyArrangement(false);
}

// [SECTION] layout and timing

#define QV_FLOAT_CMD(TextName, DefaultName, tag, field)                                  \
    bool TextName() {                                                                    \
        return OneFloat(true, tag, [](QVTextLayer* t, float v) { t->field = v; });       \
    }                                                                                    \
    bool DefaultName() {                                                                 \
        return OneFloat(false, tag, [](QVTextLayer*, float v) { Default().field = v; }); \
    }

QV_FLOAT_CMD(ReadCmdTextCharaSpace, ReadCmdDefaultTextCharaSpace, "ReadCmdNDTextCharaSpace(1)",
             charaSpace)
QV_FLOAT_CMD(ReadCmdTextLineSpace, ReadCmdDefaultTextLineSpace, "NDTextLineSpace(1)", lineSpace)
QV_FLOAT_CMD(ReadCmdTextAutoLineSpace, ReadCmdDefaultTextAutoLineSpace, "NDTextLineSpace(1)",
             autoLineSpace)
QV_FLOAT_CMD(ReadCmdTextTopIndent, ReadCmdDefaultTextTopIndent, "NDTextTNIndent(1)", topIndent)
QV_FLOAT_CMD(ReadCmdTextNextIndent, ReadCmdDefaultTextNextIndent, "NDTextTNIndent(1)", nextIndent)

#undef QV_FLOAT_CMD

static bool TextSpeed(bool text) {
    if (!CountIs(1)) return false;
    int32_t ms;
    if (!QVFuncSet::GetTimeElement(ms, "ReadCmdNDTextSpeed(1)", 0)) return false;
    if (!text) return Default().speed = static_cast<uint32_t>(ms), true;
    QVTextLayer* t = Text0();
    if (!t) return false;
    t->speed = static_cast<uint32_t>(ms);
    return true;
}
bool ReadCmdTextSpeed() {
    return TextSpeed(true);
}
bool ReadCmdDefaultTextSpeed() {
    return TextSpeed(false);
}

static bool TextInterval(bool text) {
    if (!CountIs(1)) return false;
    int32_t ms;
    if (!QVFuncSet::GetTimeElement(ms, "ReadCmdNDTextInterval(1)", 0)) return false;
    if (!text) return Default().interval = static_cast<uint32_t>(ms), true;
    QVTextLayer* t = Text0();
    if (!t) return false;
    t->SetInterval(static_cast<uint32_t>(ms));
    return true;
}
bool ReadCmdTextInterval() {
    return TextInterval(true);
}
bool ReadCmdDefaultTextInterval() {
    return TextInterval(false);
}

static bool TextLineSize(bool text) {
    if (!CountIs(1)) return false;
    float v;
    if (!QVFuncSet::GetFloatElement(v, "NDTextLineSize(1)", 0)) return false;
    if (!(v >= 1.0f)) {
        ReportError(kMinimum, "テキストの最大幅", 1);
        return false;
    }
    if (!text) return Default().lineSize = v, true;
    QVTextLayer* t = Text0();
    if (!t) return false;
    t->lineSize = v;
    return true;
}
bool ReadCmdTextLineSize() {
    return TextLineSize(true);
}
bool ReadCmdDefaultTextLineSize() {
    return TextLineSize(false);
}

static bool TextTabSize(bool text) {
    if (!CountIs(1)) return false;
    int32_t v;
    if (!GetInt(v, "ReadCmdNDTextTabSize(1)", 0, 1, "サイズ")) return false;
    if (!text) return Default().tabSize = v, true;
    QVTextLayer* t = Text0();
    if (!t) return false;
    t->tabSize = static_cast<uint32_t>(v);
    return true;
}
bool ReadCmdTextTabSize() {
    return TextTabSize(true);
}
bool ReadCmdDefaultTextTabSize() {
    return TextTabSize(false);
}

// text_position X, Y: where the text starts, and where the next output of the page goes.
bool ReadCmdTextPosition() {
    if (!CountIs(2)) return false;
    float x, y;
    if (!QVFuncSet::GetFloatElement(x, "ReadCmdTextPosition(1)", 0) ||
        !QVFuncSet::GetFloatElement(y, "ReadCmdTextPosition(2)", 1))
        return false;
    QVTextLayer* t = Text0();
    if (!t) return false;
    t->SetPosition(x, y);
    return true;
}

static bool TextAngle(bool text) {
    if (!CountIs(3)) return false;
    int32_t a[3];
    static const char* const kTags[] = {"NDTextAngle(1)", "NDTextAngle(2)", "NDTextAngle(3)"};
    for (uint32_t i = 0; i < 3; ++i)
        if (!QVFuncSet::GetLongElement(nullptr, a[i], i, kTags[i])) return false;
    if (!text) {
        for (int i = 0; i < 3; ++i) Default().angles[i] = a[i];
        return true;
    }
    QVTextLayer* t = Text0();
    if (!t) return false;
    for (int i = 0; i < 3; ++i) t->SetAngle(i, a[i]);
    return true;
}
bool ReadCmdTextAngle() {
    return TextAngle(true);
}
bool ReadCmdDefaultTextAngle() {
    return TextAngle(false);
}

// text_end_position X_VARIABLE, Y_VARIABLE: a text variable is left as it is.
bool ReadCmdTextEndPosition() {
    if (!CountIs(2)) return false;
    QVVariable *x = nullptr, *y = nullptr;
    if (!QVFuncSet::GetVariableElement(nullptr, "ReadCmdTextEndPosition(1)", x, 0) ||
        !QVFuncSet::GetVariableElement(nullptr, "ReadCmdTextEndPosition(2)", y, 1))
        return false;
    QVTextLayer* t = Text0();
    if (!t) return false;
    if (x->IsNumber()) QVVariable::SetValue(x, "", t->endX);
    if (y->IsNumber()) QVVariable::SetValue(y, "", t->endY);
    return true;
}

static bool ClickWaitImageType(bool text) {
    if (!CountIs(1)) return false;
    uint32_t v;
    if (!QVFuncSet::GetClickWaitType(v, 0)) return false;
    if (!text) return Default().clickWaitType = v, true;
    QVTextLayer* t = Text0();
    if (!t) return false;
    t->clickWaitType = v;
    return true;
}
bool ReadCmdTextClickWaitImageType() {
    return ClickWaitImageType(true);
}
bool ReadCmdDefaultTextClickWaitImageType() {
    return ClickWaitImageType(false);
}

// [SECTION] line breaking

// text_hyphenation_on RULE [, RULE ...] and the off and default forms.
static bool Hyphenation(bool text, bool on) {
    uint32_t n = Count();
    if (n < 1) {
        ReportError(kCountError);
        return false;
    }
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t bit;
        if (!QVFuncSet::GetHyphenTypeDKH(bit, i)) return false;
        uint8_t* mode = &Default().hyphenMode;
        if (text) {
            QVTextLayer* t = Text0();
            if (!t) return false;
            mode = &t->hyphenMode;
        }
        *mode = on ? static_cast<uint8_t>(*mode | bit) : static_cast<uint8_t>(*mode & ~bit);
    }
    return true;
}
bool ReadCmdTextHyphenationOn() {
    return Hyphenation(true, true);
}
bool ReadCmdDefaultTextHyphenationOn() {
    return Hyphenation(false, true);
}
bool ReadCmdTextHyphenationOff() {
    return Hyphenation(true, false);
}
bool ReadCmdDefaultTextHyphenationOff() {
    return Hyphenation(false, false);
}

// text_hyphenation_str_set SET, CHARACTERS [, ...] and the add, delete and default forms.
enum HyphenEdit { kSet, kAdd, kDelete };
static bool HyphenStr(bool text, HyphenEdit edit) {
    uint32_t n = Count();
    if (n % 2 != 0) {
        ReportError(kCountError);
        return false;
    }
    for (uint32_t i = 0; i < n; i += 2) {
        uint32_t set;
        std::string chars;
        if (!QVFuncSet::GetHyphenTypeBEH(set, i)) return false;
        if (!QVFuncSet::GetStringElement(chars, "NDTextBEHSADHyphenStrSet(3)", i + 1)) return false;
        std::string* target = Default().HyphenSet(set);
        if (text) {
            QVTextLayer* t = Text0();
            if (!t) return false;
            target = t->HyphenSet(set);
        }
        if (!target) continue;
        if (edit == kSet)
            *target = chars;
        else if (edit == kAdd)
            QVTextLayer::AddHyphenChars(*target, chars);
        else
            QVTextLayer::DeleteHyphenChars(*target, chars);
    }
    return true;
}
bool ReadCmdTextHyphenationStrSet() {
    return HyphenStr(true, kSet);
}
bool ReadCmdDefaultTextHyphenationStrSet() {
    return HyphenStr(false, kSet);
}
bool ReadCmdTextHyphenationStrAdd() {
    return HyphenStr(true, kAdd);
}
bool ReadCmdDefaultTextHyphenationStrAdd() {
    return HyphenStr(false, kAdd);
}
bool ReadCmdTextHyphenationStrDelete() {
    return HyphenStr(true, kDelete);
}
bool ReadCmdDefaultTextHyphenationStrDelete() {
    return HyphenStr(false, kDelete);
}

// text_hyphenation_size RULE, LIMIT [, ...] and the default form.
static bool HyphenSize(bool text) {
    uint32_t n = Count();
    if (n % 2 != 0) {
        ReportError(kCountError);
        return false;
    }
    for (uint32_t i = 0; i < n; i += 2) {
        uint8_t rule;
        int32_t limit;
        if (!QVFuncSet::GetHyphenTypeDKH(rule, i)) return false;
        if (!GetInt(limit, "NDTextDKHSize(3)", i + 1, 0, "サイズ")) return false;
        uint32_t *oidashi = &Default().oidashiLimit, *oikomi = &Default().oikomiLimit,
                 *hang = &Default().hangingLimit;
        if (text) {
            QVTextLayer* t = Text0();
            if (!t) return false;
            oidashi = &t->oidashiLimit;
            oikomi = &t->oikomiLimit;
            hang = &t->hangingLimit;
        }
        uint32_t* target = rule == kHyphenOidashi ? oidashi : rule == kHyphenOikomi ? oikomi : hang;
        *target = static_cast<uint32_t>(limit);
    }
    return true;
}
bool ReadCmdTextHyphenationSize() {
    return HyphenSize(true);
}
bool ReadCmdDefaultTextHyphenationSize() {
    return HyphenSize(false);
}

// [SECTION] click-wait

namespace {

// Groups of `size` parameters, each opening with NEW or CONTINUE; `apply` takes the slot and the
// index of the group's first parameter after the type.
template <typename F>
bool ClickWaitGroups(uint32_t size, F apply) {
    uint32_t n = Count();
    if (n % size != 0) {
        ReportError(kCountError);
        return false;
    }
    for (uint32_t i = 0; i < n; i += size) {
        uint32_t slot;
        if (!QVFuncSet::GetClickWaitType(slot, i)) return false;
        if (!apply(slot, i + 1)) return false;
    }
    return true;
}

}  // namespace

// click_wait_image TYPE, NAME [, ...]
bool ReadCmdClickWaitImage() {
    return ClickWaitGroups(2, [](uint32_t slot, uint32_t i) {
        std::string name;
        if (!QVFuncSet::GetStringElement(name, "ReadCmdClickWaitImage(3)", i)) return false;
        return QVClickWait::SetImage(slot, name);
    });
}

// click_wait_position_type TYPE, TEXT_END | TEXT_END_OFFSET | TEXT_EXTEND |
// TEXT_EXTEND_OFFSET | POSITION [, ...]
bool ReadCmdClickWaitPositionType() {
    return ClickWaitGroups(2, [](uint32_t slot, uint32_t i) {
        static const char* const kNames[] = {"TEXT_END", "TEXT_END_OFFSET", "TEXT_EXTEND",
                                             "TEXT_EXTEND_OFFSET", "POSITION"};
        std::string name;
        if (!QVFuncSet::GetStringElement(name, "ReadCmdClickWaitPositionType(3)", i)) return false;
        for (uint32_t k = 0; k < 5; ++k) {
            if (name == kNames[k]) {
                QVClickWait::Slot(slot).positionType = k;
                return true;
            }
        }
        ReportError("\"%s\" 不明な識別子です\n", name.c_str());
        return false;
    });
}

// click_wait_position TYPE, X, Y [, ...]
bool ReadCmdClickWaitPosition() {
    return ClickWaitGroups(3, [](uint32_t slot, uint32_t i) {
        float x, y;
        if (!QVFuncSet::GetFloatElement(x, "ReadCmdClickWaitPosition(3)", i) ||
            !QVFuncSet::GetFloatElement(y, "ReadCmdClickWaitPosition(4)", i + 1))
            return false;
        QVClickWait::Slot(slot).x = x;
        QVClickWait::Slot(slot).y = y;
        return true;
    });
}

// click_wait_play_number TYPE, COUNT [, ...]
bool ReadCmdClickWaitPlayNumber() {
    return ClickWaitGroups(2, [](uint32_t slot, uint32_t i) {
        int32_t v;
        if (!GetInt(v, "ReadCmdClickWaitPlayNumber(3)", i, 0, "再生回数")) return false;
        QVClickWait::Slot(slot).playNumber = static_cast<uint32_t>(v);
        return true;
    });
}

static bool ClickWaitAlpha(bool shown) {
    return ClickWaitGroups(2, [shown](uint32_t slot, uint32_t i) {
        uint32_t a;
        if (!QVFuncSet::GetColorElement("ClickWaitSHAlpha(3)", i, a, kAlphaRange)) return false;
        (shown ? QVClickWait::Slot(slot).shownAlpha : QVClickWait::Slot(slot).hiddenAlpha) = a;
        return true;
    });
}
bool ReadCmdClickWaitShowAlpha() {
    return ClickWaitAlpha(true);
}
bool ReadCmdClickWaitHideAlpha() {
    return ClickWaitAlpha(false);
}

static bool ClickWaitFadeTime(bool shown) {
    return ClickWaitGroups(2, [shown](uint32_t slot, uint32_t i) {
        int32_t v;
        if (!GetInt(v, "ClickWaitSHFadeTime(3)", i, 0, "時間")) return false;
        (shown ? QVClickWait::Slot(slot).fadeInTime : QVClickWait::Slot(slot).fadeOutTime) =
            static_cast<uint32_t>(v);
        return true;
    });
}
bool ReadCmdClickWaitShowFadeTime() {
    return ClickWaitFadeTime(true);
}
bool ReadCmdClickWaitHideFadeTime() {
    return ClickWaitFadeTime(false);
}

// [SECTION] text log

bool ReadCmdTextLogOn() {
    if (!CountIs(0)) return false;
    QVTextLog::Data().on = true;
    return true;
}

bool ReadCmdTextLogOff() {
    if (!CountIs(0)) return false;
    QVTextLog::Data().on = false;
    return true;
}

// text_log_get_text POSITION, TEXT_VARIABLE / text_log_get_voice the same; 1 is the oldest.
static bool TextLogGetTV(bool voice) {
    if (!CountIs(2)) return false;
    int32_t p;
    if (!GetInt(p, "TextLogGetTV(1)", 0, 0, "テキストログの取得位置")) return false;
    QVVariable* v = nullptr;
    std::string name;
    if (!QVFuncSet::GetVariableElement(&name, "TextLogGetTV(2)", v, 1)) return false;
    QVTextLogEntry e;
    if (p < 1 || !QVTextLog::GetEntry(static_cast<size_t>(p) - 1, e)) {
        ReportError("テキストログの取得位置が現在の採取数を越えています\n");
        return false;
    }
    if (v->IsNumber()) {
        ReportError("数値型変数 \"%s\" に文字列を代入しようとしました\n", name.c_str());
        return false;
    }
    QVVariable::SetString(v, voice ? e.voice : e.text);
    return true;
}
bool ReadCmdTextLogGetText() {
    return TextLogGetTV(false);
}
bool ReadCmdTextLogGetVoice() {
    return TextLogGetTV(true);
}

// text_log_size MAXIMUM: 0 keeps every passage.
bool ReadCmdTextLogSize() {
    if (!CountIs(1)) return false;
    int32_t n;
    if (!GetInt(n, "ReadCmdTextLogSize(1)", 0, 0, "テキストログの最大採取数")) return false;
    QVTextLog::SetMaxSize(static_cast<uint32_t>(n));
    return true;
}

// text_log_now_size NUMBER_VARIABLE
bool ReadCmdTextLogNowSize() {
    if (!CountIs(1)) return false;
    QVVariable* v = nullptr;
    std::string name;
    if (!QVFuncSet::GetVariableElement(&name, "ReadCmdTextLogNowSize(1)", v, 0)) return false;
    if (!v->IsNumber()) {
        ReportError("文字列型変数 \"%s\" に数値を代入しようとしました\n", name.c_str());
        return false;
    }
    QVVariable::SetValue(v, "", static_cast<double>(QVTextLog::Data().entries.size()));
    return true;
}

// [SECTION] text

namespace {

// The voice of a passage. Sound objects cannot load files in this build yet, so no file is
// taken for a voice: a single option is then always read as the push mode, and a voice that
// must be given fails with the voice message.
bool LoadVoice(const std::string& file) {
    (void)file;
    return false;
}

void PlayVoice() {}

const char kVoiceUnusable[] = "\"%s\" 音声に使用できないファイルの可能性があります\n";

// One option that is a voice file when it loads, else the push mode.
bool VoiceOrPushMode(const char* tag, uint32_t index, std::string& voice, uint8_t& wait,
                     uint8_t& next) {
    std::string v;
    if (!QVFuncSet::GetStringElement(v, tag, index)) return false;
    if (LoadVoice(QVSystem::State().soundPath + v)) {
        voice = v;
        return true;
    }
    return QVFuncSet::GetTextPushNext(v, wait, next);
}

bool MustLoadVoice(const char* tag, uint32_t index, std::string& voice) {
    std::string v;
    if (!QVFuncSet::GetStringElement(v, tag, index)) return false;
    if (!LoadVoice(QVSystem::State().soundPath + v)) {
        ReportError(kVoiceUnusable, v.c_str());
        return false;
    }
    voice = v;
    return true;
}

bool Position(const char* tagX, const char* tagY, uint32_t index, float& x, float& y) {
    return QVFuncSet::GetFloatElement(x, tagX, index) &&
           QVFuncSet::GetFloatElement(y, tagY, index + 1);
}

}  // namespace

// text BODY [, VALUES for its %-directives ...] [, options]
// options: VOICE | PUSH_MODE
//          PUSH_MODE, VOICE | X, Y
//          X, Y, VOICE | PUSH_MODE
//          X, Y, PUSH_MODE, VOICE
bool ReadCmdText() {
    uint32_t n = Count();
    if (n == 0) {
        ReportError(kCountError);
        return false;
    }
    QVTextLayer* t = Text0();
    if (!t) return false;
    std::string body;
    if (!QVFuncSet::GetStringElement(body, "ReadCmdText(3)", 0)) return false;
    if (body.empty()) {
        ReportError("テキスト本文に空文字列は指定できません\n");
        return false;
    }
    uint32_t index = 1, clickWait = kClickWaitKeep;
    if (!QVFuncSet::GetTextElement("ReadCmdText(5)", index, &clickWait, body)) return false;

    uint8_t wait = 1, next = 1;
    std::string voice;
    uint32_t options = n > 1 ? n - index : 0;
    float x, y;
    switch (options) {
        case 0:
            break;
        case 1:
            if (!VoiceOrPushMode("ReadCmdText(6)", index, voice, wait, next)) return false;
            break;
        case 2: {
            QVElement a;
            if (!QVFuncSet::GetElement(nullptr, a, "ReadCmdText(8)", index)) return false;
            if (a.type == kTypeText) {
                if (!QVFuncSet::GetTextPushNext(a.text, wait, next)) return false;
                if (!MustLoadVoice("ReadCmdText(10)", index + 1, voice)) return false;
            } else {
                if (!QVFuncSet::GetFloatElement(y, "ReadCmdText(12)", index + 1)) return false;
                t->SetPosition(static_cast<float>(a.number), y);
            }
            break;
        }
        case 3:
            if (!Position("ReadCmdText(13)", "ReadCmdText(14)", index, x, y)) return false;
            t->SetPosition(x, y);
            if (!VoiceOrPushMode("ReadCmdText(15)", index + 2, voice, wait, next)) return false;
            break;
        case 4:
            if (!Position("ReadCmdText(17)", "ReadCmdText(18)", index, x, y)) return false;
            if (!QVFuncSet::GetTextPushNextElement(wait, next, "ReadCmdText(19)", index + 2))
                return false;
            if (!MustLoadVoice("ReadCmdText(20)", index + 3, voice)) return false;
            t->SetPosition(x, y);
            break;
        default:
            ReportError(kCountError);
            return false;
    }

    if (!t->SetText(body, clickWait, wait, next)) {
        ReportError("");
        return false;
    }
    QVTextLog::Add(body, voice);
    if (t->hasLayers) {
        t->mainLayer->second->alpha = 255.0;
        t->shadowLayer->second->alpha = 255.0;
    }
    if (!voice.empty()) PlayVoice();
    return true;
}
