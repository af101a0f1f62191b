// The commands on named text objects: create, show text, style and release. Each takes the text
// object's name first; the count is tested before anything is read, then the name is looked up,
// then the other parameters are read in order and the value is written to that object.
#include "engine/display/text_layer_commands.h"

#include "engine/display/text_command_params.h"
#include "engine/script/variable.h"
#include "shared/text_utils.h"

namespace {

using namespace TextParams;

// Parameter 0 as the name of an existing text object.
QVTextLayer* Named(uint32_t index = 0) {
    // Null stands both for a name that can't be read and for one that no object has; the second is
    // reported here, so callers just pass the failure on.
    std::string name;
    if (!QVFuncSet::GetStringElement(name, "SearchTextLayer(1)", index)) return nullptr;
    QVTextLayer* t = QVText::Search(name);
    if (!t)
        ReportErrorAt("SearchTextLayer(2)", "テキストレイヤー \"%s\" は未定義です\n", name.c_str());
    return t;
}

// The count must be exactly n (the release engine names a wrong one by `releaseTag`), then the
// named text object.
QVTextLayer* CountAndName(uint32_t n, const char* releaseTag) {
    // The comma operator reports first and then yields null, because the report's own result is a
    // bool for the commands that return it directly.
    if (Count() != n) return ReportCountError(releaseTag), nullptr;
    return Named();
}

// A command with only the name that writes one flag.
template <typename F>
bool Flag(const char* releaseTag, F apply) {
    // The change runs only once the count and the name have proved good. The macro-made flag
    // commands below all come through here.
    QVTextLayer* t = CountAndName(1, releaseTag);
    if (!t) return false;
    apply(*t);
    return true;
}

// The name and one float.
template <typename F>
bool OneFloat(const char* tag, const char* countTag, F apply) {
    // The first tag names a failed read of the number, the second a wrong count; the value reaches
    // the object only after both tests.
    QVTextLayer* t = CountAndName(2, countTag);
    if (!t) return false;
    float v;
    if (!QVFuncSet::GetFloatElement(v, tag, 1)) return false;
    apply(*t, v);
    return true;
}

// NAME, RED, GREEN, BLUE: the font colours become opaque, the shadow colours keep their alpha.
bool SetColor(ColorField field) {
    QVTextLayer* t = CountAndName(4, "TextLayerNSRFontColor(4)");
    if (!t) return false;
    uint32_t r, g, b;
    if (!QVFuncSet::GetColorElement("TextLayerNSRFontColor(1)", 1, r, kColorRange) ||
        !QVFuncSet::GetColorElement("TextLayerNSRFontColor(2)", 2, g, kColorRange) ||
        !QVFuncSet::GetColorElement("TextLayerNSRFontColor(3)", 3, b, kColorRange))
        return false;
    // Packed as 0xRRGGBB, so 255, 128, 0 becomes 0xFF8000. All three parts are read before this,
    // so a bad blue leaves the old colour whole.
    WriteTextRgb(*t, field, (r << 16) | (g << 8) | b);
    return true;
}

// NAME, ALPHA: the top 8 bits of the colour.
bool SetAlpha(ColorField field) {
    // One body serves the font, shadow, ruby and ruby shadow colours, chosen by the field, and
    // they share the error tags as well.
    QVTextLayer* t = CountAndName(2, "TextLayerNSRFontAlpha(2)");
    if (!t) return false;
    uint32_t a;
    if (!QVFuncSet::GetColorElement("TextLayerNSRFontAlpha(1)", 1, a, kAlphaRange)) return false;
    WriteAlpha(ColorOf(*t, field), a);
    return true;
}

// NAME, FACE, SIZE [, STYLE]: the style is read before the name. The font is made again after
// the face, after the size, and after the style where it changes.
bool Font(bool ruby) {
    uint32_t n = Count();
    if (n != 3 && n != 4) return ReportCountError("TextLayerNRFont(4)");
    // Without a STYLE these zeros are written like any other style, so the three-parameter form
    // also turns bold and italic off.
    uint8_t bold = 0, italic = 0;
    if (n == 4 && !QVFuncSet::GetBoldItalic(bold, italic, "TextLayerNRFont(1)", 3)) return false;
    QVTextLayer* t = Named();
    if (!t) return false;
    std::string face;
    int32_t size;
    if (!QVFuncSet::GetStringElement(face, "TextLayerNRFont(2)", 1)) return false;
    if (!GetInt(size, "TextLayerNRFont(3)", 2, 1, "フォントサイズ")) return false;
    // Nothing is written until every parameter has been read, so a failed command leaves the font
    // as it was.
    SetFace(*t, ruby, face);
    SetSize(*t, ruby, size);
    SetBoldItalic(*t, ruby, bold, italic);
    return true;
}

// The flag picks the ruby font instead of the main one, here and in the three functions below.
// Since both use the same tags, an error doesn't tell which of the two commands failed.
bool FontFace(bool ruby) {
    QVTextLayer* t = CountAndName(2, "TextLayerNRFontFace(2)");
    if (!t) return false;
    std::string face;
    if (!QVFuncSet::GetStringElement(face, "TextLayerNRFontFace(1)", 1)) return false;
    SetFace(*t, ruby, face);
    return true;
}

bool FontSize(bool ruby) {
    QVTextLayer* t = CountAndName(2, "TextLayerNRFontSize(2)");
    if (!t) return false;
    int32_t size;
    if (!GetInt(size, "TextLayerNRFontSize(1)", 1, 1, "フォントサイズ")) return false;
    SetSize(*t, ruby, size);
    return true;
}

// One parameter carries both traits, so both are replaced together: a style that names only one of
// them can't leave the other as it was.
bool FontBoldItalic(bool ruby) {
    QVTextLayer* t = CountAndName(2, "TextLayerNRFontBoldItalic(2)");
    if (!t) return false;
    uint8_t bold, italic;
    if (!QVFuncSet::GetBoldItalic(bold, italic, "TextLayerNRFontBoldItalic(1)", 1)) return false;
    SetBoldItalic(*t, ruby, bold, italic);
    return true;
}

bool ShadowPosition(bool ruby) {
    QVTextLayer* t = CountAndName(3, "TextLayerNRShadowPosition(3)");
    if (!t) return false;
    float x, y;
    if (!QVFuncSet::GetFloatElement(x, "TextLayerNRShadowPosition(1)", 1) ||
        !QVFuncSet::GetFloatElement(y, "TextLayerNRShadowPosition(2)", 2))
        return false;
    // Written only after both offsets are read, so a bad y doesn't leave a new x beside an old y.
    WriteShadowPosition(*t, ruby, x, y);
    return true;
}

// Takes one or more rules after the name. Each is switched as soon as it is read, so the rules
// before a bad one stay changed.
bool TextLayerHyphenation(bool on) {
    if (Count() < 2) return ReportCountError("TextLayerHyphenation(1)");
    QVTextLayer* t = Named();
    if (!t) return false;
    for (uint32_t i = 1; i < Count(); ++i) {
        uint8_t bit;
        if (!QVFuncSet::GetHyphenTypeDKH(bit, i)) return false;
        SwitchHyphenation(*t, on, bit);
    }
    return true;
}

bool HyphenStr(HyphenEdit edit) {
    uint32_t n = Count();
    // The name plus pairs makes an odd count: five parameters are a name and two pairs. A name
    // alone passes and changes nothing, while no parameters at all fails.
    if (n % 2 != 1) return ReportCountError("TextLayerBEHSADHyphenStrSet(1)");
    QVTextLayer* t = Named();
    if (!t) return false;
    for (uint32_t i = 1; i < n; i += 2) {
        uint32_t set;
        std::string chars;
        if (!QVFuncSet::GetHyphenTypeBEH(set, i)) return false;
        if (!QVFuncSet::GetStringElement(chars, "TextLayerBEHSADHyphenStrSet(3)", i + 1))
            return false;
        // Edits the object's own set in place, pair by pair, so the edits before a failing pair
        // remain. Text already output keeps the sets copied into its block.
        EditHyphenSet(t->HyphenSet(set), edit, chars);
    }
    return true;
}

}  // namespace

