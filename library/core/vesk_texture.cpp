// Textures, their manager and the texture module's facade.
#include "library/core/vesk_texture.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "library/core/log.h"
#include "library/core/log_texts.h"
#include "library/core/manager_names.h"
#include "library/core/vesk_facade.h"
#include "library/core/vesk_file.h"
#include "library/core/vesk_image_pack.h"
#include "library/core/vesk_locks.h"
#include "library/core/vesk_math.h"
#include "library/core/vesk_memory.h"
#include "library/core/vesk_simple.h"
#include "platform/d3dx/d3dx_save.h"
#include "shared/path_resolver.h"

using namespace d3d;

namespace {

// Textures are as large as asked (the device has no power-of-two rule, and a larger texture
// would have the picture stretched over it and blurred); only a side beyond the device's limit
// is halved until it fits.
uint32_t AllocatedSide(uint32_t requested, uint32_t limit) {
    // With a limit of 2048, a side of 5000 goes to 2500 and then to 1250, while 2048 itself stays.
    // A limit of 0 counts as no limit.
    uint32_t side = requested;
    if (limit == 0) return side;
    while (side > limit && side > 1) side /= 2;
    return side;
}

// Each side is halved on its own, so proportions can change: with limits of 2048, 5000 x 1000
// becomes 1250 x 1000. The picture is stretched to fit, and info_ keeps its true size for
// converting coordinates.
void AllocatedSize(uint32_t width, uint32_t height, uint32_t* outWidth, uint32_t* outHeight) {
    VESKDEVICECAPS caps;
    Vesk3D::GetCaps(&caps);
    *outWidth = AllocatedSide(width, caps.maxTextureWidth);
    *outHeight = AllocatedSide(height, caps.maxTextureHeight);
}

const char* FormatName(Format format) {
    return Vesk3D::GetFormatName(format);
}

void LogResult(bool ok) {
    if (ok)
        Vesk::LogGreen("Success!");
    else
        Vesk::LogRed("Failed!");
    Vesk::LogLineBreak();
}

// The surface returned carries a reference the caller must release. A null texture and a failed
// call both give null, so callers need to test only the pointer.
Surface* LevelZero(Texture* texture) {
    Surface* surface = nullptr;
    if (texture && Failed(texture->GetSurfaceLevel(0, &surface))) surface = nullptr;
    return surface;
}

}  // namespace

// ---- CBaseSurface ------------------------------------------------------------------------------

HRESULT CBaseSurface::LoadSurfaceFromMemory(Surface* surface, const void* data, uint32_t size,
                                            uint32_t width, uint32_t height, uint32_t colorKey) {
    // The source rectangle is the whole picture as recorded in info_, so GetImageInfo must have
    // run on the same data first. When the two sizes differ, the filter scales the picture, for
    // example 5000 x 1000 onto 1250 x 1000.
    Rect dst{0, 0, int32_t(width), int32_t(height)};
    Rect src{0, 0, int32_t(info_.Width), int32_t(info_.Height)};
    return d3dx::LoadSurfaceFromFileInMemory(surface, nullptr, &dst, data, size, &src,
                                             d3dx::FILTER_TRIANGLE, colorKey, nullptr);
}

// Fills info_, from which the size and format of the texture and the source rectangle of the
// decode are then taken, so it has to precede both.
HRESULT CBaseSurface::GetImageInfo(const void* data, uint32_t size) {
    return d3dx::GetImageInfoFromFileInMemory(data, size, &info_);
}

// ---- CTexture: creation ------------------------------------------------------------------------

CTexture::CTexture(CTextureMgr* manager) : CBaseSurface(manager) {}

CTexture::~CTexture() {
    // Null closes whatever context is open. Its lock and reference have to go before the textures
    // are let go.
    if (dcSurface_) ReleaseDC(nullptr);
    ReleaseTextures();
}

// Each way of creating passes through here before it makes a texture, so one object can be created
// again without leaking the old pair. The lock mark is cleared as well, since it described a
// texture that is now gone.
void CTexture::ReleaseTextures() {
    if (work_) work_->Release();
    work_ = nullptr;
    if (texture_) texture_->Release();
    texture_ = nullptr;
    locked_ = false;
}

// Records two sizes: info_ keeps the one asked for, while width_ and height_ get the one to
// allocate, which is smaller when a side exceeds the device limit. The format is set first because
// info_ copies it.
void CTexture::Prepare(uint32_t width, uint32_t height, VESKFORMAT code, Kind kind, Pool pool) {
    ReleaseTextures();
    format_ = Vesk3D::GetFormat(code, FMT_UNKNOWN);
    info_ = d3dx::ImageInfo{};
    info_.Width = width;
    info_.Height = height;
    info_.Format = format_;
    kind_ = kind;
    pool_ = pool;
    AllocatedSize(width, height, &width_, &height_);
}

