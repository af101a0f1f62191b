// The engine's picture object: creation, copies, fills, the saved copy, the per-frame moves and
// the draw.
//
// Index
//   [SECTION] pixel access
//   [SECTION] creation and copies
//   [SECTION] fill and saved copy
//   [SECTION] moves, frame step and draw
#include "engine/display/texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/script/reporters.h"
#include "engine/script/system.h"
#include "library/core/vesk3d.h"
#include "platform/d3dx/d3dx_load.h"
#include "platform/file/failure_cause.h"

namespace {

const char kLockFailed[] = "LockTexture(2) テクスチャのロックに失敗\n";

int32_t Size(uint32_t v) {
    return static_cast<int32_t>(v);
}

}  // namespace

// [SECTION] pixel access

QVPixelRect QVTextureOps::ClampRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t imageW,
                                    int32_t imageH, int32_t texW, int32_t texH) {
    // The edges are clamped in picture pixels and then scaled to texture pixels. The sums are
    // 64-bit so that a large x plus w cannot overflow.
    QVPixelRect r;
    int64_t right = int64_t{x} + w, bottom = int64_t{y} + h;
    // An edge outside the picture goes to the picture's own edge: in a picture 640 wide, x -10
    // with w 50 gives 0 to 40, and x 600 with w 100 gives 600 to 640. A negative w can leave right
    // below left, which the copying code treats as empty.
    r.left = (x >= 0 && x <= imageW) ? x : 0;
    r.top = (y >= 0 && y <= imageH) ? y : 0;
    r.right = (right >= 0 && right <= imageW) ? static_cast<int32_t>(right) : imageW;
    r.bottom = (bottom >= 0 && bottom <= imageH) ? static_cast<int32_t>(bottom) : imageH;
    // For a picture 100 wide in a texture of 128, edge 50 becomes 64. A picture size of 0 gives a
    // factor of 0 and an empty rectangle instead of a division by zero.
    float sx = imageW ? static_cast<float>(texW) / static_cast<float>(imageW) : 0.0f;
    float sy = imageH ? static_cast<float>(texH) / static_cast<float>(imageH) : 0.0f;
    r.left = static_cast<int32_t>(static_cast<float>(r.left) * sx);
    r.right = static_cast<int32_t>(static_cast<float>(r.right) * sx);
    r.top = static_cast<int32_t>(static_cast<float>(r.top) * sy);
    r.bottom = static_cast<int32_t>(static_cast<float>(r.bottom) * sy);
    return r;
}

uint32_t* QVTextureOps::LockTexture(VTEXTURE texture, int32_t& pitch, int32_t& width,
                                    int32_t& height) {
    // On success the texture stays locked and the caller must unlock it; on null there is nothing
    // to unlock. The pitch is in bytes, so rows are reached through a byte pointer.
    void* bits = nullptr;
    d3d::Format format = 0;
    if (!texture || !VeskTexture::Lock(texture, &bits, &pitch, &format, &width, &height, nullptr)) {
        ReportInternalError(kLockFailed);
        return nullptr;
    }
    if (!bits) VeskTexture::Unlock(texture, false);
    return static_cast<uint32_t*>(bits);
}

void QVTextureOps::CopyPixels(void* dst, int32_t dstPitch, const void* src, int32_t srcPitch,
                              int32_t dstW, int32_t dstH, d3d::Format srcFormat,
                              const QVPixelRect& s, int32_t x, int32_t y, int32_t w, int32_t h) {
    // An empty source copies nothing and would make the divisions below fail.
    if (s.right <= s.left || s.bottom <= s.top) return;
    // Destination pixels per source pixel. Each destination pixel takes one source pixel without
    // blending: from 4 columns to 8 the factor is 2, and column 5 reads source column 2.
    double sx = static_cast<double>(dstW) / (s.right - s.left);
    double sy = static_cast<double>(dstH) / (s.bottom - s.top);
    auto* out = static_cast<uint8_t*>(dst);
    const auto* in = static_cast<const uint8_t*>(src);
    bool wide = srcFormat == d3d::FMT_X8R8G8B8 || srcFormat == d3d::FMT_A8R8G8B8;
    // Unscaled 32-bit rows are the common case (screen captures, backups, loaded pictures):
    // source column s.left + c for destination column c, copied a row at a time.
    const bool rowCopy = wide && s.right - s.left == dstW && w > 0;
    for (int32_t r = 0; r < h; ++r) {
        // x and y shift the destination alone. Reading starts at the source's left and top
        // whatever they are.
        auto* row = reinterpret_cast<uint32_t*>(out + static_cast<ptrdiff_t>(y + r) * dstPitch);
        int32_t sr = s.top + static_cast<int32_t>(r / sy);
        const uint8_t* srow = in + static_cast<ptrdiff_t>(sr) * srcPitch;
        if (rowCopy) {
            std::memcpy(row + x, srow + static_cast<ptrdiff_t>(s.left) * 4,
                        static_cast<size_t>(w) * 4);
            continue;
        }
        for (int32_t c = 0; c < w; ++c) {
            int32_t sc = s.left + static_cast<int32_t>(c / sx);
            uint32_t p;
            if (wide) {
                std::memcpy(&p, srow + static_cast<ptrdiff_t>(sc) * 4, 4);
            } else {
                uint16_t v;
                // Every format other than the two 32-bit ones is read as 16 bits with 5 red, 6
                // green and 5 blue. The division by 31 or 63 spreads each part over 0 to 255, so
                // 0xF800 becomes 0xFFFF0000, opaque red.
                std::memcpy(&v, srow + static_cast<ptrdiff_t>(sc) * 2, 2);
                uint32_t red = (v >> 11) & 31, green = (v >> 5) & 63, blue = v & 31;
                p = 0xFF000000u | (red * 255 / 31) << 16 | (green * 255 / 63) << 8 |
                    (blue * 255 / 31);
            }
            row[x + c] = p;
        }
    }
}

