// The font module: GDI fonts as library objects (CFont), which measure Shift-JIS characters and
// rasterise their glyphs, 1-bit or in 65 grey levels, into a locked texture or the back buffer;
// the global CFontMgr with its stack of begun fonts; and the VeskFont facade the engine uses.
#pragma once
#include <cstdint>
#include <unordered_map>

#include "library/core/base_mgr.h"
#include "library/core/device_object.h"
#include "platform/d3d/d3d_types.h"
#include "platform/gdi/gdi_font.h"

class CTexture;

// A rectangle of a blit: edges (right and bottom exclusive), row pitch in bytes and the pixels.
struct VESKBLITRECT {
    int32_t left, top, right, bottom;
    int32_t pitch;
    uint8_t* bits;
};

class CFont : public CDeviceObject {
  public:
    explicit CFont(CBaseMgr* manager) : CDeviceObject(manager) {}
    // Logs its end, ends a begin still open, deletes the GDI font, frees the glyph buffer and
    // releases the target.
    ~CFont() override;

    // A font holds no Direct3D resources of its own.
    void OnLostDevice() override {}
    void OnResetDevice() override {}

    // Allocates the glyph buffer (size x size x 4 bytes) and creates the GDI font, its cell
    // `size` pixels high. False for a size below 1 or a buffer that cannot be had (with the
    // buffer's error text), or when no font file can be opened.
    virtual bool Create(const char* face, int32_t size, bool italic, bool bold);
    // The glyph's bitmap (grey levels or 1 bit) into the buffer and its metrics; its size in
    // bytes, 0 for a glyph without pixels, a failed call or a bitmap larger than the buffer.
    virtual uint32_t GetGlyphBitmap(gdi::HDC dc, uint16_t code, gdi::GLYPHMETRICS* metrics,
                                    uint8_t* buffer, bool grey);
    // The target texture locked whole or, without a target, the back buffer.
    virtual bool LockTarget(void** bits, int32_t* pitch, d3d::Format* format, int32_t* width,
                            int32_t* height);
    // Unlocks; a target is uploaded when Begin asked for it.
    virtual void UnlockTarget();
    // The blits from the glyph buffer's source rectangle to the destination rectangle. 1-bit:
    // a set bit writes the opaque colour, a clear one leaves the pixel. Grey: every pixel of
    // the box gets the colour with the level's alpha (the colour's own alpha is not used).
    virtual void BlitMono1555(uint32_t colour, const VESKBLITRECT& dst, const VESKBLITRECT& src);
    virtual void BlitMono565(uint32_t colour, const VESKBLITRECT& dst, const VESKBLITRECT& src);
    virtual void BlitMono4444(uint32_t colour, const VESKBLITRECT& dst, const VESKBLITRECT& src);
    virtual void BlitMono8888(uint32_t colour, const VESKBLITRECT& dst, const VESKBLITRECT& src);
    virtual void BlitGray4444(uint32_t colour, const VESKBLITRECT& dst, const VESKBLITRECT& src);
    virtual void BlitGray8888(uint32_t colour, const VESKBLITRECT& dst, const VESKBLITRECT& src);
    // Cuts the destination to (0, 0, width, height) and the source by the same amounts; false
    // when nothing is left.
    virtual bool ClipRect(VESKBLITRECT* dst, VESKBLITRECT* src, int32_t width, int32_t height);
    // The texture (null: the back buffer) becomes the target, held with one reference.
    virtual void SetTarget(CTexture* texture);
    // One glyph with its cell's top-left corner at (x, y): 1-bit, or grey when the target takes
    // grey levels (A8R8G8B8, X8R8G8B8, A4R4G4B4, X4R4G4B4).
    virtual void DrawChar(int32_t x, int32_t y, uint32_t argb, uint16_t code);
    virtual void DrawCharGray(int32_t x, int32_t y, uint32_t argb, uint16_t code);
    // Strings; each returns how far the pen moved right. Fixed pitch: h / 2 a single-byte
    // character, h a double-byte one; proportional: each glyph's black-box width.
    virtual int32_t DrawString(int32_t x, int32_t y, uint32_t argb, const char* text);
    virtual int32_t DrawStringGray(int32_t x, int32_t y, uint32_t argb, const char* text);
    virtual int32_t DrawStringProportional(int32_t x, int32_t y, uint32_t argb, const char* text);
    virtual int32_t DrawStringProportionalGray(int32_t x, int32_t y, uint32_t argb,
                                               const char* text);
    // The character's ABC widths with B raised to the glyph's black-box width; returns that
    // width. Needs a begun font (otherwise 0 and zero widths).
    virtual int32_t GetCharWidth(uint16_t code, gdi::ABC* abc);
    // Selects the font into the main window's context and reads the text metrics; the upload
    // flag makes every draw upload the target afterwards.
    virtual void Begin(bool upload);
    virtual void End();
    // The width of a text by its ABC widths (at most its first 1023 bytes).
    virtual int32_t MeasureString(const char* text);
    virtual int32_t GetSize() { return size_; }