// A managed texture is restored by Direct3D itself after a device loss and can be locked directly,
// so it gets no work texture and the loss and reset handlers pass it over.
bool CTexture::Create(uint32_t width, uint32_t height, VESKFORMAT code) {
    Vesk::LogBlue("CTexture::Create");
    Prepare(width, height, code, kPlain, POOL_MANAGED);
    Device* device = GetDevice();
    HRESULT hr = device ? device->CreateTexture(width_, height_, 1, 0, format_, POOL_MANAGED,
                                                &texture_, nullptr)
                        : D3DERR_INVALIDCALL;
    if (Failed(hr)) {
        texture_ = nullptr;
        Vesk::LogRed(" テクスチャの生成に失敗しました [ %d x %d ] [ %s ]", int(width_),
                     int(height_), GetErrorText(hr));
        Vesk::LogLineBreak();
        return false;
    }
    Vesk::Log(" : SIZE [ %d x %d ] FORMAT [ %s ] : ", int(width_), int(height_),
              FormatName(format_));
    return true;
}

// Takes size and format exactly as given. Unlike Prepare it halves nothing, so a side beyond the
// device limit is left for the device to refuse. No work texture is made, whatever the pool.
bool CTexture::CreateEx(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                        Format format, Pool pool) {
    Vesk::LogBlue("CTexture::CreateEx");
    ReleaseTextures();
    info_ = d3dx::ImageInfo{};
    info_.Width = width_ = width;
    info_.Height = height_ = height;
    info_.Format = format_ = format;
    pool_ = pool;
    kind_ = (usage & USAGE_RENDERTARGET) ? kRenderTarget : kPlain;
    Device* device = GetDevice();
    HRESULT hr = device ? device->CreateTexture(width, height, levels, usage, format, pool,
                                                &texture_, nullptr)
                        : D3DERR_INVALIDCALL;
    if (Failed(hr)) {
        texture_ = nullptr;
        Vesk::LogRed("テクスチャの生成に失敗しました [ %d x %d ] [ %s ]", int(width), int(height),
                     GetErrorText(hr));
        Vesk::LogLineBreak();
        return false;
    }
    Vesk::Log(" : SIZE [ %d x %d ] FORMAT [ %s ] : ", int(width_), int(height_),
              FormatName(format_));
    return true;
}

// Makes a pair of equal size and format: texture_ in the default pool, which the device draws to,
// and work_ in system memory, which can be locked. ReadBack copies from the first to the second
// and UpdateTexture copies the other way.
bool CTexture::CreateRenderTarget(uint32_t width, uint32_t height, VESKFORMAT code) {
    Vesk::LogBlue("CTexture::CreateRenderTarget");
    Prepare(width, height, code, kRenderTarget, POOL_DEFAULT);
    Device* device = GetDevice();
    HRESULT hr = device ? device->CreateTexture(width_, height_, 1, 0, format_, POOL_SYSTEMMEM,
                                                &work_, nullptr)
                        : D3DERR_INVALIDCALL;
    if (Failed(hr)) {
        work_ = nullptr;
        Vesk::LogRed("ベーステクスチャの生成に失敗しました [ %d x %d ] [ %s ]", int(width_),
                     int(height_), GetErrorText(hr));
        return false;
    }
    hr = device->CreateTexture(width_, height_, 1, USAGE_RENDERTARGET, format_, POOL_DEFAULT,
                               &texture_, nullptr);
    // A work texture made just before stays in work_ on this failure; the next creation or the
    // destructor releases it.
    if (Failed(hr)) {
        texture_ = nullptr;
        Vesk::LogRed("テクスチャの生成に失敗しました [ %d x %d ] [ %s ]", int(width_), int(height_),
                     GetErrorText(hr));
        return false;
    }
    Vesk::Log(" : SIZE [ %d x %d ] FORMAT [ %s ] : ", int(width_), int(height_),
              FormatName(format_));
    Vesk::LogGreen("Success!");
    Vesk::LogLineBreak();
    return true;
}

