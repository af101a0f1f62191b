// The text object's record: creation and release, the markup reader, the kinsoku sets, the
// style setters and the entry point that hands a new output to the layout.
#include "engine/display/text_layer.h"

#include <cmath>

#include "engine/script/reporters.h"
#include "engine/script/system.h"
#include "shared/text_utils.h"

// Holds the current style of a text object and freezes it into a block each time text is output.
// Create puts the style fields at their starting values and can make the two layers; the setters
// then change only the object, so an output already made keeps the style copied into its block.
// SetText takes that copy, turns speeds into per-frame steps and hands the body to the horizontal
// or vertical layout. ParseMarkup and the kinsoku helpers walk the text by whole Shift-JIS
// characters, so a trailing byte is not taken for a character of its own. Release gives back what
// Create and the page hold, and the destructor calls it too.
const char kDefaultBeginLine[] =
    "!%),.:;?]}°’”‰′″℃、。々〉》」』】〕゛゜ゝゞ・ヽヾ！％），．：；？］｝｡｣､･ﾞﾟ￠";
const char kDefaultEndLine[] = "$([{‘“〈《「『【〔＄（［｛｢￡￥";
const char kDefaultHanging[] = "、。，．,.";

// The test of the second byte keeps a cut-off lead byte at length 1, so loops that add this length
// to an index stop at the end of the string. The text must be null-terminated.
size_t TextCharLength(const char* p) {
    if (IsSjisLeadByte(static_cast<uint8_t>(p[0])) && p[1] != '\0') return 2;
    return 1;
}

// The two-byte case accepts only the Shift-JIS full-width space 0x81 0x40, so an escape pair, also
// two bytes long, gives false. An empty string gives false as well.
bool IsSpaceLike(const std::string& chara) {
    if (chara.size() == 2)
        return static_cast<uint8_t>(chara[0]) == 0x81 && static_cast<uint8_t>(chara[1]) == 0x40;
    if (chara.size() != 1) return false;
    uint8_t b = static_cast<uint8_t>(chara[0]);
    bool digit = b >= '0' && b <= '9';
    bool letter = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
    return !digit && !letter && !IsHalfWidthSymbol(b);
}

// The header gives the layer handles no starting value and leaves the three sets empty, so both
// are filled here. End() stands for "no layer" throughout the class.
QVTextLayer::QVTextLayer() {
    mainLayer = shadowLayer = QVLayer::End();
    beginLine = kDefaultBeginLine;
    endLine = kDefaultEndLine;
    hanging = kDefaultHanging;
}

