// A text object: its two layers (the composed text and its shadow), its fonts and style, the
// characters laid out on the current page with their glyph textures, and the text outputs
// (blocks) that make up the page. The layout, the typewriter and the composition work on it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/display/image.h"
#include "engine/display/layer.h"
#include "engine/script/key_group.h"

class CFont;
class CFontSprite2D;
using VFONTSPRITE = CFontSprite2D*;

// The engine's font record over a library font.
struct QVFont {
    CFont* handle = nullptr;
    std::string face;
    int32_t size = 0;
    uint8_t bold = 0, italic = 0;

    // Makes the library font anew (the old one released first); on failure the handle is null,
    // the other fields keep their values and the internal error is reported.
    bool CreateFont(const std::string& newFace, int32_t newSize, uint8_t newBold,
                    uint8_t newItalic);
    // Stores the face; with the flag the font is made again with it.
    void SetFace(const std::string& newFace, bool recreate);
    void Release();
    // The same face, size and style without a library font (a block's snapshot).
    QVFont CopyStyle() const {
        QVFont f;
        f.face = face;
        f.size = size;
        f.bold = bold;
        f.italic = italic;
        return f;
    }
};

// Form bits: horizontal, or vertical with its variant bits.
inline constexpr uint8_t kFormHorizontal = 0x80;
inline constexpr uint8_t kFormVertical = 0x40;
// Line arrangement.
inline constexpr uint8_t kArrangeLeftTop = 1, kArrangeCenter = 2, kArrangeRightBottom = 4;
// Ruby arrangement.
inline constexpr uint32_t kRubyLeftTop = 0, kRubyCenter = 1, kRubyRightBottom = 2, kRubyJustify = 3;
// Hyphenation mode bits.
inline constexpr uint8_t kHyphenOidashi = 1, kHyphenHanging = 2, kHyphenOikomi = 4;
// Kinsoku sets.
inline constexpr uint32_t kKinsokuBegin = 0, kKinsokuEnd = 1, kKinsokuHanging = 2;
// Click-wait image slots.
inline constexpr uint32_t kClickWaitNew = 0, kClickWaitContinue = 1, kClickWaitKeep = 2;

// The default kinsoku sets: characters that may not begin a line, may not end one, may hang.
extern const char kDefaultBeginLine[];
extern const char kDefaultEndLine[];
extern const char kDefaultHanging[];

// One laid-out character (a ruby character uses the same record).
struct QVTextChar {
    QVTexture* glyph = nullptr;
    QVTexture* shadow = nullptr;  // null when the block has no shadow
    std::string chara;            // 1 or 2 bytes
    uint8_t spaceLike = 0;
    float advance = 0;  // A + B + C
    float height = 0;   // the font sprite's size
    float pen = 0;      // where the pen stood along the line (column) when it was set
    // The glyph (and its shadow) texture is clear from this row down: the glyph was drawn above
    // it. kInkUnknown when that is not known (a turned glyph).
    float ink = kInkUnknown;
    static constexpr float kInkUnknown = 1.0e30f;
};

// One base-and-ruby group of the markup.
struct QVRubyGroup {
    uint32_t start = 0;       // plain-text index of the first base character
    uint32_t baseLength = 0;  // base characters
    std::vector<std::string> ruby;
    std::vector<float> baseWidths;      // filled by the layout
    std::vector<uint32_t> baseRecords;  // filled by the layout
};

// The ruby glyphs that start over one base character.
struct QVRubyEntry {
    std::vector<QVTextChar> glyphs;  // positions relative to the base glyph
    uint32_t baseRecord = 0;
    float revealStep = 0;
};

// One text output with the style it was set with.
struct QVTextBlock {
    std::string body;
    uint8_t form = kFormHorizontal, arrangement = kArrangeLeftTop;
    float charaSpace = 0, lineSpace = 0, autoLineSpace = 0;
    uint8_t proportional = 0;
    float lineSize = 0;
    QVFont font;
    uint32_t color = 0xFF000000u;
    uint8_t antialias = 1;
    QVFont rubyFont;
    uint32_t rubyColor = 0xFF000000u;
    float rubyOffset = 0;
    uint8_t rubyAntialias = 0;
    uint32_t rubyArrangement = kRubyJustify;
    uint8_t rubyOn = 1;
    uint32_t rubyShadowColor = 0xFF000000u;
    float rubyShadowX = 0, rubyShadowY = 0;
    uint32_t shadowColor = 0xFF000000u;
    float shadowX = 0, shadowY = 0;
    uint32_t lineCount = 0, charCount = 0, shownCount = 0;
    uint32_t angles[3] = {0, 0, 0};
    uint8_t skipSpace = 0, wait = 0, typing = 1;
    uint8_t autoLineResize = 1, forceFullWidth = 0, forceNewLine = 1;
    std::string beginLine, endLine, hanging;
    uint8_t hyphenMode = kHyphenOidashi | kHyphenHanging;
    uint32_t oidashiLimit = 0, hangingLimit = 0, oikomiLimit = 0;
    uint32_t tabSize = 4;
    float topIndent = 0, nextIndent = 0;
    uint8_t keyWaitArmed = 0, showAtOnce = 0;
    uint32_t speed = 0;
    float revealStep = 0;
    uint32_t interval = 0, frameCounter = 0;
    uint8_t forceViewUsed = 0, forceViewInherited = 0;
    uint32_t forceViewSpeed = 0, forceViewInterval = 0;
    uint8_t forceViewArmed = 0;
    QVKeySet forceViewKeys, waitKeys;
};

