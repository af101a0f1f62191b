// Glyph sheets: every distinct character of a text rasterised once, with a CFont, into a few
// power-of-two textures, and a map from character code to the glyph's cell. Also read ready-made
// from a font-sheet file ("VFS"). The text sprites (CFontSprite2D, CFontSprite3D) draw from them.
#pragma once
#include <cstdint>

#include "library/core/device_object.h"
#include "library/core/vesk3d.h"

class CFont;
class CTexture;

// One glyph's cell in its sheet (12 bytes, the same in memory and in font-sheet files; u16
// values little-endian). The glyph's pixels start one pixel right of and below (left, top).
struct VESKGLYPH {
    uint8_t sheet;  // 0xFF: no glyph
    uint8_t a;      // A width, low eight bits
    uint8_t width;  // cell width: the raised B width + 2
    uint8_t c;      // C width, low eight bits
    uint16_t left, top, right, bottom;
};
static_assert(sizeof(VESKGLYPH) == 12);

class CBaseFontSheet : public CDeviceObject {
  public:
    static constexpr int32_t kMaxSheets = 32;
    static constexpr uint32_t kGlyphIndexes = 12844;
    static constexpr uint16_t kNone = 0xFFFF;
    static constexpr uint32_t kMaxRows = 1024;
    // The font-sheet file: header, glyph map, then 32-byte sheet names and the glyph records.
    static constexpr uint32_t kFileMapOffset = 12;
    static constexpr uint32_t kFileNamesOffset = kFileMapOffset + kGlyphIndexes * 2;  // 25700
    static constexpr uint32_t kFileNameSize = 32;

    explicit CBaseFontSheet(CBaseMgr* manager);
    // Frees the glyph table, releases the font and every sheet.
    ~CBaseFontSheet() override;

    // Sheets are managed textures: nothing to do at loss or reset.
    void OnLostDevice() override {}
    void OnResetDevice() override {}

    // The dense glyph index of a character code (kNone for codes outside the four ranges):
    // 0x00-0xFF as they are, 0x8041-0x9FFF from 0, 0xC082-0xEEFF from 0, 0xEF00-0xFC4E from
    // 0x24DD. Ranges overlap: codes that share an index share the glyph rendered first.
    virtual uint16_t GetGlyphIndex(uint16_t code);
    // Renders every distinct character of the text into new sheets; holds the font. False when
    // a 32nd sheet would be needed or a sheet cannot be made.
    virtual bool CreateFromString(const char* text, CFont* font, bool grey);
    // A font-sheet file through the library's file layer.
    virtual bool CreateFromFile(const char* fileName, const char* source, VESKFORMAT format);
    // A font-sheet file's bytes. source: null leaves the sheets empty; ".ext" loads each sheet
    // from the file "name.ext"; otherwise it is the image pack holding the sheets by name. False
    // for a wrong signature, counts or lengths the bytes cannot hold, or a sheet that cannot be
    // loaded.
    virtual bool CreateFromData(const void* data, uint32_t size, const char* source,
                                VESKFORMAT format);
    // Renders a new text into fresh sheets with the same font and form; false without a font.
    virtual bool Rebuild(const char* text);
    // The A width, cell width and C width of the character at the text position (null outs are
    // skipped); false when it has no glyph.
    virtual bool GetGlyphMetrics(const char* text, int32_t* a, int32_t* width, int32_t* c);
    virtual void GetFontSize(int32_t* size);

    int32_t GetSheetCount() const { return sheetCount_; }
    int32_t GetSheetWidth() const { return sheetWidth_; }
    int32_t GetSheetHeight() const { return sheetHeight_; }
    int32_t GetGlyphCount() const { return glyphCount_; }
    CTexture* GetSheet(int32_t i) const { return i >= 0 && i < kMaxSheets ? sheets_[i] : nullptr; }
    CFont* GetFont() const { return font_; }
    // The glyph of a code, null when it has none.
    const VESKGLYPH* FindGlyph(uint16_t code);

  protected:
    void FreeSheets();

    CFont* font_ = nullptr;
    VESKGLYPH* glyphs_ = nullptr;
    CTexture* sheets_[kMaxSheets] = {};
    uint16_t map_[kGlyphIndexes];
    int32_t sheetWidth_ = 0, sheetHeight_ = 0, sheetCount_ = 0, fontSize_ = 0, glyphCount_ = 0;
    bool grey_ = false;
};