// Without the flag only the style fields are reset. With it, the layers come first, so a failure
// returns before any style field has changed. The fonts, the page's records and the key sets are
// not touched here.
bool QVTextLayer::Create(const std::string& name, int32_t depth, bool makeLayers) {
    const auto& sys = QVSystem::State();
    if (makeLayers) {
        int32_t w, h, fullW, fullH;
        InitialPictureSize(&w, &h);
        FullPictureSize(&fullW, &fullH);
        // The pictures grow to their full size as characters cover them.
        if (!QVTextureOps::SizeAllowed(static_cast<uint32_t>(fullW), static_cast<uint32_t>(fullH)))
            return false;
        auto d = static_cast<uint32_t>(depth);
        // The main layer is made first and its shadow second, both from the same sizes and depth.
        for (auto [handle, layerName] :
             {std::pair{&mainLayer, name}, std::pair{&shadowLayer, name + "_sh"}}) {
            if (!QVLayer::CreateFromFileEx(*handle, layerName, nullptr, d, false, 0, w, h,
                                           nullptr)) {
                ReportInternalError("QVLayer::CreateFromFile(2) レイヤー作成に失敗\n");
                ReportInternalError("QVTextLayer::Create(2) レイヤーの作成に失敗\n");
                *handle = QVLayer::End();
                // If the shadow fails, the main layer already exists and hasLayers is true;
                // Release then deletes the main one and skips the handle set to End() above.
                return false;
            }
            // The layer is the whole black picture; it holds only a small part of it, and the
            // history records the whole, so that a save replays as one wherever it is loaded.
            (*handle)->second->HoldPartOf(fullW, fullH, 0xFF000000u);
            // Takes the newest history record to be the one the layer creation has just added, so
            // nothing that adds a record may come between. The creation was given the small size,
            // hence the full one is written over it.
            QVLayerHistoryRecord& made = QVLayer::State().history.back();
            made.secondRect[2] = fullW;
            made.secondRect[3] = fullH;
            // Set after each success rather than after the loop, so that a main layer without its
            // shadow is still released.
            hasLayers = true;
        }
    }
    color = rubyColor = rubyShadowColor = shadowColor = 0xFF000000u;
    textX = textY = 0;
    form = kFormHorizontal;
    arrangement = kArrangeLeftTop;
    antialias = 1;
    rubyOffset = 0;
    rubyAntialias = 0;
    rubyArrangement = kRubyJustify;
    rubyOn = 1;
    rubyShadowX = rubyShadowY = shadowX = shadowY = 0;
    charaSpace = lineSpace = autoLineSpace = 0;
    proportional = 0;
    // The header's 640 is only a placeholder until here: a line is as long as the screen is wide.
    lineSize = static_cast<float>(sys.width);
    for (uint32_t& a : angles) a = 0;
    skipSpace = 0;
    lastNext = 1;
    waiting = 0;
    autoLineResize = 1;
    forceFullWidth = 0;
    forceNewLine = 1;
    beginLine = kDefaultBeginLine;
    endLine = kDefaultEndLine;
    hanging = kDefaultHanging;
    // The bits 1 and 2 make 3; the oikomi bit, 4, starts off.
    hyphenMode = kHyphenOidashi | kHyphenHanging;
    oidashiLimit = oikomiLimit = hangingLimit = 0;
    tabSize = 4;
    topIndent = nextIndent = 0;
    // With both at zero SetText marks the block to be shown at once, so a new object has no
    // typewriter effect until one of them is set.
    speed = interval = 0;
    forceViewKeyOn = 0;
    forceViewSpeed = forceViewInterval = 0;
    clickWaitType = kClickWaitNew;
    keyWait = waitKeyOn = iconUnattended = 0;
    return true;
}

// May run twice, once by command and once from the destructor: the second run finds hasLayers
// false and the pools empty.
void QVTextLayer::Release() {
    font.Release();
    rubyFont.Release();
    if (hasLayers) {
        // Either handle can be End() after a creation that failed halfway.
        for (QVLayerHandle* h : {&mainLayer, &shadowLayer})
            if (*h != QVLayer::End()) QVLayer::Delete(*h, true, true);
        hasLayers = false;
    }
    mainLayer = shadowLayer = QVLayer::End();
    // The pools own the textures, while the character records only point at them. The records are
    // cleared further down and must not be read in between.
    for (auto* pool : {&glyphPool, &rubyPool}) {
        for (QVTexture* t : *pool) {
            t->Release();
            delete t;
        }
        pool->clear();
    }
    glyphPoolUse = rubyPoolUse = 0;
    pagePixels = 0;
    chars.clear();
    rubyEntries.clear();
    blocks.clear();
}

// [SECTION] markup

// Reads the body into the plain text and the ruby groups. The index counts the characters put
// into the plain text (an escape pair counts two), which is what the groups' starts refer to.
bool QVTextLayer::ParseMarkup(std::string& plain, std::vector<QVRubyGroup>& groups,
                              const std::string& text) {
    plain.clear();
    groups.clear();
    // Outside a group, in its base, or in its ruby. For "x[ab/cd]y" the plain text becomes "xaby",
    // and the group gets start 1, baseLength 2 and the ruby characters "c" and "d".
    enum { kOutside, kBase, kRuby } phase = kOutside;
    QVRubyGroup group;
    uint32_t index = 0;
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end) {
        auto b = static_cast<uint8_t>(*p);
        size_t len = 1;
        bool escape = false;
        if (IsSjisLeadByte(b)) {
            // Both bytes are taken together because a Shift-JIS trailing byte can equal '[', '\'
            // or ']' and would otherwise be read as markup.
            len = p + 1 < end ? 2 : 1;
        } else if (b == '\\' && p + 1 < end && !IsSjisLeadByte(static_cast<uint8_t>(p[1]))) {
            // The pair goes on with its backslash still in place, so "\[" opens no group and
            // reaches the plain text as two bytes. A backslash before a two-byte character is not
            // an escape and stands alone.
            len = 2;
            escape = true;
        }
        std::string chara(p, len);
        p += len;
        bool markup = !escape && len == 1;
        uint32_t count = escape ? 2 : 1;
        if (phase == kOutside) {
            // A bracket opens a group only out here; inside a base or a ruby it is an ordinary
            // character, so groups don't nest.
            if (markup && b == '[') {
                group = QVRubyGroup{};
                group.start = index;
                phase = kBase;
                continue;
            }
            plain += chara;
            index += count;
        } else if (markup && b == ']') {
            // Refuses "[ab]", "[/cd]" and "[ab/]". The outputs are already partly filled by then,
            // so a caller must not use them after false.
            if (phase != kRuby || group.ruby.empty() || group.baseLength == 0) return false;
            groups.push_back(group);
            phase = kOutside;
        } else if (phase == kBase) {
            if (markup && b == '/') {
                group.baseLength = index - group.start;
                phase = kRuby;
                continue;
            }
            plain += chara;
            index += count;
        } else if (markup && b == '/') {
            // The index doesn't move while ruby is read, so a second slash sets the same length
            // again and is itself dropped: "[ab/c/d]" has the ruby "c" and "d".
            group.baseLength = index - group.start;
        } else {
            group.ruby.push_back(chara);
        }
    }
    return true;
}