// The two click-wait icon slots (NEW, CONTINUE).
struct QVClickWait {
    QVImage* image = nullptr;  // owned; null = no icon
    uint32_t positionType = 0;
    float x = 0, y = 0;
    uint32_t playNumber = 0;
    double shownAlpha = 255.0, hiddenAlpha = 0.0;
    uint32_t fadeInTime = 0, fadeOutTime = 0;

    static QVClickWait& Slot(uint32_t index);
    // Both slots back to their defaults (their images deleted).
    static void ResetAll();
    // Gives the slot the layer or animation of that name; an error and false when it is neither.
    static bool SetImage(uint32_t index, const std::string& name);
    // A layer (flag set) or animation entry is being deleted: no slot goes on naming it.
    static void ClearImage(const void* entry, bool isLayer);
};

// Click-wait icon position types.
inline constexpr uint32_t kWaitTextEnd = 0, kWaitTextEndOffset = 1, kWaitTextExtend = 2,
                          kWaitTextExtendOffset = 3, kWaitPosition = 4;

// Where a glyph sits inside its texture in a column, and its turn (16-bit angle units).
struct QVVerticalPlacement {
    float dx = 0, dy = 0;
    uint32_t angle = 0;
};

class QVTextLayer {
  public:
    QVTextLayer();
    QVTextLayer(const QVTextLayer&) = delete;
    QVTextLayer& operator=(const QVTextLayer&) = delete;
    ~QVTextLayer() { Release(); }

    QVLayerHandle mainLayer, shadowLayer;
    bool hasLayers = false;
    QVFont font;
    uint32_t color = 0xFF000000u;
    QVFont rubyFont;
    uint32_t rubyColor = 0xFF000000u;
    std::vector<QVTexture*> glyphPool, rubyPool;
    uint32_t glyphPoolUse = 0, rubyPoolUse = 0;
    uint64_t pagePixels = 0;  // of the glyph textures the page has taken from both pools
    std::vector<QVTextChar> chars;
    std::vector<QVRubyEntry> rubyEntries;
    std::vector<QVTextBlock> blocks;
    uint32_t currentBlock = 0, lineStart = 0, shownCount = 0, composedCount = 0;
    float lineOrigin = 0;  // where the current line (column) starts: text position + indent
    uint8_t composed = 0;
    float textX = 0, textY = 0;
    uint8_t form = kFormHorizontal, arrangement = kArrangeLeftTop, antialias = 1;
    float rubyOffset = 0;
    uint8_t rubyAntialias = 0;
    uint32_t rubyArrangement = kRubyJustify;
    uint8_t rubyOn = 1;
    uint32_t rubyShadowColor = 0xFF000000u;
    float rubyShadowX = 0, rubyShadowY = 0;
    float charaSpace = 0, lineSpace = 0, autoLineSpace = 0;
    uint8_t proportional = 0;
    float lineSize = 640;
    float penX = 0, penY = 0;
    float extentX = 0, extentY = 0;
    uint32_t shadowColor = 0xFF000000u;
    float shadowX = 0, shadowY = 0;
    uint32_t angles[3] = {0, 0, 0};
    uint8_t skipSpace = 0, lastNext = 1, waiting = 0;
    uint8_t autoLineResize = 1, forceFullWidth = 0, forceNewLine = 1;
    std::string beginLine, endLine, hanging;
    uint8_t hyphenMode = kHyphenOidashi | kHyphenHanging;
    uint32_t oidashiLimit = 0, oikomiLimit = 0, hangingLimit = 0;
    uint32_t tabSize = 4;
    float topIndent = 0, nextIndent = 0;
    uint32_t speed = 0, interval = 0;
    float endX = 0, endY = 0;
    uint8_t forceViewKeyOn = 0;
    uint32_t forceViewSpeed = 0, forceViewInterval = 0;
    QVKeySet forceViewKeys;
    uint32_t clickWaitType = kClickWaitNew;
    uint8_t keyWait = 0, waitKeyOn = 0;
    uint8_t iconUnattended = 0;  // the icon is up for an output that had no wait key to end it
    QVKeySet waitKeys;