bool QVTextureOps::CopyVTEXTURE(VTEXTURE src, VTEXTURE dst, const QVPixelRect& srcRect, int32_t x,
                                int32_t y, int32_t w, int32_t h) {
    if (!src || !dst) {
        ReportInternalError("CopyVTEXTURE(2) テクスチャが無効\n");
        return false;
    }
    void *sbits = nullptr, *dbits = nullptr;
    int32_t spitch, dpitch, sw, sh, dw, dh;
    d3d::Format sf = 0, df = 0;
    if (!VeskTexture::Lock(src, &sbits, &spitch, &sf, &sw, &sh, nullptr) || !sbits) {
        ReportInternalError("CopyVTEXTURE(4) コピー元テクスチャのロックに失敗\n");
        return false;
    }
    if (!VeskTexture::Lock(dst, &dbits, &dpitch, &df, &dw, &dh, nullptr) || !dbits) {
        // The source is already locked here and has to be let go before leaving.
        VeskTexture::Unlock(src, false);
        ReportInternalError("CopyVTEXTURE(6) コピー先テクスチャのロックに失敗\n");
        return false;
    }
    // Both are engine textures (32-bit); the destination rectangle never leaves its picture.
    w = std::min(w, dw - x);
    h = std::min(h, dh - y);
    QVPixelRect s = srcRect;
    // The caller's rectangle may come from recorded sizes that exceed the real texture, as with a
    // picture held in part, so it is cut to what was locked.
    s.right = std::min(s.right, sw);
    s.bottom = std::min(s.bottom, sh);
    // The scale comes from the whole destination size, dw and dh. w and h limit how much of that
    // stretched picture is written, not how far it is stretched.
    CopyPixels(dbits, dpitch, sbits, spitch, dw, dh, d3d::FMT_A8R8G8B8, s, x, y, w, h);
    // The flag is true for the texture whose pixels were written and false for the one that was
    // just read.
    VeskTexture::Unlock(dst, true);
    VeskTexture::Unlock(src, false);
    return true;
}

bool QVTextureOps::SizeAllowed(uint64_t width, uint64_t height) {
    PlatformFile::ForgetFailureCause();  // the refusal's own words, not an older cause
    if (d3dx::ImageSizeAcceptable(width, height)) return true;
    ReportErrorAt("QVTextureOps::SizeAllowed(1)", "%s\n", PlatformFile::TakeFailureCause().c_str());
    return false;
}

// [SECTION] creation and copies

