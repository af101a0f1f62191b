// Fonts: glyphs from the GDI layer placed into locked pixels, the font manager's stack and the
// font module's facade.
#include "library/core/vesk_font.h"

#include <array>
#include <cstring>

#include "library/core/log.h"
#include "library/core/vesk3d.h"
#include "library/core/vesk_facade.h"
#include "library/core/vesk_file.h"
#include "library/core/vesk_locks.h"
#include "library/core/vesk_memory.h"
#include "library/core/vesk_texture.h"

using namespace d3d;

namespace {

// Grey level (0 to 64) to alpha: 0 stays 0, every other level is 4 g - 1, so 64 is 255.
constexpr std::array<uint8_t, 65> kGreyAlpha = [] {
    std::array<uint8_t, 65> table{};
    // The loop starts at 1 because 4 * 0 - 1 would wrap to 255 in a byte and turn empty pixels
    // opaque; entry 0 keeps the zero from the initialiser. Level 32 becomes 127.
    for (int g = 1; g <= 64; ++g) table[g] = uint8_t(4 * g - 1);
    return table;
}();

// 1-bit rows hold eight pixels a byte with the leftmost in the highest bit: column 10 is bit 5 of
// the row's second byte.
bool SourceBit(const VESKBLITRECT& src, int32_t column, int32_t row) {
    return (src.bits[size_t(row) * src.pitch + column / 8] >> (7 - column % 8)) & 1;
}

// Calls write(destination pixel, source column, source row) for every pixel of the source
// rectangle, the destination pixel being bytes wide.
template <int bytes, class Write>
void ForEachPixel(const VESKBLITRECT& dst, const VESKBLITRECT& src, Write write) {
    // Only the source edges bound the loops; the destination's right and bottom are never read.
    // Both rectangles must therefore have been cut by the same amounts, or the writes leave the
    // locked area. With src.top 3 and dst.top 0 after clipping, source row 3 lands on destination
    // row 0.
    for (int32_t r = src.top; r < src.bottom; ++r) {
        uint8_t* row = dst.bits + size_t(dst.top + r - src.top) * dst.pitch;
        for (int32_t c = src.left; c < src.right; ++c)
            write(row + size_t(dst.left + c - src.left) * bytes, c, r);
    }
}

// Copying the bytes avoids any assumption about the alignment of the pixel pointer; bits above the
// low 16 are dropped.
void Store16(uint8_t* p, uint32_t v) {
    uint16_t w = uint16_t(v);
    std::memcpy(p, &w, 2);
}
void Store32(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}

uint32_t R(uint32_t argb) {
    return (argb >> 16) & 0xFF;
}
uint32_t G(uint32_t argb) {
    return (argb >> 8) & 0xFF;
}
uint32_t B(uint32_t argb) {
    return argb & 0xFF;
}

}  // namespace

// ---- CFont -------------------------------------------------------------------------------------

CFont::~CFont() {
    Vesk::LogRed("CFont Destruct");
    Vesk::LogLineBreak();
    // Ending first puts the context's previous font back, so the GDI font is no longer selected
    // when it is deleted below.
    End();
    if (font_) gdi::DeleteObject(font_);
    if (buffer_) Vesk::MemFree(buffer_);
    VeskTexture::Release(target_);
}