    bool IsBegun() const { return begun_; }
    bool IsGreyTarget() const { return greyTarget_; }
    CTexture* GetTarget() const { return target_; }
    const gdi::TEXTMETRICA& GetTextMetrics() const { return metrics_; }
    // The glyph buffer's size in bytes.
    uint32_t GetGlyphBufferSize() const { return bufferSize_; }

  private:
    // Steps of one glyph into pixels already locked: fetch, place, clip, blit.
    void PlaceGlyph(void* bits, int32_t pitch, d3d::Format format, int32_t width, int32_t height,
                    int32_t x, int32_t y, uint32_t argb, uint16_t code, bool grey,
                    VESKBLITRECT* dst, VESKBLITRECT* src);
    void DrawOne(int32_t x, int32_t y, uint32_t argb, uint16_t code, bool grey, VESKBLITRECT* dst,
                 VESKBLITRECT* src);
    int32_t DrawText(int32_t x, int32_t y, uint32_t argb, const char* text, bool grey,
                     bool proportional, VESKBLITRECT* dst, VESKBLITRECT* src);

    gdi::HDC dc_ = nullptr;
    gdi::HFONT font_ = nullptr;
    gdi::HFONT previous_ = nullptr;
    gdi::TEXTMETRICA metrics_{};
    int32_t size_ = 0;
    CTexture* target_ = nullptr;
    uint8_t* buffer_ = nullptr;
    uint32_t bufferSize_ = 0;
    // GetCharWidth's answers by code for the GDI font of now: a glyph's widths never change,
    // and measuring one again would rasterise it again.
    struct Widths {
        gdi::ABC abc;
        int32_t blackBox;
    };
    std::unordered_map<uint16_t, Widths> widths_;
    bool begun_ = false, greyTarget_ = false, upload_ = false;
};

// A font as the engine holds it; null means none.
using VFONT = CFont*;

class CFontMgr : public CBaseMgr {
  public:
    static constexpr int32_t kStackCapacity = 16;

    CFontMgr(d3d::Device* device, int32_t capacity = kStackCapacity);
    // Releases every font still on the stack, then (base) every listed font.
    ~CFontMgr() override;

    // A new font with one reference, or null (logged either way).
    virtual CFont* Create(const char* face, int32_t size, bool italic, bool bold);
    // Pushes the font (one more reference) and begins it; nothing for null or a full stack.
    virtual void Begin(CFont* font, bool upload);
    // Ends the top font, releases and pops it; nothing when the stack is empty.
    virtual void End();
    // The top font's draw operations; nothing (0) when the stack is empty.
    virtual void DrawChar(int32_t x, int32_t y, uint32_t argb, uint16_t code);
    virtual void DrawCharGray(int32_t x, int32_t y, uint32_t argb, uint16_t code);
    virtual int32_t DrawString(int32_t x, int32_t y, uint32_t argb, const char* text);
    virtual int32_t DrawStringGray(int32_t x, int32_t y, uint32_t argb, const char* text);
    virtual int32_t DrawStringProportional(int32_t x, int32_t y, uint32_t argb, const char* text);
    virtual int32_t DrawStringProportionalGray(int32_t x, int32_t y, uint32_t argb,
                                               const char* text);

    // Fonts on the stack (0 to the capacity) and the top one (null when empty).
    int32_t GetStackDepth() const { return top_ + 1; }
    CFont* GetTop() const { return top_ >= 0 ? stack_[top_] : nullptr; }

  private:
    int32_t capacity_;
    int32_t top_ = -1;
    CFont** stack_ = nullptr;
};

namespace VeskFont {

// Create the manager with the device and a stack of 16 / give it up (fonts still begun are
// ended first, then every object it still lists is released).
bool Initialize();
void Finalize();
// The manager, without a reference; null before Initialize and after Finalize.
CFontMgr* GetManager();

// A font of the face with its cell `size` pixels high, with one reference; null on failure.
// Under the module lock.
VFONT Create(const char* face, int32_t size, bool italic, bool bold);
// One reference less, under the lock; null is ignored.
void Release(VFONT font);
// Begins the font on the manager's stack (null is ignored) / ends the top one.
void Begin(VFONT font, bool upload);
void End();
// The character's widths (CFont::GetCharWidth) of a begun font; its black-box width. 0 and
// nothing written for a null font.
int32_t GetWidth(VFONT font, uint16_t code, gdi::ABC* abc);

}  // namespace VeskFont
