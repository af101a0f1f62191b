// 2D text sprites, their manager and the 2D font sprite module's facade.
#include "library/core/vesk_font_sprite2d.h"

#include "library/core/log.h"
#include "library/core/vesk_facade.h"
#include "library/core/vesk_file.h"
#include "library/core/vesk_font.h"
#include "library/core/vesk_locks.h"
#include "library/core/vesk_sprite2d.h"

CFontSprite2D::~CFontSprite2D() {
    Vesk::LogRed("CFontSprite2D Destruct [%s]", GetName());
    Vesk::LogLineBreak();
    ReleaseSprites();
}

void CFontSprite2D::ReleaseSprites() {
    for (CSprite2D*& sprite : sprites_) {
        if (sprite) sprite->Release();
        sprite = nullptr;
    }
}

bool CFontSprite2D::MakeSprites(uint32_t capacity) {
    for (int32_t i = 0; i < sheetCount_; ++i) {
        Vesk::Log("　");
        sprites_[i] = VeskSprite2D::Create(capacity, 1, sort_);
        if (!sprites_[i]) return false;
        sprites_[i]->AttachTexture(0, sheets_[i]);
    }
    return true;
}

bool CFontSprite2D::Create(const char* text, uint32_t capacity, CFont* font, bool sort, bool grey) {
    Vesk::Log(" : Texture {");
    Vesk::LogLineBreak();
    if (!CreateFromString(text, font, grey)) {
        Vesk::LogRed("Failed!");
        return false;
    }
    Vesk::LogLineBreak();
    Vesk::Log("} Sprite {");
    Vesk::LogLineBreak();
    sort_ = sort;
    ReleaseSprites();
    if (!MakeSprites(capacity)) return false;
    Vesk::Log("} : SHEET COUNT [ %u ] : ", unsigned(sheetCount_));
    return true;
}

bool CFontSprite2D::CreateFromFile(const char* fileName, const char* source, uint32_t capacity,
                                   bool sort, VESKFORMAT format) {
    Vesk::Log(" : Texture {");
    Vesk::LogLineBreak();
    if (!CBaseFontSheet::CreateFromFile(fileName, source, format)) {
        Vesk::LogRed("Failed!");
        return false;
    }
    Vesk::LogLineBreak();
    Vesk::Log("} Sprite {");
    Vesk::LogLineBreak();
    sort_ = sort;
    ReleaseSprites();
    if (!MakeSprites(capacity)) return false;
    Vesk::Log("} : SHEET COUNT [ %u ] : ", unsigned(sheetCount_));
    return true;
}

void CFontSprite2D::Resize(uint32_t capacity) {
    for (CSprite2D* sprite : sprites_)
        if (sprite) sprite->Resize(capacity);
}

bool CFontSprite2D::Rebuild(const char* text, uint32_t capacity) {
    bool ok = CBaseFontSheet::Rebuild(text);
    ReleaseSprites();
    return MakeSprites(capacity) && ok;
}

void CFontSprite2D::Begin(int32_t spacing) {
    for (CSprite2D* sprite : sprites_)
        if (sprite) sprite->Begin();
    spacing_ = spacing;
}

void CFontSprite2D::End() {
    for (CSprite2D* sprite : sprites_)
        if (sprite) sprite->End();
}

void CFontSprite2D::Rendering() {
    for (CSprite2D* sprite : sprites_)
        if (sprite) sprite->Render();
}

CSprite2D* CFontSprite2D::SpriteOf(const VESKGLYPH& glyph) const {
    return glyph.sheet < sheetCount_ ? sprites_[glyph.sheet] : nullptr;
}

namespace {

VESKRECT CellOf(const VESKGLYPH& g) {
    return {float(g.left), float(g.top), float(g.right - g.left), float(g.bottom - g.top)};
}

// How the pen moves over the special codes and glyphless characters of the fixed-pitch rule;
// false for a code that places a glyph.
bool FixedMove(uint16_t code, bool hasGlyph, float advance, float x, float* penX, float* penY,
               float lineStep) {
    switch (code) {
        case 10:
        case 13:
            *penX = x;
            *penY += lineStep;
            return true;
        case 9:
            *penX += 4 * advance;
            return true;
        case 8:
            *penX -= advance;
            return true;
        case 32:
            *penX += advance / 2;
            return true;
        default:
            if (hasGlyph) return false;
            *penX += advance;
            return true;
    }
}

bool ProportionalMove(uint16_t code, bool hasGlyph, float size, float x, float* penX, float* penY,
                      float lineStep) {
    switch (code) {
        case 10:
        case 13:
            *penX = x;
            *penY += lineStep;
            return true;
        case 9:
            *penX += 4 * size;
            return true;
        case 8:
            *penX -= size;
            return true;
        case 32:
            *penX += size / 2;
            return true;
        default:
            if (hasGlyph) return false;
            *penX += size / 2;
            return true;
    }
}

}  // namespace