bool CFont::Create(const char* face, int32_t size, bool italic, bool bold) {
    Vesk::Log(" : フォントバッファ用メモリ確保 : ");
    if (buffer_) Vesk::MemFree(buffer_);
    buffer_ = nullptr;
    // Both fields are cleared before the new allocation, so after a failure GetGlyphBitmap rejects
    // every glyph instead of writing through a stale pointer.
    bufferSize_ = 0;
    // A size below 1 has no glyph buffer; one whose buffer would not fit 32 bits neither.
    uint64_t bytes = size > 0 ? uint64_t(size) * uint64_t(size) * 4 : 0;
    // The product is formed in 64 bits so that it cannot wrap before the test. Size 32 needs 4096
    // bytes; 32767 is the largest size accepted, at 4,294,705,156 bytes, as 32768 gives exactly
    // 2^32.
    if (bytes > 0 && bytes <= 0xFFFFFFFFu) buffer_ = static_cast<uint8_t*>(Vesk::MemAlloc(bytes));
    if (!buffer_) {
        Vesk::LogRed("フォントバッファ用メモリの確保に失敗");
        Vesk::LogLineBreak();
        return false;
    }
    bufferSize_ = uint32_t(bytes);
    Vesk::Log(" } ");
    if (font_) gdi::DeleteObject(font_);
    // The cached widths were measured with the font just deleted and would misplace the new one's
    // glyphs.
    widths_.clear();
    // A positive height asks GDI for the height of the whole cell, not of the character alone.
    font_ = gdi::CreateFontA(size, 0, 0, 0, bold ? 1000 : 0, italic, 0, 0, gdi::SHIFTJIS_CHARSET,
                             gdi::OUT_TT_PRECIS, gdi::CLIP_DEFAULT_PRECIS, gdi::PROOF_QUALITY,
                             gdi::FIXED_PITCH | gdi::FF_MODERN, face ? face : "");
    // The GDI layer finds a face for every name; it fails only without any font file.
    if (!font_) return false;
    Vesk::Log("FONT FACE [ %s ] : FONT SIZE [ %u ] : ", face ? face : "", unsigned(size));
    size_ = size;
    return true;
}

uint32_t CFont::GetGlyphBitmap(gdi::HDC dc, uint16_t code, gdi::GLYPHMETRICS* metrics,
                               uint8_t* buffer, bool grey) {
    const uint32_t format = grey ? gdi::GGO_GRAY8_BITMAP : gdi::GGO_BITMAP;
    // Called without a buffer, GDI only reports the bytes needed; the second call fetches the
    // bitmap and must return the same number. That call passes bufferSize_ as the capacity, so a
    // caller's buffer has to be at least that large.
    uint32_t size =
        gdi::GetGlyphOutlineA(dc, code, format, metrics, 0, nullptr, &gdi::kIdentityMat2);
    // A glyph larger than the buffer is skipped rather than written past it.
    if (size == gdi::GDI_ERROR || size == 0 || size > bufferSize_ || !buffer) return 0;
    if (gdi::GetGlyphOutlineA(dc, code, format, metrics, bufferSize_, buffer,
                              &gdi::kIdentityMat2) != size)
        return 0;
    return size;
}

bool CFont::LockTarget(void** bits, int32_t* pitch, Format* format, int32_t* width,
                       int32_t* height) {
    // The choice between texture and back buffer depends on target_ alone, and UnlockTarget makes
    // it again, so the target must not change between the two calls.
    if (target_) return target_->Lock(nullptr, bits, pitch, width, height, format);
    int p = 0, w = 0, h = 0;
    if (!Vesk3D::LockBackBuffer(bits, &p, format, &w, &h)) return false;
    *pitch = p;
    *width = w;
    *height = h;
    return true;
}

void CFont::UnlockTarget() {
    if (!target_) {
        Vesk3D::UnlockBackBuffer();
        return;
    }
    target_->Unlock();
    // The upload follows the unlock, once the pixel writes are finished. Back-buffer drawing
    // returns earlier, so the upload flag has no effect there.
    if (upload_) target_->UpdateTexture();
}

void CFont::BlitMono1555(uint32_t colour, const VESKBLITRECT& dst, const VESKBLITRECT& src) {
    // Each channel keeps its top five bits, and the top bit of the word is set for full alpha:
    // 0xFF8040 becomes 0xFE08. The value is packed once, before the loop, since every set bit
    // writes the same pixel.
    uint32_t v = 0x8000 | (R(colour) >> 3) << 10 | (G(colour) >> 3) << 5 | (B(colour) >> 3);
    ForEachPixel<2>(dst, src, [&](uint8_t* p, int32_t c, int32_t r) {
        if (SourceBit(src, c, r)) Store16(p, v);
    });
}

void CFont::BlitMono565(uint32_t colour, const VESKBLITRECT& dst, const VESKBLITRECT& src) {
    // Green keeps six bits here, red and blue five: 0xFF8040 becomes 0xFC08.
    uint32_t v = (R(colour) >> 3) << 11 | (G(colour) >> 2) << 5 | (B(colour) >> 3);
    ForEachPixel<2>(dst, src, [&](uint8_t* p, int32_t c, int32_t r) {
        if (SourceBit(src, c, r)) Store16(p, v);
    });
}

