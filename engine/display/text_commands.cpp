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

#include "engine/display/text_command_params.h"
#include "engine/display/text_log.h"
#include "engine/media/sound.h"
#include "engine/script/system.h"
#include "engine/script/variable.h"
#include "engine/widgets/input.h"

namespace {

// [SECTION] helpers

using namespace TextParams;

// The release engine names a wrong count by the tag of the command's place.
bool CountIs(uint32_t n, const char* releaseTag) {
    // The right side runs only on a mismatch, so a correct count reports nothing, and the result
    // of the report becomes the result of the check.
    return Count() == n || ReportCountError(releaseTag);
}

// "0text", or the error that it has been released.
QVTextLayer* Text0() {
    // The text object is searched by name on every command and no pointer is kept between
    // commands, so a released one turns up as null here. A null result means the error is already
    // reported: callers just return false.
    QVTextLayer* t = QVText::Search("0text");
    if (!t) ReportErrorAt("SearchText(1)", "テキストレイヤーが削除されています\n");
    return t;
}

// The reference leads to the one shared style, so a write through it changes the default itself,
// not a copy.
QVTextStyle& Default() {
    return QVText::DefaultStyle();
}

// A command without parameters that writes one flag of "0text".
template <typename F>
bool TextFlag(const char* releaseTag, F apply) {
    // The count is checked before the lookup, so a call with stray parameters reports the count
    // even when "0text" is gone too.
    if (!CountIs(0, releaseTag)) return false;
    QVTextLayer* t = Text0();
    if (!t) return false;
    apply(*t);
    return true;
}

// The same on the default style.
template <typename F>
bool DefaultFlag(const char* releaseTag, F apply) {
    // "0text" is not looked up here, so these commands work while it is released.
    if (!CountIs(0, releaseTag)) return false;
    apply(Default());
    return true;
}

// One float parameter for "0text" or the default.
template <typename F>
bool OneFloat(bool text, const char* tag, const char* countTag, F apply) {
    // The number is read before "0text" is looked up, so a bad parameter is reported ahead of a
    // missing text object, and nothing is written in either case.
    if (!CountIs(1, countTag)) return false;
    float v;
    if (!QVFuncSet::GetFloatElement(v, tag, 0)) return false;
    // For the default style `apply` gets a null pointer, so its lambda must reach the style
    // through Default() and leave its first argument alone. The comma drops the result of `apply`
    // and makes the handler return true.
    if (!text) return apply(nullptr, v), true;
    QVTextLayer* t = Text0();
    if (!t) return false;
    apply(t, v);
    return true;
}

}  // namespace

// [SECTION] flags