// The pixels travel from the source's texture to work_ by GetRenderTargetData and from there to
// texture_ by UpdateTexture. The source is tested after the own textures are released, so passing
// the object itself answers false.
bool CTexture::CreateCopy(CTexture* source) {
    ReleaseTextures();
    Device* device = GetDevice();
    if (!source || !source->texture_ || !device) return false;
    // Taking over info_ along with the allocated size keeps pixel coordinates meaning the same in
    // the copy as in the source.
    info_ = source->info_;
    width_ = source->width_;
    height_ = source->height_;
    format_ = source->format_;
    kind_ = kRenderTarget;
    pool_ = POOL_DEFAULT;
    HRESULT hr =
        device->CreateTexture(width_, height_, 1, 0, format_, POOL_SYSTEMMEM, &work_, nullptr);
    if (Succeeded(hr))
        hr =
            device->CreateTexture(width_, height_, 1, 0, format_, POOL_DEFAULT, &texture_, nullptr);
    if (Failed(hr)) {
        Vesk::LogRed("テクスチャの生成に失敗しました [ %d x %d ] [ %s ]", int(width_), int(height_),
                     GetErrorText(hr));
        return false;
    }
    Surface* from = LevelZero(source->texture_);
    Surface* to = LevelZero(work_);
    hr = from && to ? device->GetRenderTargetData(from, to) : D3DERR_INVALIDCALL;
    // Both surfaces are released before the result is tested, so a failed copy does not leave a
    // reference behind.
    if (from) from->Release();
    if (to) to->Release();
    if (Failed(hr)) {
        Vesk::LogRed("テクスチャのコピーに失敗しました [ %s ]", GetErrorText(hr));
        return false;
    }
    UpdateTexture();
    Vesk::Log(" : SIZE [ %d x %d ] FORMAT [ %s ] : ", int(width_), int(height_),
              FormatName(format_));
    return true;
}

bool CTexture::CreateFromFile(const char* fileName, VESKFORMAT code, uint32_t colorKey) {
    Vesk::LogBlue("CTexture::CreateFromFile");
    Vesk::Log(" : [ %s ] : ", fileName ? fileName : "");
    bool ok = LoadFromFile(fileName, code, colorKey);
    LogResult(ok);
    return ok;
}

bool CTexture::CreateFromPKF(const char* packPath, const char* entryName, VESKFORMAT code) {
    Vesk::LogBlue("CTexture::CreateFromPKF");
    Vesk::Log(": [ %s / %s ] : ", packPath ? packPath : "", entryName ? entryName : "");
    CPkfLoader loader;
    // Load answers null for success and a message for failure. A missing path or entry name yields
    // a non-null text as well, so it takes the failure branch without the pack being opened.
    const char* message = packPath && entryName ? loader.Load(packPath, entryName) : "";
    if (message) {
        Vesk::LogRed("ファイルの読み込みに失敗しました [ %s ]", message);
        LogResult(false);
        return false;
    }
    bool ok = LoadFromMemory(loader.GetImageData(), loader.GetImageSize(), code, 0);
    // The texture holds its own pixels by now, so the loader's image can be freed whether or not
    // the creation worked.
    loader.FreeImage();
    LogResult(ok);
    return ok;
}

bool CTexture::CreateFromMemory(const void* data, uint32_t size, VESKFORMAT code,
                                uint32_t colorKey) {
    Vesk::LogBlue("CTexture::CreateFromMemory");
    bool ok = LoadFromMemory(data, size, code, colorKey);
    LogResult(ok);
    return ok;
}

// Two steps in a fixed order: GetImageInfo reads the header into info_, then CreateFromImage
// allocates from those values and decodes. The data stays the caller's and is needed only during
// the call.
bool CTexture::LoadFromMemory(const void* data, uint32_t size, VESKFORMAT code, uint32_t colorKey) {
    ReleaseTextures();
    HRESULT hr = GetImageInfo(data, size);
    if (Failed(hr)) {
        Vesk::LogRed("ファイルの読み込みに失敗しました [ %s ]", GetErrorText(hr));
        Vesk::LogLineBreak();
        Vesk::LogRed("画像データの展開に失敗");
        Vesk::Log(" : ");
        return false;
    }
    if (!CreateFromImage(data, size, code, colorKey)) {
        Vesk::LogRed("テクスチャの生成に失敗");
        Vesk::Log(" : ");
        return false;
    }
    return true;
}

bool CTexture::LoadFromFile(const char* fileName, VESKFORMAT code, uint32_t colorKey) {
    // The old textures go before the file is opened, so a failed load leaves the object empty
    // instead of showing its former picture.
    ReleaseTextures();
    void* data = nullptr;
    uint32_t size = 0;
    if (!VeskFile::Load(fileName, &data, &size)) {
        Vesk::LogRed("ファイルがみつかりません");
        Vesk::Log(" : ");
        return false;
    }
    bool ok = LoadFromMemory(data, size, code, colorKey);
    // The buffer is freed for success and failure alike; decoding has finished with it.
    Vesk::MemFree(data);
    return ok;
}

