// Glyph widths, glyph textures and the unwinding of a failed layout run, shared by the line and
// column layouts.
#include "engine/display/text_glyphs.h"

#include <algorithm>
#include <bitset>
#include <cmath>

#include "engine/script/reporters.h"
#include "library/core/vesk3d.h"
#include "library/core/vesk_file.h"
#include "library/core/vesk_font.h"
#include "library/core/vesk_font_sprite2d.h"

QVGlyphWidths MeasureGlyph(CFont* font, const std::string& chara) {
    auto b0 = static_cast<uint8_t>(chara[0]);
    uint16_t code =
        chara.size() == 2 ? static_cast<uint16_t>(b0 * 256 + static_cast<uint8_t>(chara[1])) : b0;
    gdi::ABC abc{0, 0, 0};
    VeskFont::Begin(font, true);
    if (font) VeskFont::GetWidth(font, code, &abc);
    VeskFont::End();
    return QVGlyphWidths{static_cast<float>(abc.abcA), static_cast<float>(abc.abcB),
                         static_cast<float>(abc.abcC)};
}

float GlyphSpriteSize(VFONTSPRITE sprite) {
    int32_t size = -1;
    VeskFontSprite2D::GetFontSize(sprite, &size);
    return size > 0 ? static_cast<float>(size) : 0.0f;
}

// An unturned glyph's quad spans its cell's height from y; the rows whose centres it covers end
// before ceil(y + height), and one row more is left for safety.
float GlyphInk(VFONTSPRITE sprite, const std::string& chara, float x, float y, uint32_t angleX,
               uint32_t angleY, uint32_t angleZ) {
    (void)x;
    if (!sprite || chara.empty() || angleX != 0 || angleY != 0 || angleZ != 0)
        return QVTextChar::kInkUnknown;
    uint16_t code = 0;
    if (Vesk::ReadSjisChar(chara.c_str(), &code) != static_cast<int>(chara.size()))
        return QVTextChar::kInkUnknown;
    const VESKGLYPH* g = sprite->FindGlyph(code);
    if (!g || g->bottom < g->top) return QVTextChar::kInkUnknown;
    return std::max(0.0f, std::ceil(y + static_cast<float>(g->bottom - g->top)) + 1.0f);
}

int32_t GlyphPowerOfTwo(float v) {
    int32_t p = 1;
    while (static_cast<float>(p) < v && p < (1 << 20)) p <<= 1;
    return p;
}

QVTexture* MakeGlyph(const QVGlyphTags& tags, std::vector<QVTexture*>& pool, uint32_t& use,
                     uint64_t& pagePixels, int32_t side, VFONTSPRITE sprite, QVGlyphKind kind) {
    pagePixels += std::max<uint64_t>(uint64_t(side) * uint64_t(side), kMinGlyphPixels);
    if (pagePixels > kMaxPageGlyphPixels) {
        ReportErrorAt(
            "MakeGlyph(1)",
            "テキストが長すぎるか文字が大きすぎるため描画できません (1 ページの文字の画像は"
            "合わせて %i 画素まで)\n",
            static_cast<int32_t>(kMaxPageGlyphPixels));
        return nullptr;
    }
    if (use >= pool.size()) pool.push_back(new QVTexture);
    QVTexture* t = pool[use++];
    const bool made = !t->image || t->textureWidth != side || t->textureHeight != side;
    if (made) {
        t->Release();
        if (!t->Create(nullptr, false, 0, side, side)) {
            ReportInternalError(tags.create[kind]);
            return nullptr;
        }
    }
    // A texture made afresh is cleared as a picture, which takes its backup; one used before
    // holds an earlier glyph alone and is cleared on the device, where the glyph is drawn,
    // without the copies a locked fill makes between the texture's two halves.
    const bool cleared = made ? t->FillRect(0, nullptr, nullptr, nullptr, nullptr)
                              : Vesk3D::SetRenderTarget(t->image) &&
                                    Vesk3D::Clear(d3d::CLEAR_TARGET, 0, 1.0f, 0, nullptr);
    if (!cleared) {
        ReportInternalError(tags.fill[kind]);
        return nullptr;
    }
    if (!QVTextLayer::SetCharSubComEnd(sprite, *t, !made)) {
        ReportInternalError(tags.draw[kind]);
        return nullptr;
    }
    return t;
}