#define QV_TEXT_FLAG(Name, field, value)                                       \
    bool Name() {                                                              \
        return TextFlag(#Name "(1)", [](QVTextLayer& t) { t.field = value; }); \
    }
// One row of the flag list makes two handlers. X(RubyOn, rubyOn, 1) gives ReadCmdTextRubyOn, which
// sets the field of "0text", and ReadCmdDefaultTextRubyOn, which sets the same field of the
// default style; the error tags are built from the same names. The field must therefore exist in
// both types, or the row does not compile.
#define QV_STYLE_FLAG(End, field, value)                             \
    QV_TEXT_FLAG(ReadCmdText##End, field, value)                     \
    bool ReadCmdDefaultText##End() {                                 \
        return DefaultFlag("ReadCmdDefaultText" #End "(1)",          \
                           [](QVTextStyle& s) { s.field = value; }); \
    }

// These four have no default_text_ form, so they use the single-handler macro directly and stay
// out of the shared list.
QV_TEXT_FLAG(ReadCmdTextForceViewKeyOn, forceViewKeyOn, 1)
QV_TEXT_FLAG(ReadCmdTextForceViewKeyOff, forceViewKeyOn, 0)
QV_TEXT_FLAG(ReadCmdTextWaitKeyOn, waitKeyOn, 1)
QV_TEXT_FLAG(ReadCmdTextWaitKeyOff, waitKeyOn, 0)
QV_TEXT_STYLE_FLAGS(QV_STYLE_FLAG)

#undef QV_TEXT_FLAG
#undef QV_STYLE_FLAG

bool ReadCmdTextRubyAllOn() {
    // The switch goes through QVText as a whole; this handler looks up no text object itself.
    if (!CountIs(0, "ReadCmdTextRubyAllOn(1)")) return false;
    QVText::SetRubyAll(true);
    return true;
}

bool ReadCmdTextRubyAllOff() {
    if (!CountIs(0, "ReadCmdTextRubyAllOff(1)")) return false;
    QVText::SetRubyAll(false);
    return true;
}

// [SECTION] form and keys

// text_form FORM / default_text_form FORM: both look "0text" up first.
static bool NDTextForm(bool text) {
    // The lookup runs for the default form as well, so default_text_form fails while "0text" is
    // released, although it writes nothing to that object. A missing text is also reported ahead
    // of a wrong count.
    QVTextLayer* t = Text0();
    if (!t || !CountIs(1, "NDTextForm(2)")) return false;
    uint8_t form;
    if (!QVFuncSet::GetTextForm(form, "NDTextForm(1)", 0)) return false;
    // Both targets take the form through a setter. Writing a field here in its place would bypass
    // whatever else the setters do.
    if (text)
        t->SetForm(form);
    else
        QVText::SetDefaultForm(form);
    return true;
}
QV_TEXT_HANDLER(ReadCmdTextForm, NDTextForm(true))
QV_TEXT_HANDLER(ReadCmdDefaultTextForm, NDTextForm(false))

// text_arrangement ARRANGEMENT / default_text_arrangement ARRANGEMENT
static bool NDTextArrangement(bool text) {
    // As with the form, "0text" must exist even when only the default is written.
    QVTextLayer* t = Text0();
    if (!t || !CountIs(1, "NDTextArrangement(2)")) return false;
    uint8_t v;
    if (!QVFuncSet::GetTextArrangement(v, "NDTextArrangement(1)", 0)) return false;
    (text ? t->arrangement : Default().arrangement) = v;
    return true;
}
QV_TEXT_HANDLER(ReadCmdTextArrangement, NDTextArrangement(true))
QV_TEXT_HANDLER(ReadCmdDefaultTextArrangement, NDTextArrangement(false))

// text_force_view_key GROUP, STATE [, GROUP, STATE ...] / text_wait_key the same
static bool TextSetKey(bool wait) {
    QVTextLayer* t = Text0();
    if (!t) return false;
    uint32_t n = Count();
    // Parameters come in GROUP, STATE pairs, so zero or an odd number is refused before any pair
    // is read.
    if (n < 2 || n % 2 != 0) return ReportCountError("TextSetKey(1)");
    // Each pair takes effect as soon as it is read. With four parameters the pairs start at 0 and
    // 2; if the second group is unknown, the command fails but the first pair stays added.
    for (uint32_t i = 0; i < n; i += 2) {
        std::string name;
        uint8_t state;
        if (!QVFuncSet::GetStringElement(name, "TextSetKey(2)", i)) return false;
        if (!QVFuncSet::GetKeyState(state, "TextSetKey(3)", i + 1)) return false;
        QVKeyGroup* group = QVInput::SearchKeyGroup(name);
        if (!group) {
            ReportErrorAt("TextSetKey(4)", "キーグループ \"%s\" は未定義です\n", name.c_str());
            return false;
        }
        // `wait` picks one of two separate key lists of the same text object. A false from Add
        // ends the command with no further message from here.
        if (!(wait ? t->waitKeys : t->forceViewKeys).Add(group, state)) return false;
    }
    return true;
}
QV_TEXT_HANDLER(ReadCmdTextForceViewKey, TextSetKey(false))
QV_TEXT_HANDLER(ReadCmdTextWaitKey, TextSetKey(true))

// text_force_view_key_delete GROUP [, GROUP ...] / text_wait_key_delete the same
static bool TextDeleteKey(bool wait) {
    QVTextLayer* t = Text0();
    if (!t) return false;
    uint32_t n = Count();
    // Here each parameter is a group by itself, so an odd number is fine and one is the least
    // allowed.
    if (n < 1) return ReportCountError("TextDeleteKey(1)");
    for (uint32_t i = 0; i < n; ++i) {
        std::string name;
        if (!QVFuncSet::GetStringElement(name, "TextDeleteKey(2)", i)) return false;
        // The key list is searched by group pointer, not by name, so the name has to be resolved
        // first; an unknown name stops the command, with the earlier groups already removed.
        QVKeyGroup* group = QVInput::SearchKeyGroup(name);
        if (!group) {
            ReportErrorAt("TextDeleteKey(3)", "キーグループ \"%s\" は未定義です\n", name.c_str());
            return false;
        }
        if (!(wait ? t->waitKeys : t->forceViewKeys).Remove(group)) return false;
    }
    return true;
}
QV_TEXT_HANDLER(ReadCmdTextForceViewKeyDelete, TextDeleteKey(false))
QV_TEXT_HANDLER(ReadCmdTextWaitKeyDelete, TextDeleteKey(true))

// text_force_view_key_interval INTERVAL_MS, SPEED_MS
bool ReadCmdTextForceViewKeyInterval() {
    QVTextLayer* t = Text0();
    if (!t || !CountIs(2, "ReadCmdTextForceViewKeyInterval(3)")) return false;
    int32_t interval, speed;
    // Both times are read into locals before either field is written, so a bad second parameter
    // leaves the interval and the speed as they were.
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
    // Two parameters mean FACE, SIZE; three add STYLE at index 2.
    uint32_t n = Count();
    if (n != 2 && n != 3) return ReportCountError("NDRTextFont(4)");
    // Without a STYLE parameter both flags stay 0 and are still written below, so the
    // two-parameter form also clears an earlier bold or italic.
    uint8_t bold = 0, italic = 0;
    if (n == 3 && !QVFuncSet::GetBoldItalic(bold, italic, "NDRTextFont(1)", 2)) return false;
    std::string face;
    int32_t size;
    if (!QVFuncSet::GetStringElement(face, "NDRTextFont(2)", 0)) return false;
    // A size of 0 or less is refused here, before "0text" is looked up and before any font is
    // touched.
    if (!GetInt(size, "NDRTextFont(3)", 1, 1, "フォントサイズ")) return false;
    if (text) {
        QVTextLayer* t = Text0();
        if (!t) return false;
        // The command stands even when the font cannot be made; the font reported it.
        (ruby ? t->rubyFont : t->font).CreateFont(face, size, bold, italic);
        return true;
    }
    // For the default style only the four fields are stored; CreateFont is not called here, unlike
    // in the branch above.
    QVFont& f = ruby ? Default().rubyFont : Default().font;
    f.face = face;
    f.size = size;
    f.bold = bold;
    f.italic = italic;
    return true;
}
// In this and the following groups the first selector picks "0text" (true) or the default style
// (false), the second the ruby font (true) or the main font (false).
QV_TEXT_HANDLER(ReadCmdTextFont, NDRTextFont(true, false))
QV_TEXT_HANDLER(ReadCmdDefaultTextFont, NDRTextFont(false, false))
QV_TEXT_HANDLER(ReadCmdTextRubyFont, NDRTextFont(true, true))
QV_TEXT_HANDLER(ReadCmdDefaultTextRubyFont, NDRTextFont(false, true))

static bool NDRTextFontFace(bool text, bool ruby) {
    if (!CountIs(1, "NDRTextFontFace(2)")) return false;
    std::string face;
    if (!QVFuncSet::GetStringElement(face, "NDRTextFontFace(1)", 0)) return false;
    // The default style takes a plain field write, while the text object below goes through
    // SetFace, because its font has to follow the new face.
    if (!text) return (ruby ? Default().rubyFont : Default().font).face = face, true;
    QVTextLayer* t = Text0();
    if (!t) return false;
    SetFace(*t, ruby, face);
    return true;
}
QV_TEXT_HANDLER(ReadCmdTextFontFace, NDRTextFontFace(true, false))
QV_TEXT_HANDLER(ReadCmdDefaultTextFontFace, NDRTextFontFace(false, false))
QV_TEXT_HANDLER(ReadCmdTextRubyFace, NDRTextFontFace(true, true))
QV_TEXT_HANDLER(ReadCmdDefaultTextRubyFace, NDRTextFontFace(false, true))

static bool NDRTextFontSize(bool text, bool ruby) {
    if (!CountIs(1, "NDRTextFontSize(2)")) return false;
    int32_t size;
    // The minimum of 1 holds for all four size commands; 0 is reported and nothing changes.
    if (!GetInt(size, "NDRTextFontSize(1)", 0, 1, "フォントサイズ")) return false;
    if (!text) return (ruby ? Default().rubyFont : Default().font).size = size, true;
    QVTextLayer* t = Text0();
    if (!t) return false;
    // Writing the size field of the text's font directly would skip the setter that makes the font
    // again.
    SetSize(*t, ruby, size);
    return true;
}
QV_TEXT_HANDLER(ReadCmdTextFontSize, NDRTextFontSize(true, false))
QV_TEXT_HANDLER(ReadCmdDefaultTextFontSize, NDRTextFontSize(false, false))
QV_TEXT_HANDLER(ReadCmdTextRubySize, NDRTextFontSize(true, true))
QV_TEXT_HANDLER(ReadCmdDefaultTextRubySize, NDRTextFontSize(false, true))

static bool NDRTextFontBoldItalic(bool text, bool ruby) {
    if (!CountIs(1, "NDRTextFontBoldItalic(2)")) return false;
    uint8_t bold, italic;
    // One parameter yields both flags, so the command replaces bold and italic together and cannot
    // change one while keeping the other.
    if (!QVFuncSet::GetBoldItalic(bold, italic, "NDRTextFontBoldItalic(1)", 0)) return false;
    if (!text) {
        QVFont& f = ruby ? Default().rubyFont : Default().font;
        f.bold = bold;
        f.italic = italic;
        return true;
    }
    QVTextLayer* t = Text0();
    if (!t) return false;
    SetBoldItalic(*t, ruby, bold, italic);
    return true;
}
QV_TEXT_HANDLER(ReadCmdTextFontBoldItalic, NDRTextFontBoldItalic(true, false))
QV_TEXT_HANDLER(ReadCmdDefaultTextFontBoldItalic, NDRTextFontBoldItalic(false, false))
QV_TEXT_HANDLER(ReadCmdTextRubyBoldItalic, NDRTextFontBoldItalic(true, true))
QV_TEXT_HANDLER(ReadCmdDefaultTextRubyBoldItalic, NDRTextFontBoldItalic(false, true))

namespace {

// Besides naming the kind of field, the result serves as a row index into the tag table of
// SetColor, where false is row 0 and true is row 1.
bool IsShadow(ColorField field) {
    return field == kShadow || field == kRubyShadow;
}

// RED, GREEN, BLUE. The text's own font colour becomes opaque; every other colour keeps its
// alpha.
bool SetColor(bool text, ColorField field) {
    // Ruby colours report under the font tags and ruby shadow colours under the shadow tags, so a
    // tag does not tell main from ruby.
    if (!CountIs(3, IsShadow(field) ? "NDRTextShadowColor(4)" : "NDRTextFontColor(4)"))
        return false;
    // The first index is the IsShadow result, the second the parameter: 0 red, 1 green, 2 blue.
    static const char* const kTags[2][3] = {
        {"NDRTextFontColor(1)", "NDRTextFontColor(2)", "NDRTextFontColor(3)"},
        {"NDRTextShadowColor(1)", "NDRTextShadowColor(2)", "NDRTextShadowColor(3)"}};
    const char* const* tags = kTags[IsShadow(field)];
    uint32_t r, g, b;
    if (!QVFuncSet::GetColorElement(tags[0], 0, r, kColorRange) ||
        !QVFuncSet::GetColorElement(tags[1], 1, g, kColorRange) ||
        !QVFuncSet::GetColorElement(tags[2], 2, b, kColorRange))
        return false;
    // Red lands in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 255, 128, 0 gives 0xFF8000.
    // A component above 255 would spill into its neighbour, hence the range limit on each one.
    uint32_t rgb = (r << 16) | (g << 8) | b;
    // The default keeps its alpha for every field: 0x80000000 with the rgb 0xFF8000 becomes
    // 0x80FF8000.
    if (!text) return WriteRgb(ColorOf(Default(), field), rgb, false), true;
    QVTextLayer* t = Text0();
    if (!t) return false;
    // For the main and ruby colours this sets alpha to 255, so a colour command undoes an earlier
    // alpha command on the same field. A script that wants both must give the alpha after the
    // colour.
    WriteTextRgb(*t, field, rgb);
    return true;
}

bool SetAlpha(bool text, ColorField field) {
    if (!CountIs(1, IsShadow(field) ? "NDRTextShadowAlpha(2)" : "NDRTextFontAlpha(2)"))
        return false;
    // The same split of tags as in SetColor: main and ruby share one, the two shadows share the
    // other.
    const char* tag = IsShadow(field) ? "NDRTextShadowAlpha(1)" : "NDRTextFontAlpha(1)";
    uint32_t a;
    if (!QVFuncSet::GetColorElement(tag, 0, a, kAlphaRange)) return false;
    if (!text) return WriteAlpha(ColorOf(Default(), field), a), true;
    QVTextLayer* t = Text0();
    if (!t) return false;
    // Only the top byte is replaced: alpha 128 on 0xFFFF8000 gives 0x80FF8000. The colour bits
    // stay, so for shadows the order of colour and alpha commands does not matter.
    WriteAlpha(ColorOf(*t, field), a);
    return true;
}

}  // namespace

// Each ColorField has four handlers: colour and alpha, each for "0text" and for the default style.
// A new field needs a case in ColorOf, whose default branch otherwise hands back the ruby shadow
// colour.
QV_TEXT_HANDLER(ReadCmdTextFontColor, SetColor(true, kMain))
QV_TEXT_HANDLER(ReadCmdDefaultTextFontColor, SetColor(false, kMain))
QV_TEXT_HANDLER(ReadCmdTextRubyColor, SetColor(true, kRuby))
QV_TEXT_HANDLER(ReadCmdDefaultTextRubyColor, SetColor(false, kRuby))
QV_TEXT_HANDLER(ReadCmdTextShadowColor, SetColor(true, kShadow))
QV_TEXT_HANDLER(ReadCmdDefaultTextShadowColor, SetColor(false, kShadow))
QV_TEXT_HANDLER(ReadCmdTextRubyShadowColor, SetColor(true, kRubyShadow))
QV_TEXT_HANDLER(ReadCmdDefaultTextRubyShadowColor, SetColor(false, kRubyShadow))
QV_TEXT_HANDLER(ReadCmdTextFontAlpha, SetAlpha(true, kMain))
QV_TEXT_HANDLER(ReadCmdDefaultTextFontAlpha, SetAlpha(false, kMain))
QV_TEXT_HANDLER(ReadCmdTextRubyAlpha, SetAlpha(true, kRuby))
QV_TEXT_HANDLER(ReadCmdDefaultTextRubyAlpha, SetAlpha(false, kRuby))
QV_TEXT_HANDLER(ReadCmdTextShadowAlpha, SetAlpha(true, kShadow))
QV_TEXT_HANDLER(ReadCmdDefaultTextShadowAlpha, SetAlpha(false, kShadow))
QV_TEXT_HANDLER(ReadCmdTextRubyShadowAlpha, SetAlpha(true, kRubyShadow))
QV_TEXT_HANDLER(ReadCmdDefaultTextRubyShadowAlpha, SetAlpha(false, kRubyShadow))

// text_shadow_position X, Y and the ruby and default forms.
static bool ShadowPosition(bool text, bool ruby) {
    if (!CountIs(2, ruby ? "TextNDRubyShadowPosition(3)" : "TextNDShadowPosition(3)")) return false;
    float x, y;
    const char* tagX = ruby ? "TextNDRubyShadowPosition(1)" : "TextNDShadowPosition(1)";
    const char* tagY = ruby ? "TextNDRubyShadowPosition(2)" : "TextNDShadowPosition(2)";
    // Reading stops at the first bad number, and both are in locals, so a shadow position is never
    // half written.
    if (!QVFuncSet::GetFloatElement(x, tagX, 0) || !QVFuncSet::GetFloatElement(y, tagY, 1))
        return false;
    if (!text) return WriteShadowPosition(Default(), ruby, x, y), true;
    QVTextLayer* t = Text0();
    if (!t) return false;
    WriteShadowPosition(*t, ruby, x, y);
    return true;
}
QV_TEXT_HANDLER(ReadCmdTextShadowPosition, ShadowPosition(true, false))
QV_TEXT_HANDLER(ReadCmdDefaultTextShadowPosition, ShadowPosition(false, false))
QV_TEXT_HANDLER(ReadCmdTextRubyShadowPosition, ShadowPosition(true, true))
QV_TEXT_HANDLER(ReadCmdDefaultTextRubyShadowPosition, ShadowPosition(false, true))

static bool RubyArrangement(bool text) {
    if (!CountIs(1, "NDRTextRubyArrangement(2)")) return false;
    uint32_t v;
    if (!QVFuncSet::GetRubyArrangement(v, "NDRTextRubyArrangement(1)", 0)) return false;
    // The comma makes the returned value true rather than the assigned one. Without it an
    // arrangement of 0 would convert to false and look like a failed command.
    if (!text) return Default().rubyArrangement = v, true;
    QVTextLayer* t = Text0();
    if (!t) return false;
    t->rubyArrangement = v;
    return true;
}
QV_TEXT_HANDLER(ReadCmdTextRubyArrangement, RubyArrangement(true))
QV_TEXT_HANDLER(ReadCmdDefaultTextRubyArrangement, RubyArrangement(false))

// [SECTION] layout and timing

// The family's getter tag is (1), its count error's (2).
#define QV_FLOAT_CMD(TextName, DefaultName, family, field)                   \
    bool TextName() {                                                        \
        return OneFloat(true, family "(1)", family "(2)",                    \
                        [](QVTextLayer* t, float v) { t->field = v; });      \
    }                                                                        \
    bool DefaultName() {                                                     \
        return OneFloat(false, family "(1)", family "(2)",                   \
                        [](QVTextLayer*, float v) { Default().field = v; }); \
    }

QV_FLOAT_CMD(ReadCmdTextCharaSpace, ReadCmdDefaultTextCharaSpace, "ReadCmdNDTextCharaSpace",
             charaSpace)
QV_FLOAT_CMD(ReadCmdTextLineSpace, ReadCmdDefaultTextLineSpace, "NDTextLineSpace", lineSpace)
QV_FLOAT_CMD(ReadCmdTextAutoLineSpace, ReadCmdDefaultTextAutoLineSpace, "NDTextLineSpace",
             autoLineSpace)
QV_FLOAT_CMD(ReadCmdTextTopIndent, ReadCmdDefaultTextTopIndent, "NDTextTNIndent", topIndent)
QV_FLOAT_CMD(ReadCmdTextNextIndent, ReadCmdDefaultTextNextIndent, "NDTextTNIndent", nextIndent)

#undef QV_FLOAT_CMD

static bool TextSpeed(bool text) {
    if (!CountIs(1, "ReadCmdNDTextSpeed(2)")) return false;
    int32_t ms;
    if (!QVFuncSet::GetTimeElement(ms, "ReadCmdNDTextSpeed(1)", 0)) return false;
    if (!text) return Default().speed = static_cast<uint32_t>(ms), true;
    QVTextLayer* t = Text0();
    if (!t) return false;
    // Speed is a plain field on both targets, unlike the interval in the next command.
    t->speed = static_cast<uint32_t>(ms);
    return true;
}
QV_TEXT_HANDLER(ReadCmdTextSpeed, TextSpeed(true))
QV_TEXT_HANDLER(ReadCmdDefaultTextSpeed, TextSpeed(false))

static bool TextInterval(bool text) {
    if (!CountIs(1, "ReadCmdNDTextInterval(2)")) return false;
    int32_t ms;
    if (!QVFuncSet::GetTimeElement(ms, "ReadCmdNDTextInterval(1)", 0)) return false;
    if (!text) return Default().interval = static_cast<uint32_t>(ms), true;
    QVTextLayer* t = Text0();
    if (!t) return false;
    // On the text object the interval goes through SetInterval, so a direct field write here would
    // leave that step out; the default style has just the field.
    t->SetInterval(static_cast<uint32_t>(ms));
    return true;
}
QV_TEXT_HANDLER(ReadCmdTextInterval, TextInterval(true))
QV_TEXT_HANDLER(ReadCmdDefaultTextInterval, TextInterval(false))

static bool TextLineSize(bool text) {
    if (!CountIs(1, "NDTextLineSize(2)")) return false;
    float v;
    if (!QVFuncSet::GetFloatElement(v, "NDTextLineSize(1)", 0)) return false;
    // The width is a float, so GetInt cannot check it: 1.5 is allowed, 0.5 is not. The negated
    // form also refuses NaN, for which `v < 1.0f` would be false and let it through.
    if (!(v >= 1.0f)) {
        ReportErrorAt("NDTextLineSize(3)", kMinimum, "テキストの最大幅", 1);
        return false;
    }
    if (!text) return Default().lineSize = v, true;
    QVTextLayer* t = Text0();
    if (!t) return false;
    t->lineSize = v;
    return true;
}
QV_TEXT_HANDLER(ReadCmdTextLineSize, TextLineSize(true))
QV_TEXT_HANDLER(ReadCmdDefaultTextLineSize, TextLineSize(false))

static bool TextTabSize(bool text) {
    if (!CountIs(1, "ReadCmdNDTextTabSize(2)")) return false;
    int32_t v;
    // The minimum of 1 also makes the cast to unsigned below harmless: a negative number such as
    // -1 would otherwise become 4294967295.
    if (!GetInt(v, "ReadCmdNDTextTabSize(1)", 0, 1, "サイズ")) return false;
    if (!text) return Default().tabSize = v, true;
    QVTextLayer* t = Text0();
    if (!t) return false;
    t->tabSize = static_cast<uint32_t>(v);
    return true;
}
QV_TEXT_HANDLER(ReadCmdTextTabSize, TextTabSize(true))
QV_TEXT_HANDLER(ReadCmdDefaultTextTabSize, TextTabSize(false))

// text_position X, Y: where the text starts, and where the next output of the page goes.
bool ReadCmdTextPosition() {
    if (!CountIs(2, "ReadCmdTextPosition(3)")) return false;
    float x, y;
    // Both coordinates are read before SetPosition is called, so a bad Y does not move the text.
    if (!QVFuncSet::GetFloatElement(x, "ReadCmdTextPosition(1)", 0) ||
        !QVFuncSet::GetFloatElement(y, "ReadCmdTextPosition(2)", 1))
        return false;
    QVTextLayer* t = Text0();
    if (!t) return false;
    t->SetPosition(x, y);
    return true;
}

static bool TextAngle(bool text) {
    if (!CountIs(3, "NDTextAngle(4)")) return false;
    int32_t a[3];
    static const char* const kTags[] = {"NDTextAngle(1)", "NDTextAngle(2)", "NDTextAngle(3)"};
    // All three angles are collected first, so a bad third one leaves the first two unapplied. The
    // index is the same in the parameters, in the style's array and in SetAngle.
    for (uint32_t i = 0; i < 3; ++i)
        if (!QVFuncSet::GetLongElement(nullptr, a[i], i, kTags[i])) return false;
    if (!text) {
        for (int i = 0; i < 3; ++i) Default().angles[i] = a[i];
        return true;
    }
    QVTextLayer* t = Text0();
    if (!t) return false;
    // The text object takes each angle through its setter, while the default style above takes
    // plain array writes.
    for (int i = 0; i < 3; ++i) t->SetAngle(i, a[i]);
    return true;
}
QV_TEXT_HANDLER(ReadCmdTextAngle, TextAngle(true))
QV_TEXT_HANDLER(ReadCmdDefaultTextAngle, TextAngle(false))

// text_end_position X_VARIABLE, Y_VARIABLE: a text variable is left as it is.
bool ReadCmdTextEndPosition() {
    if (!CountIs(2, "ReadCmdTextEndPosition(3)")) return false;
    QVVariable *x = nullptr, *y = nullptr;
    // The variables are resolved before the text object, so an error in a parameter is reported
    // ahead of a missing "0text".
    if (!QVFuncSet::GetVariableElement(nullptr, "ReadCmdTextEndPosition(1)", x, 0) ||
        !QVFuncSet::GetVariableElement(nullptr, "ReadCmdTextEndPosition(2)", y, 1))
        return false;
    QVTextLayer* t = Text0();
    if (!t) return false;
    // Each variable is tested by itself: if X is a text variable, Y can still be written. The
    // command returns true even when neither was a number, whereas text_log_now_size reports such
    // a variable as an error.
    if (x->IsNumber()) QVVariable::SetValue(x, "", t->endX);
    if (y->IsNumber()) QVVariable::SetValue(y, "", t->endY);
    return true;
}

static bool ClickWaitImageType(bool text) {
    if (!CountIs(1, "NDTextClickWaitImageType(1)")) return false;
    uint32_t v;
    // This is the same reader that gives the click_wait_ commands their slot, so the stored value
    // selects which of those slots the text uses.
    if (!QVFuncSet::GetClickWaitType(v, 0)) return false;
    if (!text) return Default().clickWaitType = v, true;
    QVTextLayer* t = Text0();
    if (!t) return false;
    t->clickWaitType = v;
    return true;
}
QV_TEXT_HANDLER(ReadCmdTextClickWaitImageType, ClickWaitImageType(true))
QV_TEXT_HANDLER(ReadCmdDefaultTextClickWaitImageType, ClickWaitImageType(false))

// [SECTION] line breaking

// text_hyphenation_on RULE [, RULE ...] and the off and default forms.
static bool NDTextHyphenation(bool text, bool on) {
    uint32_t n = Count();
    if (n < 1) return ReportCountError("NDTextHyphenation(1)");
    // Rules apply one by one as they are read, so an unknown third rule leaves the first two
    // switched.
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t bit;
        if (!QVFuncSet::GetHyphenTypeDKH(bit, i)) return false;
        if (!text) {
            // On sets the rule's bit and off clears it, leaving the other rules alone. With a mode
            // of 3 and a bit of 2, off leaves 1 and on leaves 3, so naming a rule twice changes
            // nothing more.
            SwitchHyphenation(Default(), on, bit);
            continue;
        }
        // The lookup sits inside the loop, after the rule is read, so a bad rule name is reported
        // ahead of a missing "0text".
        QVTextLayer* t = Text0();
        if (!t) return false;
        SwitchHyphenation(*t, on, bit);
    }
    return true;
}
QV_TEXT_HANDLER(ReadCmdTextHyphenationOn, NDTextHyphenation(true, true))
QV_TEXT_HANDLER(ReadCmdDefaultTextHyphenationOn, NDTextHyphenation(false, true))
QV_TEXT_HANDLER(ReadCmdTextHyphenationOff, NDTextHyphenation(true, false))
QV_TEXT_HANDLER(ReadCmdDefaultTextHyphenationOff, NDTextHyphenation(false, false))