// text_layer NAME, DEPTH [, NAME, DEPTH ...]: the pairs before a failing one stay created.
bool ReadCmdTextLayer() {
    uint32_t n = Count();
    // No parameters at all is an even count too: the command then succeeds and creates nothing.
    if (n % 2 != 0) return ReportCountError("ReadCmdTextLayer(1)");
    for (uint32_t i = 0; i < n; i += 2) {
        std::string name;
        int32_t depth;
        if (!QVFuncSet::GetStringElement(name, "ReadCmdTextLayer(2)", i)) return false;
        if (!QVFuncSet::GetLongElement(nullptr, depth, i + 1, "ReadCmdTextLayer(3)")) return false;
        if (!IsValidName(name.c_str())) {
            ReportErrorAt("ReadCmdTextLayer(4)", "\"%s\" は名前に使用できません\n", name.c_str());
            return false;
        }
        // The search comes first, so an existing object is not created over; a name already in use
        // and a failed creation give the same error.
        if (QVText::Search(name) || !QVText::Create(name, depth, true, true)) {
            ReportInternalError("ReadCmdTextLayer(6) テキストレイヤーの作成に失敗\n");
            return false;
        }
    }
    return true;
}

// text_layer_text NAME, BODY [, VALUES for its %-directives ...] [, options]
// options: PUSH_MODE | X, Y | X, Y, PUSH_MODE; no voice.
bool ReadCmdTextLayerText() {
    uint32_t n = Count();
    if (n < 2) return ReportCountError("ReadCmdTextLayerText(1)");
    std::string name, body;
    if (!QVFuncSet::GetStringElement(name, "ReadCmdTextLayerText(2)", 0)) return false;
    if (!QVFuncSet::GetStringElement(body, "ReadCmdTextLayerText(3)", 1)) return false;
    QVTextLayer* t = QVText::Search(name);
    if (!t) {
        ReportErrorAt("ReadCmdTextLayerText(4)", "テキストレイヤー \"%s\" は未定義です\n",
                      name.c_str());
        return false;
    }
    // SetText would accept an empty body and do nothing, so the script error has to be raised
    // here.
    if (body.empty()) {
        ReportErrorAt("ReadCmdTextLayerText(5)", "テキスト本文に空文字列は指定できません\n");
        return false;
    }
    // The keep value lets the type set on the object stand unless the body gives another. The
    // index starts at the first parameter after the body.
    uint32_t index = 2, clickWait = kClickWaitKeep;
    // Moves the index past the values the body used, so that whatever is left counts as options.
    // The body and the click-wait type may be changed here too.
    if (!QVFuncSet::GetTextElement("ReadCmdTextLayerText(6)", index, &clickWait, body))
        return false;
    // The defaults for the forms without PUSH_MODE: wait, and go on to the next.
    uint8_t wait = 1, next = 1;
    float x, y;
    // Both counts are unsigned: with 3 parameters and an index of 4 a plain subtraction would wrap
    // to a huge number and end in the count error.
    switch (n > index ? n - index : 0) {
        case 0:
            break;
        case 1:
            if (!QVFuncSet::GetTextPushNextElement(wait, next, "ReadCmdTextLayertext(7)", index))
                return false;
            break;
        case 2:
            if (!QVFuncSet::GetFloatElement(x, "ReadCmdTextLayertext(8)", index) ||
                !QVFuncSet::GetFloatElement(y, "ReadCmdTextLayertext(9)", index + 1))
                return false;
            // Must come before SetText, because it places the pen from which the output starts. It
            // is not undone if the layout then fails.
            t->SetPosition(x, y);
            break;
        case 3:
            if (!QVFuncSet::GetFloatElement(x, "ReadCmdTextLayertext(10)", index) ||
                !QVFuncSet::GetFloatElement(y, "ReadCmdTextLayertext(11)", index + 1) ||
                !QVFuncSet::GetTextPushNextElement(wait, next, "ReadCmdTextLayertext(12)",
                                                   index + 2))
                return false;
            // Set only after the mode has been read as well, so a bad third option leaves the
            // position alone.
            t->SetPosition(x, y);
            break;
        default:
            return ReportCountError("ReadCmdTextLayerText(13)");
    }
    if (!t->SetText(body, clickWait, wait, next)) {
        // The layout has said why; this error of its own only names the place, on a line of its
        // own rather than in front of the next message.
        ReportErrorAt("ReadCmdTextLayerText(7)", "\n");
        return false;
    }
    // A successful output makes both layers fully opaque again, for example after MoveAlpha has
    // faded them out. An object without layers has no handles to follow.
    if (t->hasLayers) {
        t->mainLayer->second->alpha = 255.0;
        t->shadowLayer->second->alpha = 255.0;
    }
    return true;
}