void CFont::BlitMono4444(uint32_t colour, const VESKBLITRECT& dst, const VESKBLITRECT& src) {
    // Four bits a channel under a full alpha nibble: 0xFF8040 becomes 0xFF84.
    uint32_t v = 0xF000 | (R(colour) >> 4) << 8 | (G(colour) >> 4) << 4 | (B(colour) >> 4);
    ForEachPixel<2>(dst, src, [&](uint8_t* p, int32_t c, int32_t r) {
        if (SourceBit(src, c, r)) Store16(p, v);
    });
}

void CFont::BlitMono8888(uint32_t colour, const VESKBLITRECT& dst, const VESKBLITRECT& src) {
    uint32_t v = colour | 0xFF000000u;
    ForEachPixel<4>(dst, src, [&](uint8_t* p, int32_t c, int32_t r) {
        if (SourceBit(src, c, r)) Store32(p, v);
    });
}

void CFont::BlitGray4444(uint32_t colour, const VESKBLITRECT& dst, const VESKBLITRECT& src) {
    uint32_t rgb = (R(colour) >> 4) << 8 | (G(colour) >> 4) << 4 | (B(colour) >> 4);
    ForEachPixel<2>(dst, src, [&](uint8_t* p, int32_t c, int32_t r) {
        uint8_t level = src.bits[size_t(r) * src.pitch + c];
        // Grey bitmaps hold one byte a pixel, and the clamp keeps an unexpected level inside the
        // 65-entry table. Only the top four bits of the alpha survive: level 32 gives 127 and so
        // nibble 7, while levels 0 to 4 all end up fully transparent.
        uint32_t a = kGreyAlpha[level > 64 ? 64 : level];
        Store16(p, (a >> 4) << 12 | rgb);
    });
}

void CFont::BlitGray8888(uint32_t colour, const VESKBLITRECT& dst, const VESKBLITRECT& src) {
    // Row by row with everything in locals: a store through the byte pointer could otherwise
    // be taken to change the rectangles or the table, which would be read again every pixel.
    const uint32_t rgb = colour & 0xFFFFFF;
    uint32_t pixel[65];
    // All 65 possible pixels are built before the loops, leaving one lookup for each pixel. For
    // colour 0xFF8040, level 32 gives 0x7FFF8040.
    for (int i = 0; i <= 64; ++i) pixel[i] = uint32_t(kGreyAlpha[i]) << 24 | rgb;
    const int32_t width = src.right - src.left;
    for (int32_t r = src.top; r < src.bottom; ++r) {
        const uint8_t* in = src.bits + size_t(r) * src.pitch + src.left;
        uint8_t* out = dst.bits + size_t(dst.top + r - src.top) * dst.pitch + size_t(dst.left) * 4;
        for (int32_t c = 0; c < width; ++c) {
            const uint8_t level = in[c];
            Store32(out + size_t(c) * 4, pixel[level > 64 ? 64 : level]);
        }
    }
}

// Each edge that sticks out moves in both rectangles by the same distance, which keeps them
// equally wide and high. With a target 10 wide, dst -3..13 and src 0..16 become dst 0..10 and src
// 3..13.
bool CFont::ClipRect(VESKBLITRECT* dst, VESKBLITRECT* src, int32_t width, int32_t height) {
    if (dst->left < 0) {
        src->left -= dst->left;
        dst->left = 0;
    }
    if (dst->right > width) {
        src->right -= dst->right - width;
        dst->right = width;
    }
    if (dst->top < 0) {
        src->top -= dst->top;
        dst->top = 0;
    }
    if (dst->bottom > height) {
        src->bottom -= dst->bottom - height;
        dst->bottom = height;
    }
    // A rectangle wholly outside comes out with crossed edges and fails: dst -20..-4 ends as
    // 0..-4. One that is exactly empty still passes, and the blit loops then run zero times.
    return dst->right >= dst->left && dst->bottom >= dst->top && src->right >= src->left &&
           src->bottom >= src->top;
}

