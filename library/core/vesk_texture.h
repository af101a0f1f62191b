// The texture module: the library's picture objects (CBaseSurface, CTexture), the global
// CTextureMgr that creates and shares them, and the VeskTexture facade.
#pragma once
#include <cstdint>

#include "library/core/base_mgr.h"
#include "library/core/device_object.h"
#include "library/core/vesk3d.h"
#include "platform/d3d/d3d_device.h"
#include "platform/d3dx/d3dx_load.h"
#include "platform/gdi/gdi_dc.h"

// A rectangle of floats: x, y, width, height.
struct VESKRECT {
    float x, y, w, h;
};

class CTextureMgr;
class CTexture;

// A texture as callers hold it; null means none.
using VTEXTURE = CTexture*;

// What textures and surfaces share: what the image file said, the format in use, the size of
// the Direct3D resource and the lock state.
class CBaseSurface : public CDeviceObject, public VeskRenderTarget {
  public:
    explicit CBaseSurface(CBaseMgr* manager) : CDeviceObject(manager) {}

    // Decodes the whole image into the rectangle (0, 0, width, height) of the surface, scaled
    // with the triangle filter; a colour key of 0 keys nothing.
    virtual d3d::HRESULT LoadSurfaceFromMemory(d3d::Surface* surface, const void* data,
                                               uint32_t size, uint32_t width, uint32_t height,
                                               uint32_t colorKey);
    // Reads the image file's header into the image information.
    virtual d3d::HRESULT GetImageInfo(const void* data, uint32_t size);
    virtual uint32_t GetImageWidth() { return info_.Width; }
    virtual uint32_t GetImageHeight() { return info_.Height; }
    // The allocated size.
    uint32_t GetWidth() override { return width_; }
    uint32_t GetHeight() override { return height_; }
    virtual d3d::Format GetFormat() { return format_; }
    virtual bool SetDepthStencil() { return false; }
    bool IsLocked() const { return locked_; }

  protected:
    d3dx::ImageInfo info_;
    d3d::Format format_ = d3d::FMT_UNKNOWN;
    uint32_t width_ = 0, height_ = 0;
    bool locked_ = false;
};

class CTexture : public CBaseSurface {
  public:
    // How a default-pool texture is built again after a device reset.
    enum Kind : int32_t { kRenderTarget = 0, kPlain = 2 };

    explicit CTexture(CTextureMgr* manager);
    // Releases the work texture, then the texture.
    ~CTexture() override;

    // Only default-pool textures take part: the loss reads a render target back and releases
    // the texture (the work texture stays), the reset builds it again and refills it from the
    // work texture, so every texture keeps its pixels.
    void OnLostDevice() override;
    void OnResetDevice() override;
    // Level 0 of the texture becomes render target 0.
    bool SetRenderTarget() override;

    virtual bool Create(uint32_t width, uint32_t height, VESKFORMAT code);
    virtual bool CreateEx(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                          d3d::Format format, d3d::Pool pool);
    virtual bool CreateRenderTarget(uint32_t width, uint32_t height, VESKFORMAT code);
    // A copy of a render-target texture's pixels, itself a render target.
    virtual bool CreateCopy(CTexture* source);
    // From one entry of an image pack (no colour key).
    virtual bool CreateFromPKF(const char* packPath, const char* entryName, VESKFORMAT code);
    virtual bool CreateFromFile(const char* fileName, VESKFORMAT code, uint32_t colorKey);
    virtual bool CreateFromMemory(const void* data, uint32_t size, VESKFORMAT code,
                                  uint32_t colorKey);
    virtual bool LoadFromMemory(const void* data, uint32_t size, VESKFORMAT code,
                                uint32_t colorKey);
    virtual bool LoadFromFile(const char* fileName, VESKFORMAT code, uint32_t colorKey);
    // Creates the texture for the image information already read and decodes the image.
    virtual bool CreateFromImage(const void* data, uint32_t size, VESKFORMAT code,
                                 uint32_t colorKey);

    // Locks level 0 (a render target's pixels are read back first). Out values that are null
    // are skipped; on failure none is written.
    virtual bool Lock(const d3d::Rect* rect, void** bits, int32_t* pitch, int32_t* width,
                      int32_t* height, d3d::Format* format);
    // Ends the lock; never uploads.
    virtual void Unlock();
    virtual bool StretchFrom(const d3d::Rect* dst, CTexture* source, const d3d::Rect* src,
                             bool scale);
    // A render target's pixels into its work texture.
    virtual void ReadBack();
    virtual void ColorFill(uint32_t argb);
    // A device context over the work surface; null when there is none. Give it back with
    // ReleaseDC before anything else touches the texture.
    virtual gdi::HDC GetDC();
    virtual void ReleaseDC(gdi::HDC dc);
    // The work texture's pixels onto the texture; nothing without a work texture.
    virtual void UpdateTexture();
    // Surfaces and textures with one more reference (the caller releases them); false and null
    // when there is none.
    virtual bool GetSurface(d3d::Surface** out);
    virtual bool GetWorkSurface(d3d::Surface** out);
    virtual bool GetTexture(d3d::Texture** out);
    virtual bool GetWorkTexture(d3d::Texture** out);
    virtual float PixelToTexelU(float x);
    virtual float PixelToTexelV(float y);
    // Reads back, then writes the work texture (or the managed texture) to the file.
    virtual bool SaveToFile(const char* fileName, uint32_t imageFileFormat);

