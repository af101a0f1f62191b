// The surface module: plain Direct3D surfaces (off-screen pictures, render targets, depth
// buffers) as library objects, their manager and the module that holds it.
#pragma once
#include <cstdint>

#include "library/core/base_mgr.h"
#include "library/core/vesk_texture.h"

class CSurfaceMgr;

class CSurface : public CBaseSurface {
  public:
    explicit CSurface(CSurfaceMgr* manager);
    // Logs its end, then releases the system-memory copy and the surface.
    ~CSurface() override;

    // The loss releases the surface (the system-memory copy stays); the reset builds it again
    // with the stored size, refilled from the copy when there is one.
    void OnLostDevice() override;
    void OnResetDevice() override;
    bool SetRenderTarget() override;
    bool SetDepthStencil() override;

    // Default-pool off-screen surface of the requested size.
    virtual bool Create(uint32_t width, uint32_t height, VESKFORMAT code);
    // Default-pool surface of the image's size holding the picture (also kept in system memory).
    virtual bool CreateFromFile(const char* fileName, VESKFORMAT code);
    virtual bool CreateRenderTarget(uint32_t width, uint32_t height, VESKFORMAT code);
    virtual bool CreateDepthStencil(uint32_t width, uint32_t height, VESKFORMAT code);
    // Copies with stretching; null rectangles are the whole surfaces. Both are cut to the
    // device module's viewport first; false when nothing remains or the copy failed.
    virtual bool StretchFrom(const d3d::Rect* dst, CSurface* source, const d3d::Rect* src);
    // A device context over the surface's pixels (32-bit formats); null when there is none.
    // Give it back with ReleaseDC before anything else touches the surface.
    virtual gdi::HDC GetDC();
    virtual void ReleaseDC(gdi::HDC dc);
    // The surface with one more reference; false and null without one.
    virtual bool GetSurface(d3d::Surface** out);

    bool IsRenderTarget() const { return renderTarget_; }
    bool IsDepthStencil() const { return depthStencil_; }

  private:
    // What a surface made to a size records of itself: the code its format came from, the size
    // (as its image information too) and its kind.
    void Describe(VESKFORMAT code, uint32_t width, uint32_t height, bool renderTarget,
                  bool depthStencil);

    VESKFORMAT code_ = 0;
    d3d::Surface* surface_ = nullptr;
    d3d::Surface* copy_ = nullptr;  // the picture of a surface loaded from a file
    bool renderTarget_ = false;
    bool depthStencil_ = false;
    gdi::HDC dc_ = nullptr;
    d3d::Surface* dcSurface_ = nullptr;
};

class CSurfaceMgr : public CDeviceObjectMgr {
  public:
    explicit CSurfaceMgr(d3d::Device* device) : CDeviceObjectMgr(device) {}

    // Each a new surface with one reference, named, or null on failure.
    CSurface* Create(uint32_t width, uint32_t height, VESKFORMAT code);
    // Never shared; null without a log line when no file of that name exists.
    CSurface* CreateFromFile(const char* fileName, VESKFORMAT code);
    CSurface* CreateRenderTarget(uint32_t width, uint32_t height, VESKFORMAT code);
    CSurface* CreateDepthStencil(uint32_t width, uint32_t height, VESKFORMAT code);
};

namespace VeskSurface {

// Create the manager with the device / give it up (every object it still lists is released).
bool Initialize();
void Finalize();
// Tell every surface of device loss and of reset, under the module lock.
void OnLostDevice();
void OnResetDevice();
// The manager, without a reference; null before Initialize and after Finalize.
CSurfaceMgr* GetManager();

}  // namespace VeskSurface