bool QVTexture::Create(const char* file, bool useKey, uint32_t key, int32_t width, int32_t height,
                       const int32_t* source, QVPixelRect* textureRect, QVPixelRect* sourceOut) {
    if (!file) {
        fileName = "?";
        // With a width or height of 0 no texture is made and the call still succeeds, so a caller
        // that needs a picture has to test image itself, as CopyBackBuffer does.
        if (width != 0 && height != 0) {
            if (!QVTextureOps::SizeAllowed(static_cast<uint32_t>(width),
                                           static_cast<uint32_t>(height)))
                return false;
            // The new texture overwrites the image pointer directly. An old picture has to be
            // released beforehand, as CopyBackBuffer does with Release(false).
            image = VeskTexture::CreateRenderTarget(static_cast<uint32_t>(width),
                                                    static_cast<uint32_t>(height), kEngineFormat);
            if (!image) {
                ReportInternalError("QVTexture::Create(2) テクスチャの作成に失敗\n");
                return false;
            }
            imageWidth = Size(VeskTexture::GetImageWidth(image));
            imageHeight = Size(VeskTexture::GetImageHeight(image));
            textureWidth = Size(VeskTexture::GetWidth(image));
            textureHeight = Size(VeskTexture::GetHeight(image));
            // The black is the picture as made, not a change: no backup is taken of the empty
            // texture before it, so layer_reset gives the black back.
            VeskTexture::ColorFill(image, 0xFF000000u);
            VeskTexture::Release(saved);
            saved = nullptr;
        }
        cut = position =
            VESKRECT{0, 0, static_cast<float>(imageWidth), static_cast<float>(imageHeight)};
        if (sourceOut) *sourceOut = QVPixelRect{};
    } else {
        // Name and key can be set before the copy because the Release inside CopyFromVTEXTURE
        // leaves both alone.
        fileName = file;
        colorKey = useKey ? key : 0;
        // The library takes a key of 0 as none and compares the colour only, so the key goes
        // down opaque: a script's black key (0, 0, 0) still cuts black out.
        const uint32_t libraryKey = useKey ? key | 0xFF000000u : 0;
#ifdef QV_RELEASE
        VTEXTURE loaded = CreateTextureFromPack(file, kEngineFormat, libraryKey);
#else
        VTEXTURE loaded = VeskTexture::CreateFromFile(file, kEngineFormat, libraryKey);
#endif
        if (!loaded) {
            if (!CauseKnown()) ReportInternalError("QVTexture::Create(2) テクスチャの作成に失敗\n");
            return false;
        }
        // The four pointers stay null without a source rectangle, which makes CopyFromVTEXTURE
        // take the whole picture.
        const int32_t* p[4] = {nullptr, nullptr, nullptr, nullptr};
        if (source)
            for (int k = 0; k < 4; ++k) p[k] = source + k;
        // The loaded texture is an intermediate: the wanted part is copied to a texture of its
        // own, and the loaded one is released whether or not that worked.
        bool ok = CopyFromVTEXTURE(
            loaded, Size(VeskTexture::GetWidth(loaded)), Size(VeskTexture::GetHeight(loaded)),
            Size(VeskTexture::GetImageWidth(loaded)), Size(VeskTexture::GetImageHeight(loaded)),
            p[0], p[1], p[2], p[3], sourceOut);
        VeskTexture::Release(loaded);
        if (!ok) {
            ReportInternalError("QVTexture::Create(6) テクスチャの範囲コピーに失敗\n");
            return false;
        }
    }
    if (textureRect) *textureRect = QVPixelRect{0, 0, textureWidth, textureHeight};
    return true;
}

bool QVTexture::CopyFromVTEXTURE(VTEXTURE source, int32_t texW, int32_t texH, int32_t imgW,
                                 int32_t imgH, const int32_t* x, const int32_t* y, const int32_t* w,
                                 const int32_t* h, QVPixelRect* sourceOut) {
    // The old picture goes first, so after a failure this object is empty. The source must not
    // depend on this object's own reference, or it would be gone before it is read.
    Release(false);
    int32_t cw = imgW, ch = imgH;
    QVPixelRect s{0, 0, texW, texH};
    if (x && y && w && h) {
        // A width or height of 0 stands for the picture's full size, and the clamp then cuts it: x
        // 100 with w 0 in a picture 640 wide gives columns 100 to 640.
        int32_t rw = *w == 0 ? imgW : *w, rh = *h == 0 ? imgH : *h;
        // The clamped size in picture pixels, the same clamp as ClampRect before its scaling.
        QVPixelRect p = QVTextureOps::ClampRect(*x, *y, rw, rh, imgW, imgH, imgW, imgH);
        cw = p.right - p.left;
        ch = p.bottom - p.top;
        // The same rectangle in texture pixels. This one is used for the copy, while cw and ch
        // above give the size of the new picture.
        s = QVTextureOps::ClampRect(*x, *y, rw, rh, imgW, imgH, texW, texH);
    }
    if (cw <= 0 || ch <= 0 || !source) {
        ReportInternalError("QVTexture::CopyFromVTEXTURE(2) テクスチャの作成に失敗\n");
        return false;
    }
    if (!QVTextureOps::SizeAllowed(static_cast<uint32_t>(cw), static_cast<uint32_t>(ch)))
        return false;
    VTEXTURE made =
        VeskTexture::Create(static_cast<uint32_t>(cw), static_cast<uint32_t>(ch), kEngineFormat);
    if (!made) {
        ReportInternalError("QVTexture::CopyFromVTEXTURE(2) テクスチャの作成に失敗\n");
        return false;
    }
    // The texture made may differ in size from what was asked for. The copy is stretched over all
    // of it, and the cut and position below use its real size.
    int32_t mw = Size(VeskTexture::GetWidth(made)), mh = Size(VeskTexture::GetHeight(made));
    if (!QVTextureOps::CopyVTEXTURE(source, made, s, 0, 0, mw, mh)) {
        VeskTexture::Release(made);
        ReportInternalError("QVTexture::CopyFromVTEXTURE(4) テクスチャのコピーに失敗\n");
        return false;
    }
    image = made;
    imageWidth = cw;
    imageHeight = ch;
    textureWidth = mw;
    textureHeight = mh;
    cut = position = VESKRECT{0, 0, static_cast<float>(mw), static_cast<float>(mh)};
    if (sourceOut) *sourceOut = s;
    return true;
}