// text_hyphenation_str_set SET, CHARACTERS [, ...] and the add, delete and default forms.
static bool HyphenStr(bool text, HyphenEdit edit) {
    uint32_t n = Count();
    // Only an odd count is refused. Zero is even, so a call without parameters skips the loop and
    // succeeds with no change.
    if (n % 2 != 0) return ReportCountError("NDTextBEHSADHyphenStrSet(1)");
    for (uint32_t i = 0; i < n; i += 2) {
        uint32_t set;
        std::string chars;
        if (!QVFuncSet::GetHyphenTypeBEH(set, i)) return false;
        if (!QVFuncSet::GetStringElement(chars, "NDTextBEHSADHyphenStrSet(3)", i + 1)) return false;
        // The pointer leads into the string held by the style, or by the text object once it is
        // replaced below. It can be null for a type without a set; EditHyphenSet then does nothing
        // and the loop goes on.
        std::string* target = Default().HyphenSet(set);
        if (text) {
            QVTextLayer* t = Text0();
            if (!t) return false;
            target = t->HyphenSet(set);
        }
        // Edits happen in parameter order. If the same set is named twice, the set form keeps the
        // last characters, while the add form applies both.
        EditHyphenSet(target, edit, chars);
    }
    return true;
}
QV_TEXT_HANDLER(ReadCmdTextHyphenationStrSet, HyphenStr(true, kSet))
QV_TEXT_HANDLER(ReadCmdDefaultTextHyphenationStrSet, HyphenStr(false, kSet))
QV_TEXT_HANDLER(ReadCmdTextHyphenationStrAdd, HyphenStr(true, kAdd))
QV_TEXT_HANDLER(ReadCmdDefaultTextHyphenationStrAdd, HyphenStr(false, kAdd))
QV_TEXT_HANDLER(ReadCmdTextHyphenationStrDelete, HyphenStr(true, kDelete))
QV_TEXT_HANDLER(ReadCmdDefaultTextHyphenationStrDelete, HyphenStr(false, kDelete))