// Expects info_ to describe this very data. On any failure texture_ ends up null, so a half-filled
// texture is never left in place.
bool CTexture::CreateFromImage(const void* data, uint32_t size, VESKFORMAT code,
                               uint32_t colorKey) {
    ReleaseTextures();
    AllocatedSize(info_.Width, info_.Height, &width_, &height_);
    kind_ = kPlain;
    // The picture's own format is passed along with the code here; the creators that start from a
    // bare size have none to offer and pass FMT_UNKNOWN.
    format_ = Vesk3D::GetFormat(code, info_.Format);
    pool_ = POOL_MANAGED;
    Device* device = GetDevice();
    HRESULT hr = device ? device->CreateTexture(width_, height_, 1, 0, format_, POOL_MANAGED,
                                                &texture_, nullptr)
                        : D3DERR_INVALIDCALL;
    if (Failed(hr)) {
        texture_ = nullptr;
        Vesk::LogRed("テクスチャの生成に失敗しました [ %d x %d ] [ %s ]", int(width_), int(height_),
                     GetErrorText(hr));
        Vesk::LogLineBreak();
        return false;
    }
    uint32_t levels = texture_->GetLevelCount();
    // Each level is decoded from the file data at its own size, taken from the level's
    // description, and not scaled down from the level above. The texture is created with one
    // level, so the loop runs once.
    for (uint32_t level = 0; level < levels; ++level) {
        Surface* surface = nullptr;
        hr = texture_->GetSurfaceLevel(level, &surface);
        if (Failed(hr)) {
            Vesk::LogRed("サーフェイスの取得に失敗しました [ %s ]", GetErrorText(hr));
            ReleaseTextures();
            return false;
        }
        SurfaceDesc desc;
        surface->GetDesc(&desc);
        hr = LoadSurfaceFromMemory(surface, data, size, desc.Width, desc.Height, colorKey);
        // Released before hr is tested, so the failure return below does not leak the level.
        surface->Release();
        if (Failed(hr)) {
            Vesk::LogRed("画像の読み込みに失敗しました [ %s ]", GetErrorText(hr));
            Vesk::LogLineBreak();
            ReleaseTextures();
            return false;
        }
    }
    Vesk::Log("SIZE [ %d x %d ] FORMAT [ %s ] MIPMAP [ %d ] : ", int(width_), int(height_),
              FormatName(format_), int(levels));
    UpdateTexture();
    return true;
}

// ---- CTexture: pixels --------------------------------------------------------------------------

// Default-pool textures are edited through their work texture, the others directly.
Texture* CTexture::LockTarget() {
    // Null for a default-pool texture that has no work texture; LockLevel turns that into a failed
    // lock. Unlock asks here again, so the pool must not change while a lock is held.
    return pool_ == POOL_DEFAULT ? work_ : texture_;
}

// Reads a render target back first, so the caller sees what was last drawn and can change part of
// it without losing the rest.
bool CTexture::Lock(const Rect* rect, void** bits, int32_t* pitch, int32_t* width, int32_t* height,
                    Format* format) {
    return LockLevel(rect, bits, pitch, width, height, format, true);
}

// Allows one lock at a time and marks it in locked_, which Unlock tests. Any of the output
// pointers may be null; none is written on failure.
bool CTexture::LockLevel(const Rect* rect, void** bits, int32_t* pitch, int32_t* width,
                         int32_t* height, Format* format, bool readBack) {
    if (!texture_) return false;
    if (locked_) {
        Vesk::LogRed("テクスチャは既にロックされています");
        Vesk::LogLineBreak();
        return false;
    }
    // Has to come before the lock, since the copy writes into the same work texture that is locked
    // next.
    if (readBack) ReadBack();
    Texture* target = LockTarget();
    LockedRect locked;
    HRESULT hr = target ? target->LockRect(0, &locked, rect, 0) : D3DERR_INVALIDCALL;
    if (Failed(hr)) {
        Vesk::LogRed("テクスチャのロックに失敗しました [ %s ]", GetErrorText(hr));
        return false;
    }
    locked_ = true;
    if (format) *format = format_;
    // The size is that of the locked part, so a rectangle from 10 to 50 gives 40; without one it
    // is the allocated size, which can be smaller than the picture's. The pitch is the distance
    // between rows of the whole texture, so rows must be stepped by it and not by the width.
    if (width) *width = rect ? rect->right - rect->left : int32_t(width_);
    if (height) *height = rect ? rect->bottom - rect->top : int32_t(height_);
    if (bits) *bits = locked.pBits;
    if (pitch) *pitch = locked.Pitch;
    return true;
}

// Ends the lock but uploads nothing. Where the lock was on the work texture, the change reaches
// texture_ only through UpdateTexture.
void CTexture::Unlock() {
    if (!locked_) return;
    if (Texture* target = LockTarget()) target->UnlockRect(0);
    locked_ = false;
}

// Does nothing for plain textures or when either half of the pair is missing, so callers need not
// check the kind. A failed copy is only logged: work_ keeps its earlier pixels and the caller
// carries on with them.
void CTexture::ReadBack() {
    if (kind_ != kRenderTarget || !texture_ || !work_) return;
    Surface* from = LevelZero(texture_);
    Surface* to = LevelZero(work_);
    if (!from || !to) {
        Vesk::LogRed("サーフェイスの取得に失敗 [%s]", GetErrorText(D3DERR_INVALIDCALL));
    } else {
        HRESULT hr = GetDevice()->GetRenderTargetData(from, to);
        if (Failed(hr)) Vesk::LogRed("テクスチャのコピー処理に失敗 [%s]", GetErrorText(hr));
    }
    if (from) from->Release();
    if (to) to->Release();
}

