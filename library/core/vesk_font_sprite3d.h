// The 3D text sprites: a text's glyph sheets with one CSprite3D a sheet, which place the text in
// space by a pose; their manager and the VeskFontSprite3D module.
#pragma once
#include <cstdint>

#include "library/core/base_mgr.h"
#include "library/core/font_sheet.h"

class CFont;
class CSprite3D;
class CStyle;

class CFontSprite3D : public CBaseFontSheet {
  public:
    // The sheet set's own forms stay callable beside the sprite forms below.
    using CBaseFontSheet::CreateFromFile;
    using CBaseFontSheet::Rebuild;
    explicit CFontSprite3D(CBaseMgr* manager) : CBaseFontSheet(manager) {}
    // Logs its end and releases its sprites (then, as a sheet set, its sheets and font).
    ~CFontSprite3D() override;

    // The most bytes in one line of the text (lines end at byte 10; a tab counts 4).
    virtual int32_t GetMaxLineLength(const char* text);
    // The sheets of the text and one 3D sprite of `capacity` vertices a sheet.
    virtual bool Create(const char* text, uint32_t capacity, CFont* font, bool grey);
    virtual bool CreateFromFile(const char* fileName, const char* source, uint32_t capacity,
                                VESKFORMAT format);
    // New sheets for the text with the same font, and new sprites.
    virtual bool Rebuild(const char* text, uint32_t capacity);
    virtual void Begin();
    virtual void End();
    virtual void Rendering();
    // The text placed by the pose, its cells scaled to `height`: centred on the longest line,
    // the first line half a size above the pose's origin. Fixed pitch: A added, single bytes
    // advance half a size, others a size, a new line is a size lower. Proportional: each cell's
    // width + 1, a new line a size higher. Tab 4 sizes, back space and space forward.
    virtual bool DrawString(const char* text, const CStyle& style, float height, uint32_t argb);
    virtual bool DrawStringProportional(const char* text, const CStyle& style, float height,
                                        uint32_t argb);

    CSprite3D* GetSprite(int32_t i) const {
        return i >= 0 && i < kMaxSheets ? sprites_[i] : nullptr;
    }

  private:
    bool MakeSprites(uint32_t capacity);
    void ReleaseSprites();
    bool Place(const char* text, const CStyle& style, float height, uint32_t argb,
               bool proportional);

    CSprite3D* sprites_[kMaxSheets] = {};
};

class CFontSprite3DMgr : public CBaseMgr {
  public:
    explicit CFontSprite3DMgr(d3d::Device* device) : CBaseMgr(device) {}

    // A new set with one reference, or null (logged either way).
    virtual CFontSprite3D* Create(const char* text, uint32_t capacity, CFont* font, bool grey);
    virtual CFontSprite3D* CreateFromFile(const char* fileName, const char* source,
                                          uint32_t capacity, VESKFORMAT format);
};

namespace VeskFontSprite3D {

// Create the manager with the device / give it up (every object it still lists is released).
bool Initialize();
void Finalize();
// The manager, without a reference; null before Initialize and after Finalize.
CFontSprite3DMgr* GetManager();

}  // namespace VeskFontSprite3D