void CFont::SetTarget(CTexture* texture) {
    // The new reference is taken before the old one is dropped, so setting the current texture
    // again cannot free it in between. Whether the target takes grey is worked out in Begin, so a
    // new target's format counts from the next Begin.
    if (texture) VeskTexture::AddRef(texture);
    VeskTexture::Release(target_);
    target_ = texture;
}

void CFont::PlaceGlyph(void* bits, int32_t pitch, Format format, int32_t width, int32_t height,
                       int32_t x, int32_t y, uint32_t argb, uint16_t code, bool grey,
                       VESKBLITRECT* dst, VESKBLITRECT* src) {
    gdi::GLYPHMETRICS gm{};
    uint32_t size = GetGlyphBitmap(dc_, code, &gm, buffer_, grey);
    // A glyph without pixels (a space) has nothing in the buffer to copy.
    if (size == 0 || gm.gmBlackBoxY == 0) return;
    src->left = 0;
    src->top = 0;
    src->right = int32_t(gm.gmBlackBoxX);
    src->bottom = int32_t(gm.gmBlackBoxY);
    // GDI pads glyph rows to four bytes, so the pitch comes from the total size and not from the
    // width: a grey glyph 17 wide and 20 high takes 400 bytes, 20 a row.
    src->pitch = int32_t(size / gm.gmBlackBoxY) & ~3;
    src->bits = buffer_;
    // The glyph's left bearing is not added here; a caller that wants it has already put it into
    // x.
    dst->left = x;
    // y plus the ascent is the baseline, and the glyph origin is the height of the box's top edge
    // above it. With y 100, ascent 26 and origin 20 the first row is 106.
    dst->top = y + metrics_.tmAscent - gm.gmptGlyphOrigin.y;
    dst->right = dst->left + int32_t(gm.gmBlackBoxX);
    dst->bottom = dst->top + int32_t(gm.gmBlackBoxY);
    dst->pitch = pitch;
    dst->bits = static_cast<uint8_t*>(bits);
    if (!bits || !ClipRect(dst, src, width, height)) return;
    switch (format) {
        case FMT_A8R8G8B8:
        case FMT_X8R8G8B8:
            grey ? BlitGray8888(argb, *dst, *src) : BlitMono8888(argb, *dst, *src);
            break;
        case FMT_R5G6B5:
            // Grey has no blit for the 565 and 1555 formats, so such a request draws nothing; the
            // public grey calls switch to 1-bit through greyTarget_ before it comes to that.
            if (!grey) BlitMono565(argb, *dst, *src);
            break;
        case FMT_X1R5G5B5:
        case FMT_A1R5G5B5:
            if (!grey) BlitMono1555(argb, *dst, *src);
            break;
        case FMT_A4R4G4B4:
        case FMT_X4R4G4B4:
            grey ? BlitGray4444(argb, *dst, *src) : BlitMono4444(argb, *dst, *src);
            break;
        default:
            break;
    }
}

void CFont::DrawOne(int32_t x, int32_t y, uint32_t argb, uint16_t code, bool grey,
                    VESKBLITRECT* dst, VESKBLITRECT* src) {
    void* bits = nullptr;
    int32_t pitch = 0, width = 0, height = 0;
    Format format = FMT_UNKNOWN;
    // Each single glyph pays for its own lock, unlock and possible upload, whereas DrawText does
    // these once for a whole string.
    if (!LockTarget(&bits, &pitch, &format, &width, &height)) return;
    PlaceGlyph(bits, pitch, format, width, height, x, y, argb, code, grey, dst, src);
    UnlockTarget();
}

void CFont::DrawChar(int32_t x, int32_t y, uint32_t argb, uint16_t code) {
    // One pair of rectangles serves this method for all fonts. PlaceGlyph fills every field before
    // a blit reads it, so nothing carries over from an earlier call.
    static VESKBLITRECT dst, src;
    DrawOne(x, y, argb, code, false, &dst, &src);
}

void CFont::DrawCharGray(int32_t x, int32_t y, uint32_t argb, uint16_t code) {
    static VESKBLITRECT dst, src;
    DrawOne(x, y, argb, code, greyTarget_, &dst, &src);
}