bool QVTexture::CopyFromTexture(const QVTexture& source, const int32_t* x, const int32_t* y,
                                const int32_t* w, const int32_t* h, QVPixelRect* out) {
    if (!CopyFromVTEXTURE(source.image, source.textureWidth, source.textureHeight,
                          source.imageWidth, source.imageHeight, x, y, w, h, out))
        return false;
    // Taken over after the copy has succeeded, so a failed copy does not leave this object with
    // the source's names.
    colorKey = source.colorKey;
    fileName = source.fileName;
    maskName = source.maskName;
    return true;
}

bool QVTexture::CopyBackBuffer() {
    Release(false);
    const auto& s = QVSystem::State();
    // Create reports success without a picture when the window size is 0, hence the second test.
    if (!Create(nullptr, false, 0, s.width, s.height) || !image) {
        ReportInternalError("QVTexture::CopyBackBuffer(2) テクスチャの作成に失敗\n");
        return false;
    }
    int32_t pitch, w, h;
    uint32_t* bits = QVTextureOps::LockTexture(image, pitch, w, h);
    if (!bits) {
        ReportInternalError("QVTexture::CopyBackBuffer(4) テクスチャのロックに失敗\n");
        return false;
    }
    void* bb = nullptr;
    int bpitch = 0, bw = 0, bh = 0;
    d3d::Format bf = 0;
    if (!Vesk3D::LockBackBuffer(&bb, &bpitch, &bf, &bw, &bh) || !bb) {
        // The new picture is locked by now, so a failure at the back buffer has to unlock it
        // first.
        VeskTexture::Unlock(image, false);
        ReportInternalError("QVTexture::CopyBackBuffer(6) バックバッファのロックに失敗\n");
        return false;
    }
    // The window's picture onto the whole new texture (both the window's size), never reading
    // past a back buffer that is smaller.
    QVPixelRect src{0, 0, std::min(s.width, bw), std::min(s.height, bh)};
    QVTextureOps::CopyPixels(bits, pitch, bb, bpitch, w, h, bf, src, 0, 0, w, h);
    // A back buffer without an alpha channel leaves undefined bits there, which would make the
    // picture partly transparent. Setting the top byte makes it opaque; pixels converted from 16
    // bits already are.
    if (bf != d3d::FMT_A8R8G8B8) {
        for (int32_t r = 0; r < h; ++r) {
            auto* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(bits) +
                                                    static_cast<ptrdiff_t>(r) * pitch);
            for (int32_t c = 0; c < w; ++c) row[c] |= 0xFF000000u;
        }
    }
    Vesk3D::UnlockBackBuffer();
    VeskTexture::Unlock(image, true);
    return true;
}

void QVTexture::CopyGeometry(const QVTexture& source, const VESKRECT* rect) {
    // The picture is shared, not copied: AddRef gives this object its own reference, which its
    // Release gives back. Drawing into the texture through one object shows in the other. If both
    // already share it, the count must stay as it is.
    if (image != source.image) {
        VeskTexture::Release(image);
        image = source.image;
        VeskTexture::AddRef(image);
    }
    imageWidth = source.imageWidth;
    imageHeight = source.imageHeight;
    textureWidth = source.textureWidth;
    textureHeight = source.textureHeight;
    // The held size and the rest colour describe the shared image, so they have to travel with it.
    heldWidth = source.heldWidth;
    heldHeight = source.heldHeight;
    beyond = source.beyond;
    if (rect) {
        // A given rectangle becomes both cut and position, so that part is drawn unscaled at its
        // own place.
        cut = position = *rect;
        ownWidth = static_cast<int32_t>(rect->w);
        ownHeight = static_cast<int32_t>(rect->h);
    } else {
        cut = source.cut;
        position = source.position;
        ownWidth = source.ownWidth;
        ownHeight = source.ownHeight;
    }
}

// [SECTION] fill and saved copy

