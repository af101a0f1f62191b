// 3D text sprites, their manager and the 3D font sprite module.
#include "library/core/vesk_font_sprite3d.h"

#include "library/3d/matrix.h"
#include "library/3d/style.h"
#include "library/3d/vesk_sprite3d.h"
#include "library/core/log.h"
#include "library/core/vesk_facade.h"
#include "library/core/vesk_file.h"
#include "library/core/vesk_font.h"
#include "library/core/vesk_locks.h"

CFontSprite3D::~CFontSprite3D() {
    Vesk::LogRed("CFontSprite3D Destruct [%s]", GetName());
    Vesk::LogLineBreak();
    ReleaseSprites();
}

void CFontSprite3D::ReleaseSprites() {
    for (CSprite3D*& sprite : sprites_) {
        if (sprite) sprite->Release();
        sprite = nullptr;
    }
}

bool CFontSprite3D::MakeSprites(uint32_t capacity) {
    for (int32_t i = 0; i < sheetCount_; ++i) {
        sprites_[i] = VeskSprite3D::Create(capacity, 1);
        if (!sprites_[i]) return false;
        sprites_[i]->SetTexture(0, sheets_[i]);
    }
    return true;
}

int32_t CFontSprite3D::GetMaxLineLength(const char* text) {
    int32_t longest = 0, line = 0;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == 10) {
            line = 0;
            continue;
        }
        line += *p == 9 ? 4 : 1;
        if (line > longest) longest = line;
    }
    return longest;
}

bool CFontSprite3D::Create(const char* text, uint32_t capacity, CFont* font, bool grey) {
    Vesk::LogBlue("CFontSprite3D::Create");
    if (!CreateFromString(text, font, grey)) return false;
    ReleaseSprites();
    if (!MakeSprites(capacity)) return false;
    Vesk::Log(" : SHEET COUNT [ %u ] : ", unsigned(sheetCount_));
    Vesk::LogGreen("Success!");
    return true;
}

bool CFontSprite3D::CreateFromFile(const char* fileName, const char* source, uint32_t capacity,
                                   VESKFORMAT format) {
    Vesk::LogBlue("CFontSprite3D::CreateFromFile");
    if (!CBaseFontSheet::CreateFromFile(fileName, source, format)) return false;
    ReleaseSprites();
    if (!MakeSprites(capacity)) return false;
    Vesk::Log(" : SHEET COUNT [ %u ] : ", unsigned(sheetCount_));
    Vesk::LogGreen("Success!");
    return true;
}

bool CFontSprite3D::Rebuild(const char* text, uint32_t capacity) {
    bool ok = CBaseFontSheet::Rebuild(text);
    ReleaseSprites();
    return MakeSprites(capacity) && ok;
}

void CFontSprite3D::Begin() {
    for (CSprite3D* sprite : sprites_)
        if (sprite) sprite->Begin();
}

void CFontSprite3D::End() {
    for (CSprite3D* sprite : sprites_)
        if (sprite) sprite->End();
}

void CFontSprite3D::Rendering() {
    for (CSprite3D* sprite : sprites_)
        if (sprite) sprite->Render();
}

// Each glyph's centre is found in text units, scaled, turned by the pose's rotation and moved to
// the pose's position; the quad's corners are turned by the same rotation.
bool CFontSprite3D::Place(const char* text, const CStyle& style, float height, uint32_t argb,
                          bool proportional) {
    if (!text || fontSize_ <= 0) return false;
    const float size = float(fontSize_);
    const float scale = height / size;
    CStyle pose(style);
    pose.SetPosition(0, 0, 0);
    pose.Rotate(0x8000);
    pose.UpdateMatrix();
    pose.Rotate(0x8000);
    pose.UpdateMatrix();
    const CMatrix& placement = pose.GetWorldMatrix();
    const float start = -size / 4 * float(GetMaxLineLength(text));
    float pen = start, line = size / 2;
    for (const char* p = text; *p;) {
        uint16_t code = 0;
        p += Vesk::ReadSjisChar(p, &code);
        switch (code) {
            case 10:
            case 13:
                pen = start;
                line += proportional ? size : -size;
                continue;
            case 9:
                pen += 4 * size;
                continue;
            case 8:
                pen += size;
                continue;
            case 32:
                pen += size / 2;
                continue;
            default:
                break;
        }
        const VESKGLYPH* g = FindGlyph(code);
        const float fixedAdvance = code <= 0xFF ? size / 2 : size;
        if (!g) {
            pen += proportional ? size / 2 : fixedAdvance;
            continue;
        }
        const float width = float(g->right - g->left), cell = float(g->bottom - g->top);
        const float left = proportional ? pen : pen + float(g->a);
        CVector3 centre((left + width / 2) * scale, line * scale, 0.0f);
        centre.TransformCoord(placement);
        centre.Add(style.GetPosition());
        VESKRECT src{float(g->left), float(g->top), width, cell};
        if (g->sheet < sheetCount_ && sprites_[g->sheet])
            sprites_[g->sheet]->PushQuad(placement, centre.x, centre.y, centre.z, width * scale,
                                         cell * scale, &src, argb, 1);
        pen += proportional ? float(g->width) + 1 : fixedAdvance;
    }
    return true;
}

bool CFontSprite3D::DrawString(const char* text, const CStyle& style, float height, uint32_t argb) {
    return Place(text, style, height, argb, false);
}

bool CFontSprite3D::DrawStringProportional(const char* text, const CStyle& style, float height,
                                           uint32_t argb) {
    return Place(text, style, height, argb, true);
}

// ---- CFontSprite3DMgr --------------------------------------------------------------------------

namespace {

template <class Build>
CFontSprite3D* CreateSet(CFontSprite3DMgr* manager, Build build) {
    auto* set = new CFontSprite3D(manager);
    if (!build(set)) {
        Vesk::LogRed("Failed!");
        Vesk::LogLineBreak();
        set->Release();
        return nullptr;
    }
    Vesk::LogLineBreak();
    return set;
}

}  // namespace

CFontSprite3D* CFontSprite3DMgr::Create(const char* text, uint32_t capacity, CFont* font,
                                        bool grey) {
    return CreateSet(this,
                     [&](CFontSprite3D* set) { return set->Create(text, capacity, font, grey); });
}

CFontSprite3D* CFontSprite3DMgr::CreateFromFile(const char* fileName, const char* source,
                                                uint32_t capacity, VESKFORMAT format) {
    return CreateSet(this, [&](CFontSprite3D* set) {
        return set->CreateFromFile(fileName, source, capacity, format);
    });
}

// ---- VeskFontSprite3D --------------------------------------------------------------------------

namespace VeskFontSprite3D {
namespace {

constinit VeskFacade<CFontSprite3DMgr> g_facade(nullptr);

}  // namespace

QV_FACADE_LIFETIME(g_facade)

CFontSprite3DMgr* GetManager() {
    return g_facade.Get();
}

}  // namespace VeskFontSprite3D