// [SECTION] kinsoku sets

bool QVTextLayer::IsHyphenChar(const std::string& set, const char* chara) {
    if (!chara || !*chara) return false;
    size_t n = TextCharLength(chara);
    // Steps by whole characters; a plain substring search could match the second byte of one
    // character together with the first of the next.
    for (size_t i = 0; i < set.size();) {
        size_t len = TextCharLength(set.c_str() + i);
        if (len == n && set.compare(i, len, chara, n) == 0) return true;
        i += len;
    }
    return false;
}

// The set grows while the text is read, so repeats within the text are dropped too: adding "%)%"
// to "!%" gives "!%)".
void QVTextLayer::AddHyphenChars(std::string& set, const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        size_t len = TextCharLength(text.c_str() + i);
        std::string c = text.substr(i, len);
        if (!IsHyphenChar(set, c.c_str())) set += c;
        i += len;
    }
}

// Each character of the text takes out at most one occurrence, and characters the set lacks are
// passed over.
void QVTextLayer::DeleteHyphenChars(std::string& set, const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        size_t len = TextCharLength(text.c_str() + i);
        std::string c = text.substr(i, len);
        for (size_t j = 0; j < set.size();) {
            size_t l = TextCharLength(set.c_str() + j);
            if (l == len && set.compare(j, l, c) == 0) {
                set.erase(j, l);
                // Leaving at once also avoids stepping on from an index whose character has just
                // been erased.
                break;
            }
            j += l;
        }
        i += len;
    }
}

// The pointer leads into this object, so writing through it changes the set that the next output
// copies.
std::string* QVTextLayer::HyphenSet(uint32_t set) {
    switch (set) {
        case kKinsokuBegin:
            return &beginLine;
        case kKinsokuEnd:
            return &endLine;
        case kKinsokuHanging:
            return &hanging;
        default:
            return nullptr;
    }
}

// Stores the text as given, without dropping repeats. Here and in the two methods below an unknown
// set type changes nothing.
void QVTextLayer::SetHyphenString(uint32_t set, const std::string& text) {
    if (std::string* s = HyphenSet(set)) *s = text;
}

void QVTextLayer::AddHyphenStr(uint32_t set, const std::string& text) {
    if (std::string* s = HyphenSet(set)) AddHyphenChars(*s, text);
}

void QVTextLayer::DeleteHyphenStr(uint32_t set, const std::string& text) {
    if (std::string* s = HyphenSet(set)) DeleteHyphenChars(*s, text);
}

// [SECTION] setters

uint8_t QVTextLayer::ApplyForm(uint8_t old, uint8_t newForm) {
    if (newForm == kFormHorizontal) return kFormHorizontal;
    // Coming from horizontal there are no variant bits to keep. From 0x80, a new form of 0x02
    // gives 0x42, and 0x10 after that gives 0x52.
    uint8_t k = old == kFormHorizontal ? 0 : old & 0x3F;
    // The half-width bits are tested first, so when a value has both kinds its full-width bits are
    // ignored. A bare 0x40 has neither and falls to the last line, which clears the full-width
    // variant.
    if (newForm & 0x07) return static_cast<uint8_t>((k & 0x38) | (newForm & 0x07) | 0x40);
    return static_cast<uint8_t>((k & 0x07) | (newForm & 0x38) | 0x40);
}