bool QVTexture::FillRect(uint32_t argb, const int32_t* x, const int32_t* y, const int32_t* w,
                         const int32_t* h, QVPixelRect* out) {
    // False keeps a backup that exists, so after several fills Restore gives back the picture from
    // before the first.
    if (!Backup(false)) {
        ReportInternalError("QVTexture::FillRect(2) バックアップに失敗\n");
        return false;
    }
    if (!x || !y || !w || !h) {
        // Only a transparent rest may stay undrawn.
        if ((argb >> 24) != 0 && !MakeWhole()) return false;
        VeskTexture::ColorFill(image, argb);
        // The part of the picture that is not held takes the same colour, so a later Hold or
        // MakeWhole fills it in to match.
        beyond = argb;
        if (out) *out = QVPixelRect{0, 0, textureWidth, textureHeight};
        return true;
    }
    // A partial fill may touch pixels that are not held yet, so the whole picture must exist
    // before they are written.
    if (!MakeWhole()) return false;
    QVPixelRect r =
        QVTextureOps::ClampRect(*x, *y, *w == 0 ? imageWidth : *w, *h == 0 ? imageHeight : *h,
                                imageWidth, imageHeight, textureWidth, textureHeight);
    if (out) *out = r;
    if (!image) return true;
    int32_t pitch, tw, th;
    uint32_t* bits = QVTextureOps::LockTexture(image, pitch, tw, th);
    if (!bits) {
        ReportInternalError("QVTexture::FillRect(4) テクスチャのロックに失敗\n");
        return false;
    }
    // The rectangle was worked out from recorded sizes; the locked size is what the memory really
    // has.
    r.right = std::min(r.right, tw);
    r.bottom = std::min(r.bottom, th);
    for (int32_t row = r.top; row < r.bottom; ++row) {
        auto* line = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(bits) +
                                                 static_cast<ptrdiff_t>(row) * pitch);
        // The colour replaces the pixel, alpha included. Nothing is blended, so a transparent
        // colour cuts a hole.
        for (int32_t c = r.left; c < r.right; ++c) line[c] = argb;
    }
    VeskTexture::Unlock(image, true);
    return true;
}

void QVTexture::HoldPartOf(int32_t width, int32_t height, uint32_t rest) {
    // The picture grows in name without a larger texture being made. Nothing happens without an
    // image, or when it already covers the size asked for.
    if (!image || (width <= textureWidth && height <= textureHeight)) return;
    const float oldW = static_cast<float>(imageWidth), oldH = static_cast<float>(imageHeight);
    // The real size has to be noted before the sizes below are raised. An 800 by 600 picture
    // raised to 1600 by 1200 keeps held 800 by 600 and reports the larger size.
    heldWidth = textureWidth;
    heldHeight = textureHeight;
    imageWidth = textureWidth = std::max(width, textureWidth);
    imageHeight = textureHeight = std::max(height, textureHeight);
    beyond = savedBeyond = rest;
    // A backup taken earlier has the old small size. Marking it as a part makes Restore rebuild it
    // at that size instead of stretching it over the larger picture.
    savedInPart = saved != nullptr;
    const float w = static_cast<float>(imageWidth), h = static_cast<float>(imageHeight);
    // A cut that covered the whole old picture follows the growth, while a chosen part stays. The
    // position is tested by size alone, so a moved picture grows where it stands.
    if (cut.x == 0 && cut.y == 0 && cut.w == oldW && cut.h == oldH) cut = VESKRECT{0, 0, w, h};
    if (position.w == oldW && position.h == oldH) {
        position.w = w;
        position.h = h;
    }
}

bool QVTexture::Hold(int32_t width, int32_t height) {
    if (!Held()) return true;
    // The held part can grow but not shrink, and it stops at the full size: with 800 held of 1600,
    // asking for 500 keeps 800, 1000 gives 1000 and 2000 gives 1600.
    width = std::clamp(width, heldWidth, textureWidth);
    height = std::clamp(height, heldHeight, textureHeight);
    if (width == heldWidth && height == heldHeight) return true;
    VTEXTURE made = VeskTexture::CreateRenderTarget(static_cast<uint32_t>(width),
                                                    static_cast<uint32_t>(height), kEngineFormat);
    if (!made) {
        ReportInternalError("QVTexture::Create(2) テクスチャの作成に失敗\n");
        return false;
    }
    // Filled before the old pixels are copied in, so the added strip shows the rest colour.
    VeskTexture::ColorFill(made, beyond);
    int32_t spitch, sw, sh, dpitch, dw, dh;
    uint32_t* from = QVTextureOps::LockTexture(image, spitch, sw, sh);
    uint32_t* to = from ? QVTextureOps::LockTexture(made, dpitch, dw, dh) : nullptr;
    if (!to) {
        // When the first lock failed there is nothing to unlock. In either case the new texture is
        // dropped and the old picture stays in use.
        if (from) VeskTexture::Unlock(image, false);
        VeskTexture::Release(made);
        return false;
    }
    const int32_t rows = std::min({sh, dh, heldHeight}), cols = std::min({sw, dw, heldWidth});
    for (int32_t r = 0; r < rows; ++r)
        std::memcpy(reinterpret_cast<uint8_t*>(to) + static_cast<ptrdiff_t>(r) * dpitch,
                    reinterpret_cast<const uint8_t*>(from) + static_cast<ptrdiff_t>(r) * spitch,
                    static_cast<size_t>(cols) * 4);
    VeskTexture::Unlock(made, true);
    VeskTexture::Unlock(image, false);
    VeskTexture::Release(image);
    image = made;
    heldWidth = width;
    heldHeight = height;
    // Held sizes of 0 mark a picture that exists in full. Cut and position need no change, as they
    // already refer to the full size.
    if (width == textureWidth && height == textureHeight) heldWidth = heldHeight = 0;
    return true;
}