    // Sets every field to its creation value; with the flag makes the main layer `name` and
    // its shadow `name` + "_sh" at `depth`, of the screen render target's size.
    bool Create(const std::string& name, int32_t depth, bool makeLayers);
    // Starts an output: the layout of the body (click-wait type 2 keeps the layer's).
    bool SetText(const std::string& text, uint32_t clickWait, uint8_t wait, uint8_t next);
    // The horizontal layout of one output.
    bool SetTextSubH(const std::string& text, uint8_t next, QVTextBlock& block);
    // The vertical layout of one output.
    bool SetTextSubV(const std::string& text, uint8_t next, QVTextBlock& block);
    // The move and turn of a character in a column; `chara` is read with the byte after it.
    static QVVerticalPlacement GetVerticalPlacement(uint32_t fontSize, uint8_t form,
                                                    const char* chara);
    // The per-frame typewriter; true when the page lets script reading go on.
    bool Update();
    // Composes and draws the text in the frame's draw step.
    void Draw();
    // The layer's pictures are FullPictureSize, the window's size rounded up to powers of two;
    // they hold InitialPictureSize of it at first and grow while composing, GrowPictures making
    // them hold what characters [0, shown) cover.
    static void FullPictureSize(int32_t* width, int32_t* height);
    static void InitialPictureSize(int32_t* width, int32_t* height);
    void GrowPictures(uint32_t shown);
    // Gives back the small parts after a load, which may have made the pictures whole.
    void ShrinkPictures();
    // Frees the fonts, the layers and the glyph textures.
    void Release();
    // Renders the glyph queued on the sprite set into the texture (seven passes build up the
    // antialiased edges); false when the texture cannot be the render target. With `isTarget`
    // the texture is the render target already (it was just cleared there).
    static bool SetCharSubComEnd(VFONTSPRITE sprite, QVTexture& texture, bool isTarget = false);

    void SetForm(uint8_t newForm) { form = ApplyForm(form, newForm); }
    void SetInterval(uint32_t ms);
    void SetAngle(int index, int32_t degrees);
    // Whole degrees in 16-bit angle units (65535 a full turn), keeping the sign.
    static int32_t AngleUnits(int32_t degrees);
    // Starts the fade out of the icon of the layer's click-wait slot.
    void HideClickWait();
    void SetPosition(float x, float y);
    void SetHyphenString(uint32_t set, const std::string& text);
    void AddHyphenStr(uint32_t set, const std::string& text);
    void DeleteHyphenStr(uint32_t set, const std::string& text);
    void SetFontFace(const std::string& face);
    void SetFontSize(int32_t size);
    void SetFontBold(uint8_t bold);
    void SetFontItalic(uint8_t italic);
    void SetRubyFace(const std::string& face);
    void SetRubySize(int32_t size);
    void SetRubyBold(uint8_t bold);
    void SetRubyItalic(uint8_t italic);
    void MoveAlpha(double to, double from, int32_t ms);
    // Moves every glyph of the page so that the first character comes to (x, y) over `ms`.
    void MovePosition(float x, float y, int32_t ms);
    // The kinsoku set of a type, or null for another type.
    std::string* HyphenSet(uint32_t set);

    // The form rule: 0x80 stays; any other value replaces the half-width (bits 0-2) or the
    // full-width (bits 3-5) variant bits of the old form and marks it vertical.
    static uint8_t ApplyForm(uint8_t old, uint8_t form);
    // Body with markup -> plain text and ruby groups; false for malformed ruby.
    static bool ParseMarkup(std::string& plain, std::vector<QVRubyGroup>& groups,
                            const std::string& text);
    static void AddHyphenChars(std::string& set, const std::string& text);
    static void DeleteHyphenChars(std::string& set, const std::string& text);
    static bool IsHyphenChar(const std::string& set, const char* chara);
    // Where the next line or column starts when the last character laid out overflows, or npos.
    size_t PushOutStart(const QVTextBlock& b, const std::string& overflow);
    // Ends the current line (column) of the block's output, whose first record is `recordBase`:
    // an automatic break, a line feed, or the end of the text (`atEnd`); a push-out carries the
    // characters from `breakIndex` (npos for none) to the next line.
    void EndLine(QVTextBlock& b, size_t recordBase, bool automatic, size_t breakIndex, bool atEnd);
};

// The length of the character at `p` (1 or 2); a lead byte before the end stands alone.
size_t TextCharLength(const char* p);
// Full-width space, or a single byte that is no digit, letter or half-width symbol.
bool IsSpaceLike(const std::string& chara);