// text_hyphenation_size RULE, LIMIT [, ...] and the default form.
static bool HyphenSize(bool text) {
    uint32_t n = Count();
    if (n % 2 != 0) return ReportCountError("NDTextDKHSize(1)");
    for (uint32_t i = 0; i < n; i += 2) {
        uint8_t rule;
        int32_t limit;
        if (!QVFuncSet::GetHyphenTypeDKH(rule, i)) return false;
        // The limit follows its rule at i + 1. Zero is a valid limit; a negative one is refused,
        // which keeps the casts below from wrapping.
        if (!GetInt(limit, "NDTextDKHSize(3)", i + 1, 0, "サイズ")) return false;
        if (!text) {
            // HyphenLimit returns a reference to the field for the rule, so assigning to the call
            // writes the style itself. A rule that is neither of the first two it tests lands on
            // the hanging limit.
            HyphenLimit(Default(), rule) = static_cast<uint32_t>(limit);
            continue;
        }
        QVTextLayer* t = Text0();
        if (!t) return false;
        HyphenLimit(*t, rule) = static_cast<uint32_t>(limit);
    }
    return true;
}
QV_TEXT_HANDLER(ReadCmdTextHyphenationSize, HyphenSize(true))
QV_TEXT_HANDLER(ReadCmdDefaultTextHyphenationSize, HyphenSize(false))