bool CFontSprite2D::DrawStringRotateXYZ(const char* text, float x, float y, float z, uint32_t argb,
                                        uint32_t angleX, uint32_t angleY, uint32_t angleZ) {
    if (!text) return false;
    const float advance = float(fontSize_ + spacing_);
    float penX = x, penY = y;
    for (const char* p = text; *p;) {
        uint16_t code = 0;
        p += Vesk::ReadSjisChar(p, &code);
        const VESKGLYPH* g = FindGlyph(code);
        if (FixedMove(code, g, advance, x, &penX, &penY, float(fontSize_))) continue;
        int32_t a = g->a < fontSize_ ? g->a : 0;
        VESKRECT dst{float(int32_t(penX) + a), penY, float(g->right - g->left),
                     float(g->bottom - g->top)};
        VESKRECT src = CellOf(*g);
        if (CSprite2D* sprite = SpriteOf(*g))
            sprite->DrawSquareRotateXYZ(dst, z, &src, argb, angleX, angleY, angleZ, 1);
        penX += code <= 0xFF && halfWidth_ ? advance / 2 : advance;
    }
    return true;
}

bool CFontSprite2D::DrawString(const char* text, float x, float y, float z, uint32_t argb) {
    if (!text) return false;
    const float advance = float(fontSize_ + spacing_);
    float penX = x, penY = y;
    for (const char* p = text; *p;) {
        uint16_t code = 0;
        p += Vesk::ReadSjisChar(p, &code);
        const VESKGLYPH* g = FindGlyph(code);
        if (FixedMove(code, g, advance, x, &penX, &penY, float(fontSize_))) continue;
        VESKRECT dst{penX + float(g->a), penY, float(g->right - g->left),
                     float(g->bottom - g->top)};
        VESKRECT src = CellOf(*g);
        if (CSprite2D* sprite = SpriteOf(*g)) sprite->DrawSquare(dst, z, &src, argb, 1);
        penX += code <= 0xFF && halfWidth_ ? advance / 2 : advance;
    }
    return true;
}

bool CFontSprite2D::DrawStringProportional(const char* text, float x, float y, float z,
                                           uint32_t argb) {
    if (!text) return false;
    const float size = float(fontSize_);
    float penX = x, penY = y;
    for (const char* p = text; *p;) {
        uint16_t code = 0;
        p += Vesk::ReadSjisChar(p, &code);
        const VESKGLYPH* g = FindGlyph(code);
        if (ProportionalMove(code, g, size, x, &penX, &penY, size)) continue;
        VESKRECT dst{penX + 1, penY, float(g->right - g->left), float(g->bottom - g->top)};
        VESKRECT src = CellOf(*g);
        if (CSprite2D* sprite = SpriteOf(*g)) sprite->DrawSquare(dst, z, &src, argb, 1);
        penX += float(g->width) + 1;
    }
    return true;
}

int32_t CFontSprite2D::DrawFirst(const char* text, const VESKRECT& rect, float z, uint32_t argb,
                                 Quad quad, uint32_t a1, uint32_t a2, uint32_t a3) {
    if (!text) return 0;
    uint16_t code = 0;
    Vesk::ReadSjisChar(text, &code);
    const VESKGLYPH* g = FindGlyph(code);
    if (!g) return 0;
    VESKRECT src = CellOf(*g);
    if (CSprite2D* sprite = SpriteOf(*g)) {
        switch (quad) {
            case Quad::kPlain:
                sprite->DrawSquare(rect, z, &src, argb, 1);
                break;
            case Quad::kRotate:
                sprite->DrawSquareRotate(rect, z, &src, argb, a1, 1, 0.0f, 0.0f);
                break;
            case Quad::kRotateXYZ:
                sprite->DrawSquareRotateXYZ(rect, z, &src, argb, a1, a2, a3, 1);
                break;
        }
    }
    return code > 0xFF ? 2 : 1;
}

int32_t CFontSprite2D::DrawChar(const char* text, const VESKRECT& rect, float z, uint32_t argb) {
    return DrawFirst(text, rect, z, argb, Quad::kPlain, 0, 0, 0);
}