// Kept in whole frames, rounded down: at 60 frames a second 25 ms is 1.5 and becomes 1, and 10 ms
// becomes 0.
void QVTextLayer::SetInterval(uint32_t ms) {
    interval = static_cast<uint32_t>(QVSystem::State().frameRate / 1000.0 * ms);
}

// Degrees to the library's 16-bit angle units, with 65535 to a turn as the engine has always
// stored them.
int32_t QVTextLayer::AngleUnits(int32_t degrees) {
    // 90 degrees is 16383.75 and is cut to 16383; 450 degrees is 81918 and wraps to 16382. The
    // 64-bit step is needed since a large degree count times 182 doesn't fit in 32 bits.
    auto units = static_cast<int64_t>(degrees * (65535.0 / 360.0));
    return static_cast<int32_t>(units % 65536);
}

// An index outside 0 to 2 is ignored. A negative angle is stored as its unsigned 32-bit
// equivalent.
void QVTextLayer::SetAngle(int index, int32_t degrees) {
    if (index < 0 || index > 2) return;
    angles[index] = static_cast<uint32_t>(AngleUnits(degrees));
}

// Moves the pen along with the text position. Glyphs already on the page stay put; MovePosition is
// what moves those.
void QVTextLayer::SetPosition(float x, float y) {
    textX = penX = x;
    textY = penY = y;
}

void QVTextLayer::SetFontFace(const std::string& face) {
    font.SetFace(face, true);
}
void QVTextLayer::SetFontSize(int32_t size) {
    // The face passed is a reference to the font's own field, so CreateFont has to read it before
    // changing it.
    font.CreateFont(font.face, size, font.bold, font.italic);
}
// An unchanged value is skipped, which saves making the library font again.
void QVTextLayer::SetFontBold(uint8_t bold) {
    if (bold != font.bold) font.CreateFont(font.face, font.size, bold, font.italic);
}
void QVTextLayer::SetFontItalic(uint8_t italic) {
    if (italic != font.italic) font.CreateFont(font.face, font.size, font.bold, italic);
}
// The ruby setters follow the same rules as the font setters, on rubyFont.
void QVTextLayer::SetRubyFace(const std::string& face) {
    rubyFont.SetFace(face, true);
}
void QVTextLayer::SetRubySize(int32_t size) {
    rubyFont.CreateFont(rubyFont.face, size, rubyFont.bold, rubyFont.italic);
}
void QVTextLayer::SetRubyBold(uint8_t bold) {
    if (bold != rubyFont.bold)
        rubyFont.CreateFont(rubyFont.face, rubyFont.size, bold, rubyFont.italic);
}
void QVTextLayer::SetRubyItalic(uint8_t italic) {
    if (italic != rubyFont.italic)
        rubyFont.CreateFont(rubyFont.face, rubyFont.size, rubyFont.bold, italic);
}

// Takes the target before the start, while the layer's function wants the start before the target.
// Without layers the handles must not be followed, hence the early return.
void QVTextLayer::MoveAlpha(double to, double from, int32_t ms) {
    if (!hasLayers) return;
    QVLayer::MoveAlpha(*mainLayer->second, ms, from, to);
    QVLayer::MoveAlpha(*shadowLayer->second, ms, from, to);
}

// Shadow glyphs keep their offsets, so only the main glyphs move. A running move has the page
// composed again each frame by the typewriter; a move at once has nothing running afterwards, so
// it asks for the recomposition itself, or text already composed would stay where it was.
void QVTextLayer::MovePosition(float x, float y, int32_t ms) {
    // The first glyph is the reference point, so without one there is no distance to work out.
    if (chars.empty() || !chars[0].glyph) return;
    const VESKRECT& first = chars[0].glyph->position;
    float dx = x - first.x, dy = y - first.y;
    double frames = ms / 1000.0 * QVSystem::State().frameRate;
    // Distance per frame: 60 to the right over 1000 ms at 60 frames a second is a step of 1. Zero
    // frames gives the whole distance, which avoids dividing by zero.
    auto stepOf = [frames](float d) {
        if (d == 0) return 0.0f;
        return frames == 0.0 ? d : static_cast<float>(d / frames);
    };
    float step[4] = {stepOf(dx), stepOf(dy), 0, 0};
    bool atOnce = QVSystem::State().effectsOff || ms == 0;
    for (QVTextChar& c : chars) {
        if (!c.glyph) continue;
        // Each glyph is shifted by the same distance from where it now stands, so the page keeps
        // its arrangement.
        VESKRECT target = c.glyph->position;
        target.x += dx;
        target.y += dy;
        if (atOnce) {
            // A move still running would otherwise carry the glyph away from its new place.
            c.glyph->positionMove.reset();
            c.glyph->position = target;
            composed = 0;
            composedCount = 0;
        } else {
            c.glyph->StartMovePosition(step, target);
        }
    }
}