// [SECTION] click-wait

namespace {

// Groups of `size` parameters, each opening with NEW or CONTINUE; `apply` takes the slot and the
// index of the group's first parameter after the type.
template <typename F>
bool ClickWaitGroups(uint32_t size, const char* countTag, F apply) {
    uint32_t n = Count();
    // With a size of 3, six parameters form groups at 0 and 3, and `apply` gets the indexes 1 and
    // 4; seven are refused before anything is read. No parameters at all count as zero groups and
    // succeed.
    if (n % size != 0) return ReportCountError(countTag);
    for (uint32_t i = 0; i < n; i += size) {
        uint32_t slot;
        if (!QVFuncSet::GetClickWaitType(slot, i)) return false;
        // A failing group ends the command, but the groups before it have already been applied. A
        // lambda that reads several values should therefore read them all before it writes to its
        // slot.
        if (!apply(slot, i + 1)) return false;
    }
    return true;
}

}  // namespace

// click_wait_image TYPE, NAME [, ...]
bool ReadCmdClickWaitImage() {
    return ClickWaitGroups(2, "ReadCmdClickWaitImage(1)", [](uint32_t slot, uint32_t i) {
        std::string name;
        // `i` is already past the type, so the first value of a group is at `i` itself, here and
        // in the lambdas below.
        if (!QVFuncSet::GetStringElement(name, "ReadCmdClickWaitImage(3)", i)) return false;
        return QVClickWait::SetImage(slot, name);
    });
}