bool QVTexture::ClipToHeld(VESKRECT& dst, VESKRECT& src) const {
    if (!Held()) return true;
    // One axis: the source span [s, s + n) (reversed for a negative n) kept within [0, held),
    // the destination span moved and scaled with it. An axis that needs no cut is left exactly
    // as it was.
    auto clip = [](float& d, float& dn, float& s, float& n, int32_t held) {
        // An empty source span has nothing to draw, and dividing by n below would fail.
        if (n == 0) return false;
        const float a = s, b = s + n, limit = static_cast<float>(held);
        const float lo = std::clamp(std::min(a, b), 0.0f, limit);
        const float hi = std::clamp(std::max(a, b), 0.0f, limit);
        if (!(hi > lo)) return false;
        // Keeps the direction, so a mirrored picture stays mirrored.
        const float na = n > 0 ? lo : hi, nb = n > 0 ? hi : lo;
        if (na == a && nb == b) return true;
        // Destination pixels per source pixel. With 100 held, a source from 50 to 200 drawn 300
        // wide has k 2: the source ends at 100 and the destination shrinks to 100 wide. Mirrored,
        // k is -2 and the remaining 100 start 200 further right.
        const float k = dn / n;
        d += (na - a) * k;
        dn = (nb - na) * k;
        s = na;
        n = nb - na;
        return true;
    };
    // The horizontal axis may already be changed when the vertical one fails, so after false the
    // caller must not use the rectangles.
    return clip(dst.x, dst.w, src.x, src.w, heldWidth) &&
           clip(dst.y, dst.h, src.y, src.h, heldHeight);
}

bool QVTexture::Backup(bool replace) {
    // The first backup wins unless a new one is asked for, so repeated changes do not replace the
    // original picture.
    if (saved && !replace) return true;
    // Nothing to keep for a texture without a picture.
    if (!image) return true;
    VeskTexture::Release(saved);
    saved = nullptr;
    // Of a picture held in part, the held part (the rest is one colour).
    VTEXTURE made = VeskTexture::Create(static_cast<uint32_t>(Held() ? heldWidth : imageWidth),
                                        static_cast<uint32_t>(Held() ? heldHeight : imageHeight),
                                        kEngineFormat);
    if (!made) {
        ReportInternalError("QVTexture::Backup(2) 新規テクスチャ作成に失敗\n");
        return false;
    }
    // The full size is passed even for a picture held in part; CopyVTEXTURE cuts it to the real
    // texture, which leaves the held part.
    if (!QVTextureOps::CopyVTEXTURE(image, made, QVPixelRect{0, 0, textureWidth, textureHeight}, 0,
                                    0, Size(VeskTexture::GetWidth(made)),
                                    Size(VeskTexture::GetHeight(made)))) {
        VeskTexture::Release(made);
        ReportInternalError("QVTexture::Backup(4) テクスチャコピーに失敗\n");
        return false;
    }
    saved = made;
    // Kept with the copy because the picture may become whole or change its rest colour before
    // Restore needs them.
    savedInPart = Held();
    savedBeyond = beyond;
    return true;
}