// text_layer_release NAME [, NAME ...]: an undefined name ends the command.
bool ReadCmdTextLayerRelease() {
    uint32_t n = Count();
    if (n < 1) return ReportCountError("ReadCmdTextLayerRelease(1)");
    for (uint32_t i = 0; i < n; ++i) {
        std::string name;
        if (!QVFuncSet::GetStringElement(name, "SearchTextLayer(1)", i)) return false;
        // Looks the name up in the table itself, because erasing needs the iterator and Named
        // gives only the object.
        auto it = QVText::Table().find(name);
        if (it == QVText::Table().end()) {
            ReportErrorAt("SearchTextLayer(2)", "テキストレイヤー \"%s\" は未定義です\n",
                          name.c_str());
            return false;
        }
        // Frees the layers, fonts and textures before the entry leaves the table. Objects named
        // before an undefined one stay released.
        it->second->Release();
        QVText::Table().erase(it);
    }
    return true;
}

// The form isn't simply stored: SetForm merges it with the old one, so choosing a half-width
// variant keeps a full-width variant chosen earlier, unless the object was horizontal.
bool ReadCmdTextLayerForm() {
    QVTextLayer* t = CountAndName(2, "ReadCmdTextLayerForm(2)");
    if (!t) return false;
    uint8_t form;
    if (!QVFuncSet::GetTextForm(form, "ReadCmdTextLayerForm(1)", 1)) return false;
    t->SetForm(form);
    return true;
}