namespace {

// The text a glyph sheet is built from: each code of `text` once, in its order, and with
// `wanted`, only the codes whose glyph index one of its codes has. A sheet renders the glyph of
// an index once, for the first code that has it, and sizes itself by the text's length, so the
// glyphs drawn come out the same from smaller sheets with less to clear and rasterise. A single
// byte left of a longer text stays two, so that a sheet never ends narrower than a wide
// half-width glyph.
std::string SheetText(const std::string& text, VFONTSPRITE probe, const std::string* wanted) {
    // Codes and glyph indexes are 16 bits: a bit each.
    std::bitset<65536> indexes, seen;
    for (const char* p = wanted ? wanted->c_str() : ""; *p;) {
        uint16_t code = 0;
        p += Vesk::ReadSjisChar(p, &code);
        indexes.set(probe->GetGlyphIndex(code));
    }
    std::string out;
    for (const char* p = text.c_str(); *p;) {
        uint16_t code = 0;
        const int n = Vesk::ReadSjisChar(p, &code);
        if (!seen.test(code) && (!wanted || indexes.test(probe->GetGlyphIndex(code))))
            out.append(p, static_cast<size_t>(n));
        seen.set(code);
        p += n;
    }
    if (out.size() == 1 && text.size() > 1) out += out;
    return out;
}

}  // namespace

bool QVLayoutRun::Start(const QVTextLayer& t, const QVTextBlock& b, const QVGlyphTags& tags,
                        const std::string& text, std::string& plain,
                        std::vector<QVRubyGroup>& groups) {
    if (!QVTextLayer::ParseMarkup(plain, groups, text)) {
        ReportErrorAt(tags.markup, "ルビの指定方法が間違っています\n");
        return false;
    }
    mainSprite = VeskFontSprite2D::Create(SheetText(plain, nullptr, nullptr).c_str(), 1, 6,
                                          t.font.handle, false, b.antialias != 0);
    if (!mainSprite) {
        ReportInternalError("QVTextLayer::SetCharSubComBgn(2) フォントスプライトの作成に失敗\n");
        ReportError(tags.mainSprite);
        return Fail();
    }
    std::string readings;
    for (const QVRubyGroup& g : groups)
        for (const std::string& r : g.ruby) readings += r;
    rubySprite = VeskFontSprite2D::Create(SheetText(text, mainSprite, &readings).c_str(), 1, 6,
                                          t.rubyFont.handle, false, b.rubyAntialias != 0);
    if (!rubySprite) {
        ReportInternalError("QVTextLayer::SetCharSubComBgn(2) フォントスプライトの作成に失敗\n");
        ReportError(tags.rubySprite);
        return Fail();
    }
    if (!Vesk3D::BeginScene()) {
        ReportInternalError(tags.scene);
        return Fail();
    }
    sceneBegun = true;
    return true;
}

bool QVLayoutRun::ExpandTab(const QVTextLayer& t, const QVTextBlock& b, std::string& work,
                            size_t& p) {
    if (work[p] != 0x09) return false;
    uint32_t units = 0;
    for (size_t i = t.lineStart; i < t.chars.size(); ++i)
        units += t.chars[i].chara.size() == 2 ? 2 : 1;
    const uint32_t tab = b.tabSize == 0 ? 1 : b.tabSize;
    const uint32_t spaces = tab - units % tab;
    work = std::string(spaces, ' ') + work.substr(p + 1);
    p = 0;
    indexOffset += static_cast<int64_t>(spaces) - 1;
    return true;
}

size_t QVLayoutRun::Overflow(QVTextLayer& t, const QVTextBlock& b, const std::string& chara,
                             bool relaid, bool* hang) {
    size_t breakIndex = std::string::npos;
    if ((b.hyphenMode & kHyphenOidashi) && !relaid) breakIndex = t.PushOutStart(b, chara);
    *hang = false;
    if (breakIndex == std::string::npos && (b.hyphenMode & kHyphenHanging) &&
        QVTextLayer::IsHyphenChar(b.hanging, chara.c_str()) &&
        (hangBudget > 0 || b.hangingLimit == 0)) {
        if (hangBudget > 0) --hangBudget;
        *hang = true;
    }
    return breakIndex;
}

bool QVLayoutRun::Fail() {
    if (sceneBegun) {
        Vesk3D::EndScene();
        Vesk3D::ResetRenderTarget();
    }
    VeskFontSprite2D::Release(mainSprite);
    VeskFontSprite2D::Release(rubySprite);
    return false;
}

bool QVLayoutRun::FailTooWide(const char* tag, float glyph, float line) {
    ReportErrorAt(tag,
                  "テキストサイズの設定が小さいため文字を描画できません\n"
                  "原因 : 文字の長さ %i 画素が 1 行の長さ %i 画素を超えています\n",
                  static_cast<int32_t>(std::ceil(glyph)), static_cast<int32_t>(line));
    return Fail();
}