bool QVTexture::Restore() {
    // Without a backup the picture has not been changed through Backup, so there is nothing to
    // undo and this counts as success.
    if (!saved) return true;
    const int32_t savedW = Size(VeskTexture::GetWidth(saved));
    const int32_t savedH = Size(VeskTexture::GetHeight(saved));
    // A backup of a part is remade at its own size; any other is remade at the picture's size.
    VTEXTURE made = VeskTexture::Create(static_cast<uint32_t>(savedInPart ? savedW : imageWidth),
                                        static_cast<uint32_t>(savedInPart ? savedH : imageHeight),
                                        kEngineFormat);
    if (!made) {
        ReportInternalError("QVTexture::Restore(2) 新規テクスチャ作成に失敗\n");
        return false;
    }
    if (!QVTextureOps::CopyVTEXTURE(saved, made,
                                    QVPixelRect{0, 0, Size(VeskTexture::GetWidth(saved)),
                                                Size(VeskTexture::GetHeight(saved))},
                                    0, 0, Size(VeskTexture::GetWidth(made)),
                                    Size(VeskTexture::GetHeight(made)))) {
        VeskTexture::Release(made);
        ReportInternalError("QVTexture::Restore(4) テクスチャコピーに失敗\n");
        return false;
    }
    // The current picture is given up after the copy has succeeded, so a failure before this point
    // leaves both picture and backup in place.
    VeskTexture::Release(image);
    image = made;
    if (savedInPart) {
        // The picture is the saved part again, over the rest as it was saved.
        heldWidth = savedW;
        heldHeight = savedH;
        beyond = savedBeyond;
    } else {
        // The backup was of a full picture, so the restored one is held in full as well.
        heldWidth = heldHeight = 0;
        textureWidth = Size(VeskTexture::GetWidth(made));
        textureHeight = Size(VeskTexture::GetHeight(made));
    }
    // Restoring uses the backup up. The next Backup then takes a new copy of the picture as it is
    // at that time.
    VeskTexture::Release(saved);
    saved = nullptr;
    savedInPart = false;
    // A rest that is not transparent shows: the picture is drawn whole.
    return (beyond >> 24) == 0 || MakeWhole();
}

void QVTexture::Release(bool keepImage) {
    // With keepImage the picture and its held state survive, and just the backup, moves and
    // effects go. Sizes, names, cut and position are left as they are in both cases.
    if (!keepImage) {
        VeskTexture::Release(image);
        image = nullptr;
        heldWidth = heldHeight = 0;
        beyond = 0;
    }
    VeskTexture::Release(saved);
    saved = nullptr;
    savedInPart = false;
    rotate.reset();
    alphaMove.reset();
    cutMove.reset();
    positionMove.reset();
    circle.reset();
    wave.reset();
    colorReverse.reset();
    mosaic.reset();
    blur.reset();
    quake.reset();
    mapping.reset();
    backup.clear();
    // clear alone would keep the memory reserved.
    backup.shrink_to_fit();
    backupWidth = backupHeight = 0;
}

// [SECTION] moves, frame step and draw

bool QVTexture::IsMoving() const {
    // A looping rotation counts as moving here, although Execute sets no bit for it.
    return rotate || alphaMove || cutMove || positionMove || circle || wave || colorReverse ||
           mosaic || blur || quake || mapping;
}

namespace {

// One frame of a rectangle move. A running quake's base moves along with the position, and
// when the move lands on its target the base lands there too, the quake's swing kept on top.
void StepRect(VESKRECT& rect, std::unique_ptr<QVRectMove>& move, VESKRECT* base = nullptr) {
    float* v[4] = {&rect.x, &rect.y, &rect.w, &rect.h};
    float* b[4] = {nullptr, nullptr, nullptr, nullptr};
    if (base) {
        b[0] = &base->x;
        b[1] = &base->y;
        b[2] = &base->w;
        b[3] = &base->h;
    }
    // A move of n frames adds its step n times and lands in frame n + 1, where the target replaces
    // the sum and removes rounding errors.
    if (move->frames > 0) {
        for (int k = 0; k < 4; ++k) {
            *v[k] += move->step[k];
            if (base) *b[k] += move->step[k];
        }
        --move->frames;
        return;
    }
    VESKRECT offset{0, 0, 0, 0};
    // What the quake has added to the position at this moment. With base x 100 and position 103
    // the offset is 3; landing on 200 sets the base to 200 and the position to 203, so the shaking
    // goes on without a jump.
    if (base)
        offset = VESKRECT{rect.x - base->x, rect.y - base->y, rect.w - base->w, rect.h - base->h};
    rect = move->target;
    if (base) {
        *base = move->target;
        rect.x += offset.x;
        rect.y += offset.y;
        rect.w += offset.w;
        rect.h += offset.h;
    }
    // Must come last, since the target is read from the move above.
    move.reset();
}

// Frames to reach `target` from `current` at `step` a frame, of the first moving component.
uint32_t RectFrames(const float step[4], const VESKRECT& current, const VESKRECT& target) {
    const float from[4] = {current.x, current.y, current.w, current.h};
    const float to[4] = {target.x, target.y, target.w, target.h};
    for (int k = 0; k < 4; ++k) {
        if (step[k] != 0.0f) {
            // From 0 to 100 at step 30 this gives 3 frames, and the landing frame covers the
            // remaining 10. The other components run for the same number of frames and land on
            // their targets with it.
            double f = std::fabs((static_cast<double>(to[k]) - from[k]) / step[k]);
            // Converting a double beyond the range of the integer is undefined, so it is capped
            // first.
            return f < 4294967295.0 ? static_cast<uint32_t>(f) : 0xFFFFFFFFu;
        }
    }
    // No component moves; the callers take 0 as nothing to start.
    return 0;
}

}  // namespace