// The pen walks the text; the special codes move it without drawing (see the header).
int32_t CFont::DrawText(int32_t x, int32_t y, uint32_t argb, const char* text, bool grey,
                        bool proportional, VESKBLITRECT* dst, VESKBLITRECT* src) {
    void* bits = nullptr;
    int32_t pitch = 0, width = 0, height = 0;
    Format format = FMT_UNKNOWN;
    // The text is tested first so that a null one never takes the lock. Past this point the only
    // way out is through UnlockTarget at the end; a return added inside the loop would leave the
    // target locked.
    if (!text || !LockTarget(&bits, &pitch, &format, &width, &height)) return 0;
    const int32_t h = metrics_.tmHeight;
    int32_t pen = x;
    for (const char* p = text; *p;) {
        uint16_t code = 0;
        // This advances by one or two bytes. A lead byte right before the terminator counts as
        // one, so the walk cannot step over the end of the text.
        p += Vesk::ReadSjisChar(p, &code);
        gdi::ABC abc{};
        GetCharWidth(code, &abc);
        // In fixed pitch the left bearing shifts only where the glyph is drawn; the advance is
        // counted from this saved position. With height 32 and bearing 3, a double-byte glyph is
        // drawn at pen + 3 and the next cell starts at pen + 32.
        const int32_t start = pen;
        if (!proportional) pen += abc.abcA;
        switch (code) {
            // Either code breaks the line by itself, so a CR LF pair moves down two lines. As the
            // pen returns to x, the result covers only the text after the last break.
            case 10:
            case 13:
                y += h;
                pen = x;
                break;
            case 9:
                pen += 4 * h;
                break;
            case 32:
                pen += h / 2;
                break;
            case 0x8140:
                pen += h;
                break;
            case 8:
                // Only proportional text steps back for code 8; fixed pitch falls through and
                // treats it as an ordinary single-byte glyph.
                if (proportional) {
                    pen -= h;
                    break;
                }
                [[fallthrough]];
            default:
                PlaceGlyph(bits, pitch, format, width, height, pen, y, argb, code, grey, dst, src);
                // Proportional glyphs are drawn without their left bearing and advance by B alone,
                // so neighbouring boxes touch.
                if (proportional)
                    pen += int32_t(abc.abcB);
                else
                    pen = start + (code > 0xFF ? h : h / 2);
                break;
        }
    }
    UnlockTarget();
    return pen - x;
}

int32_t CFont::DrawString(int32_t x, int32_t y, uint32_t argb, const char* text) {
    static VESKBLITRECT dst, src;
    return DrawText(x, y, argb, text, false, false, &dst, &src);
}

int32_t CFont::DrawStringGray(int32_t x, int32_t y, uint32_t argb, const char* text) {
    // Without a grey-capable target the text is drawn in 1-bit, with the same fixed advances.
    if (!greyTarget_) return DrawString(x, y, argb, text);
    static VESKBLITRECT dst, src;
    return DrawText(x, y, argb, text, true, false, &dst, &src);
}

int32_t CFont::DrawStringProportional(int32_t x, int32_t y, uint32_t argb, const char* text) {
    static VESKBLITRECT dst, src;
    return DrawText(x, y, argb, text, false, true, &dst, &src);
}

int32_t CFont::DrawStringProportionalGray(int32_t x, int32_t y, uint32_t argb, const char* text) {
    if (!greyTarget_) return DrawStringProportional(x, y, argb, text);
    static VESKBLITRECT dst, src;
    return DrawText(x, y, argb, text, true, true, &dst, &src);
}

int32_t CFont::GetCharWidth(uint16_t code, gdi::ABC* abc) {
    if (!dc_) {
        if (abc) *abc = {};
        return 0;
    }
    auto known = widths_.find(code);
    if (known == widths_.end()) {
        gdi::ABC widths{};
        gdi::GLYPHMETRICS gm{};
        // A failed measurement is cached as zeros too, so the code is not tried again until Create
        // clears the table.
        Widths w{};
        if (gdi::GetCharABCWidthsA(dc_, code, code, &widths) &&
            gdi::GetGlyphOutlineA(dc_, code, gdi::GGO_GRAY8_BITMAP, &gm, 0, nullptr,
                                  &gdi::kIdentityMat2) != gdi::GDI_ERROR) {
            // Proportional text advances by B, so B must not be narrower than the grey box that
            // gets drawn: B 10 with a box of 11 becomes 11.
            if (widths.abcB < gm.gmBlackBoxX) widths.abcB = gm.gmBlackBoxX;
            w = Widths{widths, int32_t(gm.gmBlackBoxX)};
        }
        known = widths_.emplace(code, w).first;
    }
    if (abc) *abc = known->second.abc;
    return known->second.blackBox;
}