// Without a work texture this returns at once, so it may be called for managed textures too. The
// work texture must be unlocked by then.
void CTexture::UpdateTexture() {
    if (!texture_ || !work_) return;
    // Direct3D copies only the regions marked dirty, so the whole texture is marked to make sure
    // that everything is sent.
    work_->AddDirtyRect(nullptr);
    texture_->AddDirtyRect(nullptr);
    HRESULT hr = GetDevice()->UpdateTexture(work_, texture_);
    if (Failed(hr)) {
        Vesk::LogRed("UpdateTexture() に失敗しました [ %s ]", GetErrorText(hr));
        Vesk::LogLineBreak();
    }
}

// Every byte is written, so a render target's pixels are not read back into its system copy
// first.
void CTexture::ColorFill(uint32_t argb) {
    void* bits = nullptr;
    int32_t pitch = 0, height = 0;
    if (!LockLevel(nullptr, &bits, &pitch, nullptr, &height, nullptr, false)) return;
    // Each channel is cut to its top bits for the 16-bit formats, and the pixel is then doubled
    // into a 32-bit word so that one loop serves all formats.
    uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    uint32_t word = 0, v = 0;
    switch (format_) {
        case FMT_A8R8G8B8:
        case FMT_X8R8G8B8:
            word = argb;
            break;
        case FMT_R5G6B5:
            // Five, six and five bits: 0xFFFF8000 has red 31, green 32 and blue 0, so v is 0xF800
            // + 0x0400 = 0xFC00 and the word is 0xFC00FC00.
            v = (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
            word = v | v << 16;
            break;
        case FMT_X1R5G5B5:
        case FMT_A1R5G5B5:
            // Alpha has a single bit here, so 127 becomes 0 and 128 becomes 1.
            v = (a > 127 ? 1u : 0u) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
            word = v | v << 16;
            break;
        case FMT_A4R4G4B4:
        case FMT_X4R4G4B4:
            // Four bits a channel: 0x80FF4020 becomes 0x8F42, and the word 0x8F428F42.
            v = (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4);
            word = v | v << 16;
            break;
        default:
            // A format not listed above is filled with zero bytes, whatever colour was asked for.
            word = 0;
            break;
    }
    // Counted from the pitch, so any padding at the row ends is filled too: a pitch of 1024 and a
    // height of 256 make 256 * 256 = 65536 words.
    size_t words = size_t(pitch / 4) * size_t(height);
    uint8_t* p = static_cast<uint8_t*>(bits);
    for (size_t i = 0; i < words; ++i) std::memcpy(p + i * 4, &word, 4);
    // The lock must end before the upload, which reads the same work texture.
    Unlock();
    UpdateTexture();
}

// With scale set, the rectangles are in pixels of the pictures and are converted to allocated
// pixels; otherwise they go to the device unchanged. Only texture_ is written, so a render
// target's work texture catches up at the next ReadBack.
bool CTexture::StretchFrom(const Rect* dst, CTexture* source, const Rect* src, bool scale) {
    if (!source || !GetDevice()) return false;
    Rect d, s;
    const Rect* dp = dst;
    const Rect* sp = src;
    auto convert = [](const Rect& r, CTexture* t) {
        // An empty picture size counts as 1, which keeps the division below from dividing by zero.
        uint32_t iw = t->info_.Width ? t->info_.Width : 1,
                 ih = t->info_.Height ? t->info_.Height : 1;
        // Signed, rounded down: a coordinate left of or above the picture stays outside it.
        auto scaled = [](int32_t v, uint32_t allocated, uint32_t image) {
            // Widened to 64 bits because a coordinate times a texture side can exceed 32 bits.
            const int64_t n = int64_t{v} * allocated;
            const int64_t d = image;
            // With a picture 5000 wide in a texture of 1250, 10 becomes 2 and -10 becomes (12500 +
            // 4999) / 5000 = 3, negated to -3. Plain division would cut -1 to 0 and so move it
            // into the picture; here it becomes -1.
            return int32_t(n >= 0 ? n / d : -((-n + d - 1) / d));
        };
        auto cx = [&](int32_t x) { return scaled(x, t->width_, iw); };
        auto cy = [&](int32_t y) { return scaled(y, t->height_, ih); };
        return Rect{cx(r.left), cy(r.top), cx(r.right), cy(r.bottom)};
    };
    // A null rectangle stays null, which to the device means the whole surface and needs no
    // conversion.
    if (scale && dst) {
        d = convert(*dst, this);
        dp = &d;
    }
    if (scale && src) {
        s = convert(*src, source);
        sp = &s;
    }
    Surface* from = LevelZero(source->texture_);
    Surface* to = LevelZero(texture_);
    bool ok = false;
    if (from && to) {
        // The smoothest filter comes first; the next is tried only when the device refuses the one
        // before, and the first success ends the loop.
        for (uint32_t filter : {TEXF_LINEAR, TEXF_POINT, TEXF_NONE}) {
            if (Succeeded(GetDevice()->StretchRect(from, sp, to, dp, filter))) {
                ok = true;
                break;
            }
        }
    }
    if (from) from->Release();
    if (to) to->Release();
    return ok;
}

// Opens the context on the surface that can be locked: the work texture where there is one,
// otherwise the managed texture itself. After drawing on a work texture, call ReleaseDC and then
// UpdateTexture to bring the result to texture_. Refused while a lock or another context is open.
gdi::HDC CTexture::GetDC() {
    if (dcSurface_ || locked_) return nullptr;
    Surface* surface = nullptr;
    if (!GetWorkSurface(&surface)) return nullptr;
    Format f = surface->GetFormat();
    LockedRect locked;
    // The lock is tried only for a suitable format, so this branch has a reference to give back
    // but nothing to unlock.
    if ((f != FMT_A8R8G8B8 && f != FMT_X8R8G8B8) ||
        Failed(surface->LockRect(&locked, nullptr, 0))) {
        surface->Release();
        return nullptr;
    }
    gdi::HDC dc = gdi::CreateMemoryDC(locked.pBits, int32_t(surface->Width()),
                                      int32_t(surface->Height()), locked.Pitch);
    if (!dc) {
        surface->UnlockRect();
        surface->Release();
        return nullptr;
    }
    // The reference from GetWorkSurface is handed over to dcSurface_ and is given back in
    // ReleaseDC.
    dcSurface_ = surface;
    dc_ = dc;
    return dc;
}

// The context is the one GetDC handed out; a null one closes whatever is open.
void CTexture::ReleaseDC(gdi::HDC dc) {
    if (!dcSurface_ || (dc && dc != dc_)) return;
    // The context goes before the unlock because it draws in the locked memory, and the surface's
    // reference goes last.
    gdi::DeleteDC(dc_);
    dc_ = nullptr;
    dcSurface_->UnlockRect();
    dcSurface_->Release();
    dcSurface_ = nullptr;
}

// LevelZero has already added the reference that the caller must release, so none is added here.
bool CTexture::GetSurface(Surface** out) {
    if (!out) return false;
    *out = LevelZero(texture_);
    return *out != nullptr;
}

// Answers the surface the processor may edit. A default-pool texture without a work texture has
// none, and the result is null and false.
bool CTexture::GetWorkSurface(Surface** out) {
    if (!out) return false;
    *out = nullptr;
    if (work_)
        *out = LevelZero(work_);
    else if (pool_ == POOL_MANAGED)
        *out = LevelZero(texture_);
    return *out != nullptr;
}

bool CTexture::GetTexture(Texture** out) {
    if (!out) return false;
    *out = texture_;
    // The pointer is copied straight from the member, so the caller's reference has to be added by
    // hand.
    if (texture_) texture_->AddRef();
    return *out != nullptr;
}

bool CTexture::GetWorkTexture(Texture** out) {
    if (!out) return false;
    *out = nullptr;
    if (work_) {
        work_->AddRef();
        *out = work_;
        return true;
    }
    // For pools other than the managed one GetTexture is not called, which leaves the output null.
    return pool_ == POOL_MANAGED && GetTexture(out);
}

// Divides by the picture's width, not the allocated one, because the picture is stretched over the
// whole texture: pixel 2500 of 5000 is 0.5 even when only 1250 texels were allocated. An empty
// picture gives 0.
float CTexture::PixelToTexelU(float x) {
    return info_.Width ? x / float(info_.Width) : 0.0f;
}

float CTexture::PixelToTexelV(float y) {
    return info_.Height ? y / float(info_.Height) : 0.0f;
}

bool CTexture::SaveToFile(const char* fileName, uint32_t imageFileFormat) {
    if (!texture_ || !fileName) return false;
    // Brings a render target's latest pixels into the work texture, which is the one saved below.
    ReadBack();
    std::string path;
    if (!QVPath::ToOsPath(fileName, &path)) return false;
    // A texture without a work copy is saved directly.
    Texture* source = work_ ? work_ : texture_;
    return Succeeded(d3dx::SaveTextureToFile(path.c_str(), imageFileFormat, source, nullptr));
}

bool CTexture::SetRenderTarget() {
    Surface* level = LevelZero(texture_);
    if (!level) return false;
    bool ok = GetDevice() && Succeeded(GetDevice()->SetRenderTarget(0, level));
    // The device keeps a reference of its own to the target it has bound, so this one can be given
    // back at once.
    level->Release();
    return ok;
}

// ---- CTexture: device loss ---------------------------------------------------------------------

// A device loss costs no pixels: a render target's are read back into its work texture before
// the texture goes, so the reset can put them back. Our device's memory never really goes away,
// and every picture the engine holds (layers, text pages, screen captures) lives in these
// textures, so a mode change or a lost device leaves nothing to rebuild.
void CTexture::OnLostDevice() {
    // Managed textures are left alone, as Direct3D restores them itself.
    if (pool_ != POOL_DEFAULT || !texture_) return;
    // A lock would sit on the work texture that ReadBack is about to write, so it is ended first.
    // Pointers from that Lock are no longer valid afterwards.
    if (locked_) Unlock();
    ReadBack();
    // Only the default-pool half is released; work_ lies in system memory and carries the pixels
    // over the reset.
    texture_->Release();
    texture_ = nullptr;
}

void CTexture::OnResetDevice() {
    // A texture that still exists is left as it is, so a second reset call changes nothing.
    if (pool_ != POOL_DEFAULT || texture_ || !GetDevice()) return;
    uint32_t usage = kind_ == kRenderTarget ? USAGE_RENDERTARGET : 0;
    HRESULT hr = GetDevice()->CreateTexture(width_, height_, 1, usage, format_, POOL_DEFAULT,
                                            &texture_, nullptr);
    if (Failed(hr)) {
        texture_ = nullptr;
        Vesk::LogRed("テクスチャの生成に失敗しました [ %s ]", GetErrorText(hr));
        return;
    }
    // The new texture starts with undefined contents; this fills it from the work texture that
    // outlived the loss.
    UpdateTexture();
}

// ---- CTextureMgr -------------------------------------------------------------------------------

using VeskNames::Named;
using VeskNames::Sized;

CTexture* CTextureMgr::FindByName(const char* name) {
    // The creators below add nothing but CTexture objects to this manager, which is what makes the
    // unchecked cast valid.
    return static_cast<CTexture*>(VeskNames::Find(*this, name));
}

CTexture* CTextureMgr::Create(uint32_t width, uint32_t height, VESKFORMAT code) {
    auto* texture = new CTexture(this);
    bool ok = texture->Create(width, height, code);
    // The name carries the size that was asked for, even if a side was halved, and the format that
    // Create settled on, so it can be built only after that call.
    return Named(texture, ok, Sized("OFFSCREEN", width, height, texture->GetFormat()).c_str());
}

CTexture* CTextureMgr::CreateEx(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                Format format, Pool pool) {
    auto* texture = new CTexture(this);
    bool ok = texture->CreateEx(width, height, levels, usage, format, pool);
    return Named(texture, ok, Sized("OFFSCREEN_EX", width, height, format).c_str());
}

CTexture* CTextureMgr::CreateRenderTarget(uint32_t width, uint32_t height, VESKFORMAT code) {
    auto* texture = new CTexture(this);
    bool ok = texture->CreateRenderTarget(width, height, code);
    return Named(texture, ok, Sized("RENDER_TARGET", width, height, texture->GetFormat()).c_str());
}

CTexture* CTextureMgr::CreateCopy(CTexture* source) {
    auto* texture = new CTexture(this);
    bool ok = texture->CreateCopy(source);
    // Size and format are read from the new texture after the copy, not from the source, which may
    // be null.
    return Named(
        texture, ok,
        Sized("RENDER_TARGET", texture->GetWidth(), texture->GetHeight(), texture->GetFormat())
            .c_str());
}

// The resolved path is what Shared is given to know the texture by, and it becomes the texture's
// name. The format code and colour key are no part of that; they matter only when the lambda makes
// a new texture.
CTexture* CTextureMgr::CreateFromFile(const char* fileName, VESKFORMAT code, uint32_t colorKey) {
    char path[VeskFile::kPathSize];
    if (!VeskFile::GetFilePath(path, fileName)) return nullptr;
    return VeskNames::Shared<CTexture>(*this, path, [&] {
        auto* texture = new CTexture(this);
        return Named(texture, texture->CreateFromFile(fileName, code, colorKey), path);
    });
}

CTexture* CTextureMgr::CreateFromPKF(const char* packName, const char* entryName, VESKFORMAT code) {
    char path[VeskFile::kPathSize], name[CBaseObject::kNameSize];
    // Fills two strings: path, which opens the pack, and name, which stands for pack and entry
    // together and serves as the key for sharing. When it fails, no texture is made.
    if (!VeskNames::PackEntry(packName, entryName, path, name)) return nullptr;
    return VeskNames::Shared<CTexture>(*this, name, [&] {
        auto* texture = new CTexture(this);
        return Named(texture, texture->CreateFromPKF(path, entryName, code), name);
    });
}

CTexture* CTextureMgr::CreateFromMemory(const void* data, uint32_t size, VESKFORMAT code,
                                        uint32_t colorKey) {
    auto* texture = new CTexture(this);
    bool ok = texture->CreateFromMemory(data, size, code, colorKey);
    // Data from memory has no file to be known by, so the texture is given no name and each call
    // makes a new one.
    return Named(texture, ok, nullptr);
}

// ---- VeskTexture -------------------------------------------------------------------------------

namespace VeskTexture {
namespace {

constinit VeskFacade<CTextureMgr> g_facade(&VeskLock::Texture);

template <class Operation>
VTEXTURE Created(Operation operation) {
    // Without a manager the handle is null and the lock is not taken. Otherwise the operation runs
    // under the module lock, so two creations through these functions cannot overlap.
    if (!g_facade.Get()) return nullptr;
    return g_facade.Locked([&] { return operation(g_facade.Get()); });
}

}  // namespace

QV_FACADE_DEVICE(g_facade)

CTextureMgr* GetManager() {
    return g_facade.Get();
}

VTEXTURE Create(uint32_t width, uint32_t height, VESKFORMAT code) {
    return Created([&](CTextureMgr* m) { return m->Create(width, height, code); });
}

VTEXTURE CreateFromFile(const char* fileName, VESKFORMAT code, uint32_t colorKey) {
    return Created([&](CTextureMgr* m) { return m->CreateFromFile(fileName, code, colorKey); });
}

VTEXTURE CreateFromPKF(const char* packName, const char* entryName, VESKFORMAT code) {
    return Created([&](CTextureMgr* m) { return m->CreateFromPKF(packName, entryName, code); });
}

VTEXTURE CreateFromMemory(const void* data, uint32_t size, VESKFORMAT code, uint32_t colorKey) {
    return Created([&](CTextureMgr* m) { return m->CreateFromMemory(data, size, code, colorKey); });
}

VTEXTURE CreateRenderTarget(uint32_t width, uint32_t height, VESKFORMAT code) {
    return Created([&](CTextureMgr* m) { return m->CreateRenderTarget(width, height, code); });
}

void Release(VTEXTURE texture) {
    if (!texture) return;
    // Runs under the same lock as the creators, so a release that destroys the texture cannot
    // overlap with a creation through this module.
    g_facade.Locked([texture] { texture->Release(); });
}

void AddRef(VTEXTURE texture) {
    if (texture) texture->AddRef();
}

void ColorFill(VTEXTURE texture, uint32_t argb) {
    if (texture) texture->ColorFill(argb);
}

bool Lock(VTEXTURE texture, void** bits, int32_t* pitch, Format* format, int32_t* width,
          int32_t* height, const Rect* rect) {
    // The arguments are reordered: here the rectangle comes last and the format before the sizes,
    // while the method takes the rectangle first and the format last.
    return texture && texture->Lock(rect, bits, pitch, width, height, format);
}

void Unlock(VTEXTURE texture, bool upload) {
    if (!texture) return;
    texture->Unlock();
    // The upload has to follow the unlock. Without it, edits to a texture with a work copy stay
    // there until a later UpdateTexture; a managed texture needs no upload.
    if (upload) texture->UpdateTexture();
}

void SetTexelOffset(float offset) {
    // The offset lives in the manager, so a value set while there is none is dropped, and
    // GetTexelOffset then answers 0.
    if (CTextureMgr* m = g_facade.Get()) m->texelOffset = offset;
}

float GetTexelOffset() {
    CTextureMgr* m = g_facade.Get();
    return m ? m->texelOffset : 0.0f;
}

// A plain draw is a turned one with angle 0, so both share the same checks and the same path.
bool Draw(VTEXTURE texture, const VESKRECT* dst, const VESKRECT* src, uint32_t argb) {
    return DrawRotate(texture, dst, src, argb, 0, 0, 0);
}

bool DrawRotate(VTEXTURE texture, const VESKRECT* dst, const VESKRECT* src, uint32_t argb,
                uint32_t angle, int32_t centreX, int32_t centreY) {
    // Both rectangles are required; null does not stand for the whole texture here.
    if (!dst || !src) return false;
    // The handle is passed as an array of one stage. It points at this function's own parameter,
    // so it is valid only during the call.
    return VeskSimple::DrawQuad(*dst, angle, src, argb, &texture, 1, centreX, centreY);
}

// As with the other queries below, a null handle is answered with zero, so callers need not test
// it first.
float PixelToTexelU(VTEXTURE texture, float x) {
    return texture ? texture->PixelToTexelU(x) : 0.0f;
}

float PixelToTexelV(VTEXTURE texture, float y) {
    return texture ? texture->PixelToTexelV(y) : 0.0f;
}

uint32_t GetWidth(VTEXTURE texture) {
    return texture ? texture->GetWidth() : 0;
}

uint32_t GetHeight(VTEXTURE texture) {
    return texture ? texture->GetHeight() : 0;
}

uint32_t GetImageWidth(VTEXTURE texture) {
    return texture ? texture->GetImageWidth() : 0;
}

uint32_t GetImageHeight(VTEXTURE texture) {
    return texture ? texture->GetImageHeight() : 0;
}

}  // namespace VeskTexture