int32_t CFontSprite2D::DrawCharRotate(const char* text, const VESKRECT& rect, float z,
                                      uint32_t argb, uint32_t angle) {
    return DrawFirst(text, rect, z, argb, Quad::kRotate, angle, 0, 0);
}

int32_t CFontSprite2D::DrawCharRotateXYZ(const char* text, const VESKRECT& rect, float z,
                                         uint32_t argb, uint32_t angleX, uint32_t angleY,
                                         uint32_t angleZ) {
    return DrawFirst(text, rect, z, argb, Quad::kRotateXYZ, angleX, angleY, angleZ);
}

VESKPOINTI CFontSprite2D::MeasureString(const char* text, float x, float y) {
    const float advance = float(fontSize_ + spacing_);
    float penX = x, penY = y;
    for (const char* p = text ? text : ""; *p;) {
        uint16_t code = 0;
        p += Vesk::ReadSjisChar(p, &code);
        const VESKGLYPH* g = FindGlyph(code);
        if (FixedMove(code, g, advance, x, &penX, &penY, advance)) continue;
        penX += code <= 0xFF && halfWidth_ ? advance / 2 : advance;
    }
    return {int32_t(penX), int32_t(penY)};
}

VESKPOINTI CFontSprite2D::MeasureStringProportional(const char* text, float x, float y) {
    const float size = float(fontSize_);
    float penX = x, penY = y;
    for (const char* p = text ? text : ""; *p;) {
        uint16_t code = 0;
        p += Vesk::ReadSjisChar(p, &code);
        const VESKGLYPH* g = FindGlyph(code);
        if (ProportionalMove(code, g, size, x, &penX, &penY, float(fontSize_ + spacing_))) continue;
        penX += float(g->width) + 1;
    }
    return {int32_t(penX), int32_t(penY)};
}

// ---- CFontSprite2DMgr --------------------------------------------------------------------------

namespace {

template <class Build>
CFontSprite2D* CreateSet(CFontSprite2DMgr* manager, Build build) {
    auto* set = new CFontSprite2D(manager);
    Vesk::LogBlue("CFontSprite2D::Create");
    if (!build(set)) {
        Vesk::LogRed("Failed!");
        Vesk::LogLineBreak();
        set->Release();
        return nullptr;
    }
    Vesk::LogGreen("Success!");
    Vesk::LogLineBreak();
    return set;
}

}  // namespace

CFontSprite2D* CFontSprite2DMgr::Create(const char* text, uint32_t capacity, CFont* font, bool sort,
                                        bool grey) {
    return CreateSet(
        this, [&](CFontSprite2D* set) { return set->Create(text, capacity, font, sort, grey); });
}

CFontSprite2D* CFontSprite2DMgr::CreateFromFile(const char* fileName, const char* source,
                                                uint32_t capacity, bool sort, VESKFORMAT format) {
    return CreateSet(this, [&](CFontSprite2D* set) {
        return set->CreateFromFile(fileName, source, capacity, sort, format);
    });
}

// ---- VeskFontSprite2D --------------------------------------------------------------------------

namespace VeskFontSprite2D {
namespace {

constinit VeskFacade<CFontSprite2DMgr> g_facade(&VeskLock::FontSprite2D);

}  // namespace

QV_FACADE_LIFETIME(g_facade)

CFontSprite2DMgr* GetManager() {
    return g_facade.Get();
}

VFONTSPRITE Create(const char* text, int32_t, uint32_t capacity, CFont* font, bool sort,
                   bool grey) {
    if (!g_facade.Get()) return nullptr;
    return g_facade.Locked(
        [&] { return g_facade.Get()->Create(text, capacity, font, sort, grey); });
}

void Release(VFONTSPRITE set) {
    if (!set || !g_facade.Get()) return;
    g_facade.Locked([&] { set->Release(); });
}

void GetFontSize(VFONTSPRITE set, int32_t* size) {
    if (!set) {
        if (size) *size = -1;
        return;
    }
    set->GetFontSize(size);
}

void Begin(VFONTSPRITE set, int32_t spacing) {
    if (set) set->Begin(spacing);
}

void End(VFONTSPRITE set) {
    if (set) set->End();
}

void Rendering(VFONTSPRITE set) {
    if (set) set->Rendering();
}

void DrawString(VFONTSPRITE set, const char* text, float x, float y, float z, uint32_t argb,
                uint32_t angleX, uint32_t angleY, uint32_t angleZ) {
    if (set) set->DrawStringRotateXYZ(text, x, y, z, argb, angleX, angleY, angleZ);
}

}  // namespace VeskFontSprite2D
