// Text objects: the table of texts by name with the built-in "0text", the default style that new
// texts copy, and the per-frame typewriter update that gates script reading.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/display/text_layer.h"

// The default text style: what the default_text_ commands change and a new text copies.
struct QVTextStyle {
    QVFont font;
    uint32_t color = 0xFFFFFFFFu;
    uint8_t form = kFormHorizontal, arrangement = kArrangeLeftTop, antialias = 1;
    QVFont rubyFont;
    uint32_t rubyColor = 0xFFFFFFFFu;
    float rubyOffset = 0;
    uint8_t rubyAntialias = 0;
    uint32_t rubyArrangement = kRubyJustify;
    uint8_t rubyOn = 1;
    uint32_t rubyShadowColor = 0xFF000000u;
    float rubyShadowX = 0, rubyShadowY = 0;
    uint32_t shadowColor = 0xFF000000u;
    float shadowX = 0, shadowY = 0;
    int32_t angles[3] = {0, 0, 0};  // degrees
    float charaSpace = 0, lineSpace = 0, autoLineSpace = 0;
    uint8_t proportional = 0;
    uint32_t speed = 0, interval = 0;  // ms
    float lineSize = 640;
    uint8_t skipSpace = 0, autoLineResize = 1, forceFullWidth = 0, forceNewLine = 1;
    std::string beginLine, endLine, hanging;
    uint8_t hyphenMode = kHyphenOidashi | kHyphenHanging;
    uint32_t oidashiLimit = 0, oikomiLimit = 0, hangingLimit = 0;
    int32_t tabSize = 4;
    float topIndent = 0, nextIndent = 0;
    uint32_t clickWaitType = kClickWaitNew;

    // The kinsoku set of a type, or null for another type.
    std::string* HyphenSet(uint32_t set);
};

// Texts by name, compared as unsigned bytes.
using QVTextMap = std::map<std::string, std::unique_ptr<QVTextLayer>>;

namespace QVText {

QVTextMap& Table();
QVTextStyle& DefaultStyle();

// Writes the initial values into the default text style and empties the click-wait slots.
void InitDefaultStyle();
// Creates a text object; with `useDefaultStyle` it copies the default style. False (and
// nothing in the table) when its layers or fonts cannot be made.
bool Create(const std::string& name, int32_t depth, bool useDefaultStyle, bool makeLayers,
            QVTextLayer** out = nullptr);
// The text of that name, or null. Reports nothing.
QVTextLayer* Search(const std::string& name);
// 1 when the layer is a text's main layer, 2 for a shadow layer, 0 otherwise.
int SearchByLayer(QVLayerHandle layer, QVTextLayer** out = nullptr);
// The frame gate: true when no text holds the script back.
bool Execute();
// Deletes every text object; with the flag each leftover but "0text" is reported.
void ReleaseAll(bool report);
// Releases the default style's font.
void ReleaseDefaultFont();
void SetRubyAll(bool on);
void SetDefaultForm(uint8_t form);

}  // namespace QVText

// Deletes every text object but the built-in "0text" (clear_text, clear_all); false when the
// table cannot be walked.
bool ClearText();