// click_wait_position_type TYPE, TEXT_END | TEXT_END_OFFSET | TEXT_EXTEND |
// TEXT_EXTEND_OFFSET | POSITION [, ...]
bool ReadCmdClickWaitPositionType() {
    return ClickWaitGroups(2, "ReadCmdClickWaitPositionType(1)", [](uint32_t slot, uint32_t i) {
        static const char* const kNames[] = {"TEXT_END", "TEXT_END_OFFSET", "TEXT_EXTEND",
                                             "TEXT_EXTEND_OFFSET", "POSITION"};
        std::string name;
        if (!QVFuncSet::GetStringElement(name, "ReadCmdClickWaitPositionType(3)", i)) return false;
        for (uint32_t k = 0; k < 5; ++k) {
            if (name == kNames[k]) {
                // The stored number is the index in kNames, so TEXT_END is 0 and POSITION is 4.
                // Reordering the table changes what each name stores, and a new name also needs a
                // higher loop bound. The match is exact, including upper case.
                QVClickWait::Slot(slot).positionType = k;
                return true;
            }
        }
        ReportErrorAt("ReadCmdClickWaitPositionType(4)", "\"%s\" 不明な識別子です\n", name.c_str());
        return false;
    });
}

// click_wait_position TYPE, X, Y [, ...]
bool ReadCmdClickWaitPosition() {
    return ClickWaitGroups(3, "ReadCmdClickWaitPosition(1)", [](uint32_t slot, uint32_t i) {
        float x, y;
        // The group is TYPE, X, Y, so X is at `i` and Y at `i + 1`. The slot is touched only when
        // both have been read.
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
    return ClickWaitGroups(2, "ReadCmdClickWaitPlayNumber(1)", [](uint32_t slot, uint32_t i) {
        int32_t v;
        // A count of 0 is accepted; only negative numbers are refused.
        if (!GetInt(v, "ReadCmdClickWaitPlayNumber(3)", i, 0, "再生回数")) return false;
        QVClickWait::Slot(slot).playNumber = static_cast<uint32_t>(v);
        return true;
    });
}

static bool ClickWaitAlpha(bool shown) {
    // `shown` is captured by value and picks one of two fields of the slot, so the show and hide
    // commands differ in nothing but the field written.
    return ClickWaitGroups(2, "ClickWaitSHAlpha(1)", [shown](uint32_t slot, uint32_t i) {
        uint32_t a;
        // The alpha is kept as a plain number from 0 to 255, not packed into a colour as the text
        // alphas are.
        if (!QVFuncSet::GetColorElement("ClickWaitSHAlpha(3)", i, a, kAlphaRange)) return false;
        (shown ? QVClickWait::Slot(slot).shownAlpha : QVClickWait::Slot(slot).hiddenAlpha) = a;
        return true;
    });
}
QV_TEXT_HANDLER(ReadCmdClickWaitShowAlpha, ClickWaitAlpha(true))
QV_TEXT_HANDLER(ReadCmdClickWaitHideAlpha, ClickWaitAlpha(false))

static bool ClickWaitFadeTime(bool shown) {
    return ClickWaitGroups(2, "ClickWaitSHFadeTime(1)", [shown](uint32_t slot, uint32_t i) {
        int32_t v;
        // This time is read as an integer with a minimum of 0, not through GetTimeElement as the
        // text speeds are, so a negative value gets the common minimum message.
        if (!GetInt(v, "ClickWaitSHFadeTime(3)", i, 0, "時間")) return false;
        (shown ? QVClickWait::Slot(slot).fadeInTime : QVClickWait::Slot(slot).fadeOutTime) =
            static_cast<uint32_t>(v);
        return true;
    });
}
QV_TEXT_HANDLER(ReadCmdClickWaitShowFadeTime, ClickWaitFadeTime(true))
QV_TEXT_HANDLER(ReadCmdClickWaitHideFadeTime, ClickWaitFadeTime(false))

// [SECTION] text log

bool ReadCmdTextLogOn() {
    if (!CountIs(0, "ReadCmdTextLogOn(1)")) return false;
    QVTextLog::Data().on = true;
    return true;
}

bool ReadCmdTextLogOff() {
    if (!CountIs(0, "ReadCmdTextLogOff(1)")) return false;
    // Only the switch changes here; this handler does not clear the passages already in the log.
    QVTextLog::Data().on = false;
    return true;
}

// text_log_get_text POSITION, TEXT_VARIABLE / text_log_get_voice the same; 1 is the oldest.
static bool TextLogGetTV(bool voice) {
    if (!CountIs(2, "TextLogGetTV(3)")) return false;
    int32_t p;
    // Position 0 passes this check and is refused below instead, with the same message as a
    // position beyond the end. A negative position gets the minimum message.
    if (!GetInt(p, "TextLogGetTV(1)", 0, 0, "テキストログの取得位置")) return false;
    QVVariable* v = nullptr;
    std::string name;
    if (!QVFuncSet::GetVariableElement(&name, "TextLogGetTV(2)", v, 1)) return false;
    QVTextLogEntry e;
    // Scripts count from 1 and the log from 0, so 1 asks for entry 0. The test for `p < 1` must
    // come first: 0 minus 1 in size_t would wrap to a huge index.
    if (p < 1 || !QVTextLog::GetEntry(static_cast<size_t>(p) - 1, e)) {
        ReportErrorAt("TextLogGetTV(5)", "テキストログの取得位置が現在の採取数を越えています\n");
        return false;
    }
    // The variable's type is checked only after the entry is found, so a bad position is reported
    // first. The variable is written only when both checks pass.
    if (v->IsNumber()) {
        ReportErrorAt("TextLogGetTV(7)", "数値型変数 \"%s\" に文字列を代入しようとしました\n",
                      name.c_str());
        return false;
    }
    // The text command logs an empty voice name for a passage without a voice, so the voice form
    // can hand back an empty string and still succeed.
    QVVariable::SetString(v, voice ? e.voice : e.text);
    return true;
}
QV_TEXT_HANDLER(ReadCmdTextLogGetText, TextLogGetTV(false))
QV_TEXT_HANDLER(ReadCmdTextLogGetVoice, TextLogGetTV(true))

// text_log_size MAXIMUM: 0 keeps every passage.
bool ReadCmdTextLogSize() {
    if (!CountIs(1, "ReadCmdTextLogSize(2)")) return false;
    int32_t n;
    if (!GetInt(n, "ReadCmdTextLogSize(1)", 0, 0, "テキストログの最大採取数")) return false;
    QVTextLog::SetMaxSize(static_cast<uint32_t>(n));
    return true;
}

// text_log_now_size NUMBER_VARIABLE
bool ReadCmdTextLogNowSize() {
    if (!CountIs(1, "ReadCmdTextLogNowSize(2)")) return false;
    QVVariable* v = nullptr;
    std::string name;
    if (!QVFuncSet::GetVariableElement(&name, "ReadCmdTextLogNowSize(1)", v, 0)) return false;
    // A text variable is an error here, and its name, filled in by the reader above, goes into the
    // message.
    if (!v->IsNumber()) {
        ReportErrorAt("ReadCmdTextLogNowSize(3)",
                      "文字列型変数 \"%s\" に数値を代入しようとしました\n", name.c_str());
        return false;
    }
    QVVariable::SetValue(v, "", static_cast<double>(QVTextLog::Data().entries.size()));
    return true;
}

// [SECTION] text

namespace {

// The voice of a passage loads into the built-in sound "0voice", replacing what it held.
QVSoundEntry voiceEntry;

// `voiceEntry` must already point at "0voice", which ReadCmdText looks up as its first step.
// Callers use the result both as a load and as a test of whether the string names a usable file.
bool LoadVoice(const std::string& file) {
    return QVSound::TestLoad(file.c_str(), voiceEntry, 0);
}

// This plays whatever "0voice" holds, so it should be called only after a successful load in the
// same command.
void PlayVoice() {
    voiceEntry->second.Play(1);
}

const char kVoiceUnusable[] = "\"%s\" 音声に使用できないファイルの可能性があります\n";

// One option that is a voice file when it loads, else the push mode.
bool VoiceOrPushMode(const char* tag, uint32_t index, std::string& voice, uint8_t& wait,
                     uint8_t& next) {
    std::string v;
    if (!QVFuncSet::GetStringElement(v, tag, index)) return false;
    // The load itself decides the meaning: a string that loads as a sound is a voice even if it
    // also spells a push mode. A failed load is not reported here, since the string may still be a
    // push mode.
    if (LoadVoice(QVSystem::State().soundPath + v)) {
        // The name is kept without the sound path, and that is the form the log receives. `wait`
        // and `next` keep the caller's values.
        voice = v;
        return true;
    }
    return QVFuncSet::GetTextPushNext(v, wait, next);
}

// For the forms where the push mode has a place of its own, the last option can only be a voice,
// so a file that does not load is an error rather than a second guess.
bool MustLoadVoice(const char* tag, uint32_t index, std::string& voice) {
    std::string v;
    if (!QVFuncSet::GetStringElement(v, tag, index)) return false;
    if (!LoadVoice(QVSystem::State().soundPath + v)) {
        ReportErrorAt("MustLoadVoice(1)", kVoiceUnusable, v.c_str());
        return false;
    }
    // The output is set only after the load succeeds, so a non-empty voice name means "0voice"
    // holds that file.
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
    // The entry is looked up afresh for each text command, before any option can load into it,
    // because "0voice" may have been released or replaced since the last one.
    if (!SearchSound("0voice", voiceEntry)) {
        ReportErrorAt("ReadCmdText(1)", "テキスト用音声が削除されています\n");
        return false;
    }
    uint32_t n = Count();
    if (n == 0) return ReportCountError("ReadCmdText(2)");
    QVTextLayer* t = Text0();
    if (!t) return false;
    std::string body;
    if (!QVFuncSet::GetStringElement(body, "ReadCmdText(3)", 0)) return false;
    if (body.empty()) {
        ReportErrorAt("ReadCmdText(4)", "テキスト本文に空文字列は指定できません\n");
        return false;
    }
    uint32_t index = 1, clickWait = kClickWaitKeep;
    // `index` starts just after the body and is moved past the values that the body's directives
    // use. What is left from `index` on are the options.
    if (!QVFuncSet::GetTextElement("ReadCmdText(5)", index, &clickWait, body)) return false;

    // These two stay 1 unless an option gives a push mode.
    uint8_t wait = 1, next = 1;
    std::string voice;
    // With a body that uses one value, `text BODY, V, X, Y` has n = 4 and index = 2, so two
    // options remain. A lone body has none, whatever the index says.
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
            // Two options can mean PUSH_MODE, VOICE or X, Y, and the count cannot tell them apart.
            // The type of the first one decides: text means a push mode, a number means X.
            if (a.type == kTypeText) {
                if (!QVFuncSet::GetTextPushNext(a.text, wait, next)) return false;
                if (!MustLoadVoice("ReadCmdText(10)", index + 1, voice)) return false;
            } else {
                // Y is read before the position is set, so a bad Y leaves the start of the text
                // where it was. X comes from the element already read.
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
            // With four options the voice is mandatory, and it is loaded before the position is
            // set, so a bad mode or voice file does not move the text.
            if (!MustLoadVoice("ReadCmdText(20)", index + 3, voice)) return false;
            t->SetPosition(x, y);
            break;
        default:
            // More than four parameters left after the body's values fit no form.
            return ReportCountError("ReadCmdText(21)");
    }

    // The text is set only after all options are read. When it fails, the passage is neither
    // logged nor played, although a voice loaded above already sits in "0voice".
    if (!t->SetText(body, clickWait, wait, next)) {
        // The layout has said why; this error of its own only names the place, on a line of its
        // own rather than in front of the next message.
        ReportErrorAt("ReadCmdText(7)", "\n");
        return false;
    }
    QVTextLog::Add(body, voice);
    // The two layer entries are used only under this flag. Their alpha goes back to full, so a
    // text that had been faded out shows its new passage.
    if (t->hasLayers) {
        t->mainLayer->second->alpha = 255.0;
        t->shadowLayer->second->alpha = 255.0;
    }
    // The name is empty unless this command loaded a voice. Without the test, a passage with no
    // voice would replay the sound left over from an earlier one.
    if (!voice.empty()) PlayVoice();
    return true;
}