// A font begun twice keeps the context of its first Begin, so an End always finds it.
void CFont::Begin(bool upload) {
    // Selecting again would return font_ itself as the previous font, and End could then no longer
    // restore the original one.
    if (!begun_) {
        dc_ = gdi::GetDC(GetWindow());
        previous_ = gdi::SelectObject(dc_, font_);
    }
    begun_ = true;
    // The metrics, upload flag and grey flag are refreshed by every Begin, so the latest call
    // decides. If the metrics cannot be read, the height is 0 and spaces and fixed-pitch
    // characters do not advance.
    if (!gdi::GetTextMetricsA(dc_, &metrics_)) metrics_ = {};
    upload_ = upload;
    // Without a target this stays false, so text on the back buffer is always 1-bit.
    greyTarget_ = false;
    if (target_) {
        Format f = target_->GetFormat();
        greyTarget_ =
            f == FMT_A8R8G8B8 || f == FMT_X8R8G8B8 || f == FMT_A4R4G4B4 || f == FMT_X4R4G4B4;
    }
}

void CFont::End() {
    if (!begun_) return;
    // This is a flag and not a count: the first End closes the font however many times it was
    // begun.
    begun_ = false;
    // The old font must go back while the context is still held. Clearing dc_ afterwards is what
    // makes GetCharWidth answer with zeros.
    gdi::SelectObject(dc_, previous_);
    gdi::ReleaseDC(GetWindow(), dc_);
    dc_ = nullptr;
    previous_ = nullptr;
}

int32_t CFont::MeasureString(const char* text) {
    if (!text) return 0;
    char work[1024];
    // If the cut falls inside a double-byte character, its lead byte ends up before the terminator
    // and is measured as a single byte.
    size_t length = strnlen(text, sizeof work - 1);
    std::memcpy(work, text, length);
    work[length] = 0;
    const int32_t h = metrics_.tmHeight;
    int32_t pen = 0;
    for (const char* p = work; *p;) {
        uint16_t code = 0;
        p += Vesk::ReadSjisChar(p, &code);
        gdi::ABC abc{};
        GetCharWidth(code, &abc);
        // Every code adds its left bearing, and glyphs add B and C below, giving the full GDI
        // advance: A 1, B 10, C 1 count 12. DrawString steps by fixed cells instead, so its result
        // can differ.
        pen += abc.abcA;
        switch (code) {
            case 10:
            case 13:
                // A line break starts the count again, so the result is the width of the last
                // line.
                pen = 0;
                break;
            case 9:
                pen += 4 * h;
                break;
            case 8:
                pen -= h;
                break;
            case 32:
                pen += h / 2;
                break;
            case 0x8140:
                pen += h;
                break;
            default:
                pen += int32_t(abc.abcB) + abc.abcC;
                break;
        }
    }
    return pen;
}

// ---- CFontMgr ----------------------------------------------------------------------------------

CFontMgr::CFontMgr(d3d::Device* device, int32_t capacity)
    : CBaseMgr(device), capacity_(capacity > 0 ? capacity : 0) {
    if (capacity_)
        stack_ = static_cast<CFont**>(Vesk::MemAlloc(sizeof(CFont*) * size_t(capacity_)));
    // With no stack the capacity becomes 0, so Begin refuses every font and top_ stays at -1.
    if (!stack_) capacity_ = 0;
}

CFontMgr::~CFontMgr() {
    for (; top_ >= 0; --top_) stack_[top_]->Release();
    Vesk::MemFree(stack_);
}

