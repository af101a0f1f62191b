// The 2D text sprites: a text's glyph sheets (CBaseFontSheet) with one CSprite2D a sheet, which
// draw the text as quads cut from the sheets; their manager and the VeskFontSprite2D facade.
#pragma once
#include <cstdint>

#include "library/core/base_mgr.h"
#include "library/core/font_sheet.h"
#include "library/core/vesk_texture.h"

class CFont;
class CSprite2D;

// A pen position in whole pixels.
struct VESKPOINTI {
    int32_t x, y;
};

class CFontSprite2D : public CBaseFontSheet {
  public:
    // The sheet set's own forms stay callable beside the sprite forms below.
    using CBaseFontSheet::CreateFromFile;
    using CBaseFontSheet::Rebuild;
    explicit CFontSprite2D(CBaseMgr* manager) : CBaseFontSheet(manager) {}
    // Logs its end and releases its sprites (then, as a sheet set, its sheets and font).
    ~CFontSprite2D() override;

    // The sheets of the text and one sprite batch of `capacity` vertices a sheet.
    virtual bool Create(const char* text, uint32_t capacity, CFont* font, bool sort, bool grey);
    virtual bool CreateFromFile(const char* fileName, const char* source, uint32_t capacity,
                                bool sort, VESKFORMAT format);
    // Single-byte characters advance a full cell from now on.
    virtual void DisableHalfWidth() { halfWidth_ = false; }
    // A new capacity for every sprite.
    virtual void Resize(uint32_t capacity);
    // New sheets for the text with the same font, and new sprites.
    virtual bool Rebuild(const char* text, uint32_t capacity);
    // A frame's use: Begin (with the spacing added to each cell advance), the draws, End,
    // Rendering.
    virtual void Begin(int32_t spacing);
    virtual void End();
    virtual void Rendering();
    // Fixed-pitch text from (x, y): each character advances size + spacing (half of it for a
    // single byte while the half-width flag is set); tab 4 cells, back space one back, space
    // half a cell, new line back to x and size lower. A character without a glyph advances a
    // cell. The results carry no meaning.
    virtual bool DrawString(const char* text, float x, float y, float z, uint32_t argb);
    // The same, each quad turned in space about its centre; A is added only when below the size
    // (an italic's negative A comes back from its byte as a large value).
    virtual bool DrawStringRotateXYZ(const char* text, float x, float y, float z, uint32_t argb,
                                     uint32_t angleX, uint32_t angleY, uint32_t angleZ);
    // Proportional text: each glyph at pen + 1, advancing its cell width + 1.
    virtual bool DrawStringProportional(const char* text, float x, float y, float z, uint32_t argb);
    // The first character of the text into the rectangle; 2 for a double-byte character, 1 for
    // a single byte, 0 when it has no glyph.
    virtual int32_t DrawChar(const char* text, const VESKRECT& rect, float z, uint32_t argb);
    virtual int32_t DrawCharRotate(const char* text, const VESKRECT& rect, float z, uint32_t argb,
                                   uint32_t angle);
    virtual int32_t DrawCharRotateXYZ(const char* text, const VESKRECT& rect, float z,
                                      uint32_t argb, uint32_t angleX, uint32_t angleY,
                                      uint32_t angleZ);
    // The pen position after DrawString's (or DrawStringProportional's) rules; a new line adds
    // size + spacing to y.
    virtual VESKPOINTI MeasureString(const char* text, float x, float y);
    virtual VESKPOINTI MeasureStringProportional(const char* text, float x, float y);

    CSprite2D* GetSprite(int32_t i) const {
        return i >= 0 && i < kMaxSheets ? sprites_[i] : nullptr;
    }
    bool IsHalfWidth() const { return halfWidth_; }
    int32_t GetSpacing() const { return spacing_; }

  private:
    bool MakeSprites(uint32_t capacity);
    void ReleaseSprites();
    // The sprite of a glyph's sheet, null when there is none.
    CSprite2D* SpriteOf(const VESKGLYPH& glyph) const;
    enum class Quad { kPlain, kRotate, kRotateXYZ };
    int32_t DrawFirst(const char* text, const VESKRECT& rect, float z, uint32_t argb, Quad quad,
                      uint32_t a1, uint32_t a2, uint32_t a3);

    bool sort_ = false;
    bool halfWidth_ = true;
    int32_t spacing_ = 0;
    CSprite2D* sprites_[kMaxSheets] = {};
};

// A text sprite set as the engine holds it; null means none.
using VFONTSPRITE = CFontSprite2D*;

class CFontSprite2DMgr : public CBaseMgr {
  public:
    explicit CFontSprite2DMgr(d3d::Device* device) : CBaseMgr(device) {}

    // A new set with one reference, or null (logged either way).
    virtual CFontSprite2D* Create(const char* text, uint32_t capacity, CFont* font, bool sort,
                                  bool grey);
    virtual CFontSprite2D* CreateFromFile(const char* fileName, const char* source,
                                          uint32_t capacity, bool sort, VESKFORMAT format);
};

namespace VeskFontSprite2D {

// Create the manager with the device / give it up (every object it still lists is released).
bool Initialize();
void Finalize();
// The manager, without a reference; null before Initialize and after Finalize.
CFontSprite2DMgr* GetManager();

// Under the module lock: a set for the text (the second argument is not used), or null.
VFONTSPRITE Create(const char* text, int32_t unused, uint32_t capacity, CFont* font, bool sort,
                   bool grey);
// Ignored for null or once the manager is gone.
void Release(VFONTSPRITE set);
// The set's font size; -1 for null.
void GetFontSize(VFONTSPRITE set, int32_t* size);
// Null sets are ignored.
void Begin(VFONTSPRITE set, int32_t spacing);
void End(VFONTSPRITE set);
void Rendering(VFONTSPRITE set);
// CFontSprite2D::DrawStringRotateXYZ.
void DrawString(VFONTSPRITE set, const char* text, float x, float y, float z, uint32_t argb,
                uint32_t angleX, uint32_t angleY, uint32_t angleZ);

}  // namespace VeskFontSprite2D
