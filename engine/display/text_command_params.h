// What the text commands (on "0text" and the default style) and the text-layer commands (on a
// named text object) share: their messages, the count, the integer with a minimum, and the rules
// that write a value into a text object or a style. The two families read their parameters in
// different orders (a text-layer command names its object first), so only the writing is shared.
#pragma once

#include <cstdint>
#include <string>

#include "engine/display/text.h"
#include "engine/display/text_layer.h"
#include "engine/script/command.h"
#include "engine/script/func_set.h"
#include "engine/script/reporters.h"

namespace TextParams {

inline constexpr char kMinimum[] = "%sに指定する数値は %i 以上でなければなりません\n";
inline constexpr char kColorRange[] = "色に指定する数値は 0 以上 255 以下でなければなりません\n";
inline constexpr char kAlphaRange[] =
    "不透明度に指定する数値は 0 以上 255 以下でなければなりません\n";

inline uint32_t Count() {
    return QVCommand::GetParamCount();
}

inline bool GetInt(int32_t& out, const char* tag, uint32_t index, int32_t minimum,
                   const char* label) {
    if (!QVFuncSet::GetLongElement(nullptr, out, index, tag)) return false;
    if (out < minimum) {
        ReportErrorAt(tag, kMinimum, label, minimum);
        return false;
    }
    return true;
}

// The rules below take a text object (`QVTextLayer`) or the default style (`QVTextStyle`): both
// have these fields under the same names.

enum ColorField { kMain, kRuby, kShadow, kRubyShadow };

template <typename Style>
uint32_t& ColorOf(Style& s, ColorField f) {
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

// A text object's own font colours become opaque; its shadow colours and every colour of the
// default style keep their alpha.
inline void WriteRgb(uint32_t& c, uint32_t rgb, bool opaque) {
    c = opaque ? 0xFF000000u | rgb : (c & 0xFF000000u) | rgb;
}
inline void WriteTextRgb(QVTextLayer& t, ColorField f, uint32_t rgb) {
    WriteRgb(ColorOf(t, f), rgb, f == kMain || f == kRuby);
}
inline void WriteAlpha(uint32_t& c, uint32_t alpha) {
    c = (c & 0xFFFFFFu) | (alpha << 24);
}

template <typename Style>
void WriteShadowPosition(Style& s, bool ruby, float x, float y) {
    (ruby ? s.rubyShadowX : s.shadowX) = x;
    (ruby ? s.rubyShadowY : s.shadowY) = y;
}

template <typename Style>
void SwitchHyphenation(Style& s, bool on, uint8_t bit) {
    s.hyphenMode =
        on ? static_cast<uint8_t>(s.hyphenMode | bit) : static_cast<uint8_t>(s.hyphenMode & ~bit);
}

// The limit of a hyphenation rule: OIDASHI, OIKOMI, or else HANGING.
template <typename Style>
uint32_t& HyphenLimit(Style& s, uint8_t rule) {
    return rule == kHyphenOidashi  ? s.oidashiLimit
           : rule == kHyphenOikomi ? s.oikomiLimit
                                   : s.hangingLimit;
}

enum HyphenEdit { kSet, kAdd, kDelete };

// Edits a kinsoku set (none for a type without a set).
inline void EditHyphenSet(std::string* set, HyphenEdit edit, const std::string& chars) {
    if (!set) return;
    if (edit == kSet)
        *set = chars;
    else if (edit == kAdd)
        QVTextLayer::AddHyphenChars(*set, chars);
    else
        QVTextLayer::DeleteHyphenChars(*set, chars);
}

// A text object's main or ruby font through its setters: each makes the font again when its value
// changes.
inline void SetFace(QVTextLayer& t, bool ruby, const std::string& face) {
    ruby ? t.SetRubyFace(face) : t.SetFontFace(face);
}
inline void SetSize(QVTextLayer& t, bool ruby, int32_t size) {
    ruby ? t.SetRubySize(size) : t.SetFontSize(size);
}
inline void SetBoldItalic(QVTextLayer& t, bool ruby, uint8_t bold, uint8_t italic) {
    if (ruby) {
        t.SetRubyBold(bold);
        t.SetRubyItalic(italic);
    } else {
        t.SetFontBold(bold);
        t.SetFontItalic(italic);
    }
}

}  // namespace TextParams

// A handler that is one call of its family's shared reader with the family's selectors.
#define QV_TEXT_HANDLER(Name, call) \
    bool Name() {                   \
        return call;                \
    }

// The on/off switches that every text object and the default style have: the keyword's end
// after text_, default_text_ or text_layer_, the field, and the value written.
#define QV_TEXT_STYLE_FLAGS(X)              \
    X(FontAntialiasOn, antialias, 1)        \
    X(FontAntialiasOff, antialias, 0)       \
    X(RubyAntialiasOn, rubyAntialias, 1)    \
    X(RubyAntialiasOff, rubyAntialias, 0)   \
    X(RubyOn, rubyOn, 1)                    \
    X(RubyOff, rubyOn, 0)                   \
    X(Proportional, proportional, 1)        \
    X(Typewriter, proportional, 0)          \
    X(AutoLineResizeOn, autoLineResize, 1)  \
    X(AutoLineResizeOff, autoLineResize, 0) \
    X(ForceZenkakuOn, forceFullWidth, 1)    \
    X(ForceZenkakuOff, forceFullWidth, 0)   \
    X(ForceNewLineOn, forceNewLine, 1)      \
    X(ForceNewLineOff, forceNewLine, 0)     \
    X(SkipSpaceOn, skipSpace, 1)            \
    X(SkipSpaceOff, skipSpace, 0)