uint32_t QVTexture::Execute() {
    uint32_t bits = 0;
    if (rotate) {
        angle += rotate->step;
        // A full circle is 65536 units, so the angle wraps there. A negative step may take it
        // below 0, which Draw allows for when it converts the angle.
        if (angle >= 65536.0) angle -= 65536.0;
        if (!rotate->loop) {
            bits |= kTexRotate;
            // Unlike the other moves, a rotation lands on its target in the frame of its last
            // step, not one later.
            if (--rotate->frames == 0) {
                angle = rotate->target;
                rotate.reset();
            }
        }
    }
    if (alphaMove) {
        bits |= kTexAlpha;
        // From 0 to 255 at step 50 the move has 5 frames: alpha reaches 250 and then, in the
        // sixth, the step is added but the target 255 replaces the result.
        alpha += alphaMove->step;
        if (alphaMove->frames > 0) {
            --alphaMove->frames;
        } else {
            alpha = alphaMove->target;
            alphaMove.reset();
        }
    }
    if (cutMove) {
        bits |= kTexCut;
        StepRect(cut, cutMove);
    }
    if (positionMove) {
        bits |= kTexPosition;
        // A running quake keeps its own base position, which has to move along or the shaking
        // would pull the picture back to where it began.
        StepRect(position, positionMove, quake ? &quake->base : nullptr);
    }
    // Run after the moves, so the effects work from this frame's position and cut.
    return bits | ExecuteEffects();
}

bool QVTexture::Draw() const {
    if (!(alpha > 0.0) || !image) return true;
    // A value of 256 would be shifted out of the top byte and leave an alpha of 0, making the
    // picture vanish.
    double a = alpha > 255.0 ? 255.0 : alpha;
    uint32_t argb = (static_cast<uint32_t>(a) << 24) | 0xFFFFFFu;
    // Copies, because clipping changes the rectangles and the picture's own must stay.
    VESKRECT dst = position, src = cut;
    if (!ClipToHeld(dst, src)) return true;
    // A cut-down quad turns about the centre of the whole one.
    const auto centreX =
        static_cast<int32_t>(std::lround((position.x + position.w / 2) - (dst.x + dst.w / 2)));
    // Given relative to the centre of the clipped quad: a height of 200 clipped to its upper 100
    // gives 100 - 50 = 50, and an unclipped quad gives 0.
    const auto centreY =
        static_cast<int32_t>(std::lround((position.y + position.h / 2) - (dst.y + dst.h / 2)));
    // The angle goes through a signed 64-bit integer because converting a negative double straight
    // to an unsigned type is undefined.
    VeskTexture::DrawRotate(image, &dst, &src, argb,
                            static_cast<uint32_t>(static_cast<int64_t>(angle)), centreX, centreY);
    return true;
}

void QVTexture::StartMoveAlpha(double step, double target) {
    // A running move is cancelled even when no new one starts; alpha then stays at the value it
    // had reached.
    alphaMove.reset();
    if (step == 0.0) return;
    // The sign of the step is not checked. A step leading away from the target runs just as long
    // and then jumps to the target.
    double f = std::fabs((target - alpha) / step);
    uint32_t frames = f < 4294967295.0 ? static_cast<uint32_t>(f) : 0xFFFFFFFFu;
    // When the distance is smaller than one step nothing starts and alpha is left unchanged, so
    // callers must not expect alphaMove to be set.
    if (frames == 0) return;
    alphaMove = std::make_unique<QVAlphaMove>(QVAlphaMove{step, target, frames});
}

void QVTexture::StartMoveCut(const float step[4], const VESKRECT& target) {
    cutMove.reset();
    // The count is measured from the present cut, so a move started in the middle of another one
    // goes on from where that one stood.
    uint32_t frames = RectFrames(step, cut, target);
    if (frames == 0) return;
    cutMove = std::make_unique<QVRectMove>();
    // step is a pointer here despite its array form, so the size has to come from the member.
    std::memcpy(cutMove->step, step, sizeof cutMove->step);
    cutMove->target = target;
    cutMove->frames = frames;
}

void QVTexture::StartMovePosition(const float step[4], const VESKRECT& target) {
    positionMove.reset();
    // Counted from the position as it stands, with any quake swing included, since that is what
    // the steps are added to.
    uint32_t frames = RectFrames(step, position, target);
    if (frames == 0) return;
    positionMove = std::make_unique<QVRectMove>();
    std::memcpy(positionMove->step, step, sizeof positionMove->step);
    positionMove->target = target;
    positionMove->frames = frames;
}