// Replaces the whole value, unlike the form, and counts from the next output on.
bool ReadCmdTextLayerArrangement() {
    QVTextLayer* t = CountAndName(2, "ReadCmdTextLayerArrangement(2)");
    if (!t) return false;
    uint8_t v;
    if (!QVFuncSet::GetTextArrangement(v, "ReadCmdTextLayerArrangement(1)", 1)) return false;
    t->arrangement = v;
    return true;
}

// These commands differ only in the argument: the flag tells the main font from the ruby font, and
// the field says which of the four colours is written.
QV_TEXT_HANDLER(ReadCmdTextLayerFont, Font(false))
QV_TEXT_HANDLER(ReadCmdTextLayerRubyFont, Font(true))
QV_TEXT_HANDLER(ReadCmdTextLayerFontFace, FontFace(false))
QV_TEXT_HANDLER(ReadCmdTextLayerRubyFace, FontFace(true))
QV_TEXT_HANDLER(ReadCmdTextLayerFontSize, FontSize(false))
QV_TEXT_HANDLER(ReadCmdTextLayerRubySize, FontSize(true))
QV_TEXT_HANDLER(ReadCmdTextLayerFontBoldItalic, FontBoldItalic(false))
QV_TEXT_HANDLER(ReadCmdTextLayerRubyBoldItalic, FontBoldItalic(true))
QV_TEXT_HANDLER(ReadCmdTextLayerFontColor, SetColor(kMain))
QV_TEXT_HANDLER(ReadCmdTextLayerShadowColor, SetColor(kShadow))
QV_TEXT_HANDLER(ReadCmdTextLayerRubyColor, SetColor(kRuby))
QV_TEXT_HANDLER(ReadCmdTextLayerRubyShadowColor, SetColor(kRubyShadow))
QV_TEXT_HANDLER(ReadCmdTextLayerFontAlpha, SetAlpha(kMain))
QV_TEXT_HANDLER(ReadCmdTextLayerShadowAlpha, SetAlpha(kShadow))
QV_TEXT_HANDLER(ReadCmdTextLayerRubyAlpha, SetAlpha(kRuby))
QV_TEXT_HANDLER(ReadCmdTextLayerRubyShadowAlpha, SetAlpha(kRubyShadow))

#define QV_TEXT_LAYER_FLAG(End, field, value)                                                \
    bool ReadCmdTextLayer##End() {                                                           \
        return Flag("ReadCmdTextLayer" #End "(1)", [](QVTextLayer& t) { t.field = value; }); \
    }