CFont* CFontMgr::Create(const char* face, int32_t size, bool italic, bool bold) {
    auto* font = new CFont(this);
    Vesk::LogBlue("CFont::Create");
    Vesk::Log(" : ");
    if (!font->Create(face, size, italic, bold)) {
        Vesk::LogRed("Failed!");
        Vesk::LogLineBreak();
        // This drops the new font's only reference.
        font->Release();
        return nullptr;
    }
    Vesk::LogGreen("Success!");
    Vesk::LogLineBreak();
    return font;
}

void CFontMgr::Begin(CFont* font, bool upload) {
    // A refused font is neither pushed nor begun, so an End paired with it would close the font
    // below. At the default capacity this happens from the seventeenth nested Begin on.
    if (!font || top_ + 1 >= capacity_) return;
    // The stack's own reference keeps the font alive if its owner releases it before the matching
    // End.
    font->AddRef();
    stack_[++top_] = font;
    font->Begin(upload);
}

void CFontMgr::End() {
    if (top_ < 0) return;
    CFont* font = stack_[top_];
    // The slot is emptied and the top lowered before the font is ended and released, because that
    // release may delete it and GetTop must not return it any more.
    stack_[top_--] = nullptr;
    font->End();
    font->Release();
}

void CFontMgr::DrawChar(int32_t x, int32_t y, uint32_t argb, uint16_t code) {
    if (CFont* font = GetTop()) font->DrawChar(x, y, argb, code);
}
void CFontMgr::DrawCharGray(int32_t x, int32_t y, uint32_t argb, uint16_t code) {
    if (CFont* font = GetTop()) font->DrawCharGray(x, y, argb, code);
}
int32_t CFontMgr::DrawString(int32_t x, int32_t y, uint32_t argb, const char* text) {
    CFont* font = GetTop();
    return font ? font->DrawString(x, y, argb, text) : 0;
}
int32_t CFontMgr::DrawStringGray(int32_t x, int32_t y, uint32_t argb, const char* text) {
    CFont* font = GetTop();
    return font ? font->DrawStringGray(x, y, argb, text) : 0;
}
int32_t CFontMgr::DrawStringProportional(int32_t x, int32_t y, uint32_t argb, const char* text) {
    CFont* font = GetTop();
    return font ? font->DrawStringProportional(x, y, argb, text) : 0;
}
int32_t CFontMgr::DrawStringProportionalGray(int32_t x, int32_t y, uint32_t argb,
                                             const char* text) {
    CFont* font = GetTop();
    return font ? font->DrawStringProportionalGray(x, y, argb, text) : 0;
}

// ---- VeskFont ----------------------------------------------------------------------------------

namespace VeskFont {
namespace {

// Constant initialisation means the facade is ready before any dynamic initialiser runs, whatever
// the order of the source files.
constinit VeskFacade<CFontMgr> g_facade(&VeskLock::Font);

}  // namespace

bool Initialize() {
    return g_facade.Initialize();
}

// The stack's fonts are ended first: the list release below could otherwise delete a font the
// stack still points to.
void Finalize() {
    if (CFontMgr* m = g_facade.Get())
        while (m->GetStackDepth() > 0) m->End();
    g_facade.Finalize();
}

CFontMgr* GetManager() {
    return g_facade.Get();
}

VFONT Create(const char* face, int32_t size, bool italic, bool bold) {
    if (!g_facade.Get()) return nullptr;
    return g_facade.Locked([&] { return g_facade.Get()->Create(face, size, italic, bold); });
}

void Release(VFONT font) {
    if (!font) return;
    // The last release runs the font's destructor, so its GDI and texture clean-up also happens
    // under the lock.
    g_facade.Locked([&] { font->Release(); });
}

void Begin(VFONT font, bool upload) {
    // Unlike Create and Release, the stack calls do not take the module lock.
    if (CFontMgr* m = g_facade.Get(); m && font) m->Begin(font, upload);
}

void End() {
    if (CFontMgr* m = g_facade.Get()) m->End();
}

int32_t GetWidth(VFONT font, uint16_t code, gdi::ABC* abc) {
    // A null font leaves *abc untouched, whereas a font that is not begun sets it to zeros; both
    // return 0.
    return font ? font->GetCharWidth(code, abc) : 0;
}

}  // namespace VeskFont