    int32_t GetKind() const { return kind_; }
    d3d::Pool GetPool() const { return pool_; }
    // The Direct3D texture without a reference (null while the device is lost).
    d3d::Texture* GetTexturePtr() const { return texture_; }

  private:
    void ReleaseTextures();
    // An empty texture of that size about to be made: the old textures released, the format
    // chosen from the code, the image information and the allocated size set.
    void Prepare(uint32_t width, uint32_t height, VESKFORMAT code, Kind kind, d3d::Pool pool);
    d3d::Texture* LockTarget();
    // Lock, with the read-back of a render target's pixels only when asked.
    bool LockLevel(const d3d::Rect* rect, void** bits, int32_t* pitch, int32_t* width,
                   int32_t* height, d3d::Format* format, bool readBack);

    int32_t kind_ = kPlain;
    d3d::Texture* texture_ = nullptr;
    d3d::Texture* work_ = nullptr;
    d3d::Pool pool_ = d3d::POOL_MANAGED;
    d3d::Surface* dcSurface_ = nullptr;  // the surface a device context is open on
    gdi::HDC dc_ = nullptr;
};

class CTextureMgr : public CDeviceObjectMgr {
  public:
    explicit CTextureMgr(d3d::Device* device) : CDeviceObjectMgr(device) {}

    CTexture* Create(uint32_t width, uint32_t height, VESKFORMAT code);
    CTexture* CreateEx(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                       d3d::Format format, d3d::Pool pool);
    CTexture* CreateRenderTarget(uint32_t width, uint32_t height, VESKFORMAT code);
    CTexture* CreateCopy(CTexture* source);
    // Shared by resolved path: a texture of that name already listed (ASCII case ignored) is
    // returned with one more reference, whatever format and key this request asks for.
    CTexture* CreateFromFile(const char* fileName, VESKFORMAT code, uint32_t colorKey);
    // Shared the same way by the name "resolved pack path[entry name]".
    CTexture* CreateFromPKF(const char* packName, const char* entryName, VESKFORMAT code);
    // Never shared.
    CTexture* CreateFromMemory(const void* data, uint32_t size, VESKFORMAT code, uint32_t colorKey);
    // The first listed texture of that name, ASCII case ignored; null when none.
    CTexture* FindByName(const char* name);

    float texelOffset = 0.0f;
};

namespace VeskTexture {

// Create the manager with the device / give it up (every object it still lists is released).
bool Initialize();
void Finalize();
// Tell every texture of device loss and of reset, under the module lock.
void OnLostDevice();
void OnResetDevice();
// The manager, without a reference; null before Initialize and after Finalize.
CTextureMgr* GetManager();

// Creations under the module lock; each handle carries one reference, null on failure.
VTEXTURE Create(uint32_t width, uint32_t height, VESKFORMAT code);
VTEXTURE CreateFromFile(const char* fileName, VESKFORMAT code, uint32_t colorKey);
VTEXTURE CreateFromPKF(const char* packName, const char* entryName, VESKFORMAT code);
VTEXTURE CreateFromMemory(const void* data, uint32_t size, VESKFORMAT code, uint32_t colorKey);
VTEXTURE CreateRenderTarget(uint32_t width, uint32_t height, VESKFORMAT code);
// One reference less (under the lock) or more; null is ignored.
void Release(VTEXTURE texture);
void AddRef(VTEXTURE texture);

void ColorFill(VTEXTURE texture, uint32_t argb);
bool Lock(VTEXTURE texture, void** bits, int32_t* pitch, d3d::Format* format, int32_t* width,
          int32_t* height, const d3d::Rect* rect);
// Ends the lock and, with the flag, uploads the edit (needed for render targets).
void Unlock(VTEXTURE texture, bool upload);

void SetTexelOffset(float offset);
float GetTexelOffset();

// One textured quad: the source rectangle in texture pixels onto the destination in screen
// pixels; DrawRotate turns it by the 16-bit angle about the destination's centre moved by
// (centre x, centre y).
bool Draw(VTEXTURE texture, const VESKRECT* dst, const VESKRECT* src, uint32_t argb);
bool DrawRotate(VTEXTURE texture, const VESKRECT* dst, const VESKRECT* src, uint32_t argb,
                uint32_t angle, int32_t centreX, int32_t centreY);

// 0.0 for null.
float PixelToTexelU(VTEXTURE texture, float x);
float PixelToTexelV(VTEXTURE texture, float y);
// Allocated and image sizes; 0 for null.
uint32_t GetWidth(VTEXTURE texture);
uint32_t GetHeight(VTEXTURE texture);
uint32_t GetImageWidth(VTEXTURE texture);
uint32_t GetImageHeight(VTEXTURE texture);

}  // namespace VeskTexture