QV_TEXT_STYLE_FLAGS(QV_TEXT_LAYER_FLAG)
#undef QV_TEXT_LAYER_FLAG

bool ReadCmdTextLayerRubyArrangement() {
    QVTextLayer* t = CountAndName(2, "ReadCmdTextLayerRubyArrangement(2)");
    if (!t) return false;
    uint32_t v;
    if (!QVFuncSet::GetRubyArrangement(v, "ReadCmdTextLayerRubyArrangement(1)", 1)) return false;
    // Stored as read. Ruby already laid out keeps the arrangement copied into its block.
    t->rubyArrangement = v;
    return true;
}

// True selects the ruby shadow, false the shadow of the main text.
QV_TEXT_HANDLER(ReadCmdTextLayerRubyShadowPosition, ShadowPosition(true))
QV_TEXT_HANDLER(ReadCmdTextLayerShadowPosition, ShadowPosition(false))

bool ReadCmdTextLayerCharaSpace() {
    return OneFloat("TextLayerNRCharaSpace(1)", "TextLayerNRCharaSpace(2)",
                    [](QVTextLayer& t, float v) { t.charaSpace = v; });
}
// Shares its tags with the automatic line space below, so an error message can't tell the two
// commands apart.
bool ReadCmdTextLayerLineSpace() {
    return OneFloat("NALineSpace(1)", "NALineSpace(2)",
                    [](QVTextLayer& t, float v) { t.lineSpace = v; });
}
bool ReadCmdTextLayerAutoLineSpace() {
    return OneFloat("NALineSpace(1)", "NALineSpace(2)",
                    [](QVTextLayer& t, float v) { t.autoLineSpace = v; });
}
// Any line size is taken here, where text_line_size refuses one below 1.
bool ReadCmdTextLayerLineSize() {
    return OneFloat("ReadCmdTextLayerLineSize(1)", "ReadCmdTextLayerLineSize(2)",
                    [](QVTextLayer& t, float v) { t.lineSize = v; });
}
// The two indents also share their tags; topIndent and nextIndent remain separate fields and
// setting one leaves the other.
bool ReadCmdTextLayerTopIndent() {
    return OneFloat("TextLayerTNIndent(1)", "TextLayerTNIndent(2)",
                    [](QVTextLayer& t, float v) { t.topIndent = v; });
}
bool ReadCmdTextLayerNextIndent() {
    return OneFloat("TextLayerTNIndent(1)", "TextLayerTNIndent(2)",
                    [](QVTextLayer& t, float v) { t.nextIndent = v; });
}

// Speed is kept in milliseconds; SetText turns it into a reveal step with the frame rate and font
// size of that moment.
bool ReadCmdTextLayerSpeed() {
    QVTextLayer* t = CountAndName(2, "ReadCmdTextLayerSpeed(2)");
    if (!t) return false;
    int32_t ms;
    if (!QVFuncSet::GetTimeElement(ms, "ReadCmdTextLayerSpeed(1)", 1)) return false;
    t->speed = static_cast<uint32_t>(ms);
    return true;
}

// The interval, unlike the speed, is turned into whole frames right here, so the frame rate at the
// time of this command is what counts.
bool ReadCmdTextLayerInterval() {
    QVTextLayer* t = CountAndName(2, "ReadCmdTextLayerInterval(2)");
    if (!t) return false;
    int32_t ms;
    if (!QVFuncSet::GetTimeElement(ms, "ReadCmdTextLayerInterval(1)", 1)) return false;
    t->SetInterval(static_cast<uint32_t>(ms));
    return true;
}

// The first two share the rule switch and the other three the set editor, with the argument saying
// what to do.
QV_TEXT_HANDLER(ReadCmdTextLayerHyphenationOn, TextLayerHyphenation(true))
QV_TEXT_HANDLER(ReadCmdTextLayerHyphenationOff, TextLayerHyphenation(false))
QV_TEXT_HANDLER(ReadCmdTextLayerHyphenationStrSet, HyphenStr(kSet))
QV_TEXT_HANDLER(ReadCmdTextLayerHyphenationStrAdd, HyphenStr(kAdd))
QV_TEXT_HANDLER(ReadCmdTextLayerHyphenationStrDelete, HyphenStr(kDelete))