// [SECTION] set text

bool QVTextLayer::SetText(const std::string& text, uint32_t clickWait, uint8_t wait, uint8_t next) {
    // An empty body counts as success and leaves the icon, the click-wait type and the page alone.
    if (text.empty()) return true;
    // No key takes down the icon of an output that waited without wait keys: the next output does.
    if (iconUnattended) {
        // Has to come before the click-wait type changes below, since the icon to hide is that of
        // the slot still in use.
        HideClickWait();
        iconUnattended = 0;
    }
    QVTextBlock b;
    b.body = text;
    b.form = form;
    b.arrangement = arrangement;
    b.charaSpace = charaSpace;
    b.lineSpace = lineSpace;
    b.autoLineSpace = autoLineSpace;
    b.proportional = proportional;
    b.lineSize = lineSize;
    // The copy has no library font handle, so the block owns none and can be copied freely.
    b.font = font.CopyStyle();
    b.color = color;
    b.antialias = antialias;
    b.rubyFont = rubyFont.CopyStyle();
    b.rubyColor = rubyColor;
    b.rubyOffset = rubyOffset;
    b.rubyAntialias = rubyAntialias;
    b.rubyArrangement = rubyArrangement;
    b.rubyOn = rubyOn;
    b.rubyShadowColor = rubyShadowColor;
    b.rubyShadowX = rubyShadowX;
    b.rubyShadowY = rubyShadowY;
    b.shadowColor = shadowColor;
    b.shadowX = shadowX;
    b.shadowY = shadowY;
    for (int i = 0; i < 3; ++i) b.angles[i] = angles[i];
    b.skipSpace = skipSpace;
    b.wait = wait;
    b.typing = 1;
    b.autoLineResize = autoLineResize;
    b.forceFullWidth = forceFullWidth;
    b.forceNewLine = forceNewLine;
    b.beginLine = beginLine;
    b.endLine = endLine;
    b.hanging = hanging;
    b.hyphenMode = hyphenMode;
    b.oidashiLimit = oidashiLimit;
    b.hangingLimit = hangingLimit;
    b.oikomiLimit = oikomiLimit;
    b.tabSize = tabSize;
    b.topIndent = topIndent;
    b.nextIndent = nextIndent;
    // Needs the key wait switched on, at least one key set, and an output that waits.
    b.keyWaitArmed = waitKeyOn && !waitKeys.empty() && wait ? 1 : 0;
    b.showAtOnce = speed == 0 && interval == 0 ? 1 : 0;
    b.speed = speed;
    double perChar = speed / 1000.0 * QVSystem::State().frameRate;
    auto size = static_cast<float>(font.size);
    // Reveal per frame: size 24 at 100 ms a character and 60 frames a second takes 6 frames, so 4
    // a frame. Speed 0 reveals a whole character in one step and avoids the division by zero.
    b.revealStep = perChar == 0.0 ? size : static_cast<float>(size / perChar);
    b.interval = interval;
    b.forceViewSpeed = forceViewSpeed;
    b.forceViewInterval = forceViewInterval;
    b.forceViewArmed = forceViewKeyOn && !forceViewKeys.empty() ? 1 : 0;
    b.forceViewKeys = forceViewKeys;
    b.waitKeys = waitKeys;
    // A type given here stays on the layer for later outputs too.
    if (clickWait != kClickWaitKeep) clickWaitType = clickWait;
    // The block is a local passed by reference, so the layout must copy or move it to keep it.
    if (form & kFormHorizontal) return SetTextSubH(text, next, b);
    return SetTextSubV(text, next, b);
}