// NAME, RULE, LIMIT [, RULE, LIMIT ...]
bool ReadCmdTextLayerHyphenationSize() {
    uint32_t n = Count();
    // Counted like the kinsoku string commands: a name alone passes and sets no limit.
    if (n % 2 != 1) return ReportCountError("TextLayerDKHSize(1)");
    QVTextLayer* t = Named();
    if (!t) return false;
    for (uint32_t i = 1; i < n; i += 2) {
        uint8_t rule;
        int32_t limit;
        if (!QVFuncSet::GetHyphenTypeDKH(rule, i)) return false;
        if (!GetInt(limit, "TextLayerDKHSize(3)", i + 1, 0, "サイズ")) return false;
        // HyphenLimit gives the limit field belonging to the rule, and the assignment writes
        // straight into the object. Limits set before a failing pair therefore stay.
        HyphenLimit(*t, rule) = static_cast<uint32_t>(limit);
    }
    return true;
}

// Affects outputs made after it, since each block carries its own copy of the tab size.
bool ReadCmdTextLayerTabSize() {
    QVTextLayer* t = CountAndName(2, "ReadCmdTextLayerTabSize(2)");
    if (!t) return false;
    int32_t v;
    if (!GetInt(v, "ReadCmdTextLayerTabSize(1)", 1, 1, "サイズ")) return false;
    t->tabSize = static_cast<uint32_t>(v);
    return true;
}

bool ReadCmdTextLayerAngle() {
    QVTextLayer* t = CountAndName(4, "ReadCmdTextLayerAngle(4)");
    if (!t) return false;
    static const char* const kTags[] = {"ReadCmdTextLayerAngle(1)", "ReadCmdTextLayerAngle(2)",
                                        "ReadCmdTextLayerAngle(3)"};
    int32_t a[3];
    // All three angles are read into a local array first, so a bad third one doesn't leave the
    // object half turned.
    for (uint32_t i = 0; i < 3; ++i)
        if (!QVFuncSet::GetLongElement(nullptr, a[i], i + 1, kTags[i])) return false;
    // SetAngle converts the whole degrees into the 16-bit units the object stores.
    for (int i = 0; i < 3; ++i) t->SetAngle(i, a[i]);
    return true;
}

// Also moves the pen, so the next output starts here; text already on the page doesn't move.
bool ReadCmdTextLayerPosition() {
    QVTextLayer* t = CountAndName(3, "ReadCmdTextLayerPosition(3)");
    if (!t) return false;
    float x, y;
    if (!QVFuncSet::GetFloatElement(x, "ReadCmdTextLayerPosition(1)", 1) ||
        !QVFuncSet::GetFloatElement(y, "ReadCmdTextLayerPosition(2)", 2))
        return false;
    t->SetPosition(x, y);
    return true;
}

// NAME, X_VARIABLE, Y_VARIABLE: a text variable is left as it is.
bool ReadCmdTextLayerEndPosition() {
    QVTextLayer* t = CountAndName(3, "ReadCmdTextLayerEndPosition(3)");
    if (!t) return false;
    QVVariable *x = nullptr, *y = nullptr;
    // Both variables are looked up before either is written, so a bad second name leaves the first
    // variable untouched.
    if (!QVFuncSet::GetVariableElement(nullptr, "ReadCmdTextLayerEndPosition(1)", x, 1) ||
        !QVFuncSet::GetVariableElement(nullptr, "ReadCmdTextLayerEndPosition(2)", y, 2))
        return false;
    // Each variable is tested on its own, so one text variable doesn't stop the other from getting
    // its number. If both names give the same variable, it ends up with the y value.
    if (x->IsNumber()) QVVariable::SetValue(x, "", t->endX);
    if (y->IsNumber()) QVVariable::SetValue(y, "", t->endY);
    return true;
}

// Sets the lasting choice of icon slot: an output whose body names no type of its own keeps this
// one.
bool ReadCmdTextLayerClickWaitImageType() {
    QVTextLayer* t = CountAndName(2, "ReadCmdTextLayerClickWaitImageType(1)");
    if (!t) return false;
    uint32_t v;
    if (!QVFuncSet::GetClickWaitType(v, 1)) return false;
    t->clickWaitType = v;
    return true;
}
