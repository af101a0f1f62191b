// Surfaces, their manager and the surface module.
#include "library/core/vesk_surface.h"

#include <cstdio>
#include <string>

#include "library/core/log.h"
#include "library/core/manager_names.h"
#include "library/core/vesk_facade.h"
#include "library/core/vesk_file.h"
#include "library/core/vesk_locks.h"
#include "library/core/vesk_memory.h"

using namespace d3d;

namespace {

// Right and bottom are exclusive, so a 640 x 480 surface gives 0, 0, 640, 480. StretchFrom uses it
// where the caller passes no rectangle.
Rect WholeOf(Surface* surface) {
    return Rect{0, 0, int32_t(surface->Width()), int32_t(surface->Height())};
}

}  // namespace

CSurface::CSurface(CSurfaceMgr* manager) : CBaseSurface(manager) {}

CSurface::~CSurface() {
    Vesk::LogRed("CSurface Destruct [%s]", GetName());
    Vesk::LogLineBreak();
    // An open device context still holds a lock and a reference of its own on the surface, so it
    // is closed before the members give up theirs.
    if (dcSurface_) ReleaseDC(dc_);
    if (copy_) copy_->Release();
    copy_ = nullptr;
    if (surface_) surface_->Release();
    surface_ = nullptr;
}

namespace {

// The closing lines of a creation: the Direct3D failure, or "Success!".
bool Finish(CSurface* surface, HRESULT hr) {
    if (Failed(hr)) {
        Vesk::LogRed("サーフェイスの生成に失敗 [ %s ]", surface->GetErrorText(hr));
        Vesk::LogLineBreak();
        return false;
    }
    Vesk::LogGreen("Success!");
    Vesk::LogLineBreak();
    return true;
}

}  // namespace

// Reads format_, so the creator must have set that first. It runs whether or not the device call
// succeeded, and the size kept here is what OnResetDevice builds from later.
void CSurface::Describe(VESKFORMAT code, uint32_t width, uint32_t height, bool renderTarget,
                        bool depthStencil) {
    code_ = code;
    info_ = d3dx::ImageInfo{};
    info_.Width = width_ = width;
    info_.Height = height_ = height;
    info_.Format = format_;
    renderTarget_ = renderTarget;
    depthStencil_ = depthStencil;
}

// A missing device is turned into D3DERR_INVALIDCALL, so that case ends in the same failure log as
// a refusal by Direct3D.
bool CSurface::Create(uint32_t width, uint32_t height, VESKFORMAT code) {
    format_ = Vesk3D::GetFormat(code, FMT_UNKNOWN);
    Vesk::LogBlue("CSurface::Create");
    Vesk::Log("[ %u x %u ] : [ %s ] : ", width, height, Vesk3D::GetFormatName(format_));
    Device* device = GetDevice();
    HRESULT hr = device ? device->CreateOffscreenPlainSurface(width, height, format_, POOL_DEFAULT,
                                                              &surface_, nullptr)
                        : D3DERR_INVALIDCALL;
    Describe(code, width, height, false, false);
    return Finish(this, hr);
}

// Works through two surfaces: the picture is decoded into copy_ in system memory, then
// UpdateSurface carries it to surface_ in the default pool. The copy is kept because a device loss
// takes only the default-pool one.
bool CSurface::CreateFromFile(const char* fileName, VESKFORMAT code) {
    Vesk::LogBlue("CSurface::CreateFromFile");
    void* data = nullptr;
    uint32_t size = 0;
    // From a successful load on, the buffer belongs to this method, and each way out has to free
    // it.
    if (!VeskFile::Load(fileName, &data, &size)) {
        Vesk::LogRed("ファイルがみつかりません");
        Vesk::Log(" : ");
        return false;
    }
    HRESULT hr = GetImageInfo(data, size);
    if (Failed(hr)) {
        Vesk::LogRed("ファイルの読み込みに失敗しました [ %s ]", GetErrorText(hr));
        Vesk::LogLineBreak();
        Vesk::MemFree(data);
        return false;
    }
    format_ = Vesk3D::GetFormat(code, FMT_UNKNOWN);
    Vesk::Log("[ %u x %u ] : [ %s ] : ", info_.Width, info_.Height, Vesk3D::GetFormatName(format_));
    Device* device = GetDevice();
    hr = device ? device->CreateOffscreenPlainSurface(info_.Width, info_.Height, format_,
                                                      POOL_SYSTEMMEM, &copy_, nullptr)
                : D3DERR_INVALIDCALL;
    // The second surface is tried only when the first exists, so one test of hr below covers both.
    // A copy_ left by a failure here is released by the destructor.
    if (Succeeded(hr))
        hr = device->CreateOffscreenPlainSurface(info_.Width, info_.Height, format_, POOL_DEFAULT,
                                                 &surface_, nullptr);
    if (Failed(hr)) {
        Vesk::MemFree(data);
        return Finish(this, hr);
    }
    hr = LoadSurfaceFromMemory(copy_, data, size, info_.Width, info_.Height, 0);
    // The pixels now live in copy_, so the file data can go before the result is looked at.
    Vesk::MemFree(data);
    if (Failed(hr)) {
        Vesk::LogRed("画像の読み込みに失敗しました [ %s ]", GetErrorText(hr));
        Vesk::LogLineBreak();
        return false;
    }
    hr = device->UpdateSurface(copy_, nullptr, surface_, nullptr);
    // Code and size are recorded only once the picture is decoded; OnResetDevice needs them to
    // build the surface again.
    code_ = code;
    width_ = info_.Width;
    height_ = info_.Height;
    renderTarget_ = depthStencil_ = false;
    return Finish(this, hr);
}

// The two zeros ask for no multisampling and the true makes the target lockable, which GetDC needs
// to reach its pixels.
bool CSurface::CreateRenderTarget(uint32_t width, uint32_t height, VESKFORMAT code) {
    format_ = Vesk3D::GetFormat(code, FMT_UNKNOWN);
    Vesk::LogBlue("CSurface::CreateRenderTarget");
    Vesk::Log("[ %u x %u ] : [ %s ] : ", width, height, Vesk3D::GetFormatName(format_));
    Device* device = GetDevice();
    HRESULT hr =
        device ? device->CreateRenderTarget(width, height, format_, 0, 0, true, &surface_, nullptr)
               : D3DERR_INVALIDCALL;
    Describe(code, width, height, true, false);
    return Finish(this, hr);
}

// Here the true is Direct3D's discard flag, not lockability: the depth contents need not survive
// once another depth buffer is set.
bool CSurface::CreateDepthStencil(uint32_t width, uint32_t height, VESKFORMAT code) {
    format_ = Vesk3D::GetFormat(code, FMT_UNKNOWN);
    Vesk::LogBlue("CSurface::CreateDepthStencil");
    Vesk::Log(" : SIZE [ %u x %u ] : FORMAT [ %s ] : ", width, height,
              Vesk3D::GetFormatName(format_));
    Device* device = GetDevice();
    HRESULT hr = device ? device->CreateDepthStencilSurface(width, height, format_, 0, 0, true,
                                                            &surface_, nullptr)
                        : D3DERR_INVALIDCALL;
    Describe(code, width, height, false, true);
    return Finish(this, hr);
}

// Direct3D 9 refuses to reset a device while default-pool resources are alive, so surface_ has to
// go. The context goes first, because it holds a second reference that would keep the surface
// alive.
void CSurface::OnLostDevice() {
    if (dcSurface_) ReleaseDC(dc_);
    if (surface_) surface_->Release();
    surface_ = nullptr;
}

// Does nothing when the surface still exists or no size was ever recorded, so a repeated call is
// harmless. Render targets and depth buffers come back without their former contents; only a
// surface with a copy_ is refilled.
void CSurface::OnResetDevice() {
    Device* device = GetDevice();
    if (surface_ || !device || width_ == 0 || height_ == 0) return;
    HRESULT hr;
    if (renderTarget_) {
        format_ = Vesk3D::GetFormat(code_, FMT_UNKNOWN);
        hr = device->CreateRenderTarget(width_, height_, format_, 0, 0, true, &surface_, nullptr);
    } else if (depthStencil_) {
        // The depth branch reuses the format kept from creation, while the other two look it up
        // again from code_.
        hr = device->CreateDepthStencilSurface(width_, height_, format_, 0, 0, true, &surface_,
                                               nullptr);
    } else {
        format_ = Vesk3D::GetFormat(code_, FMT_UNKNOWN);
        hr = device->CreateOffscreenPlainSurface(width_, height_, format_, POOL_DEFAULT, &surface_,
                                                 nullptr);
        if (Succeeded(hr) && copy_) hr = device->UpdateSurface(copy_, nullptr, surface_, nullptr);
    }
    if (Failed(hr)) {
        // The upload can fail after the creation succeeded, so surface_ may be set here. Dropping
        // it keeps an unfilled surface from passing as restored.
        if (surface_) surface_->Release();
        surface_ = nullptr;
        Vesk::LogRed("サーフェイスのリストアに失敗 [ %s ]", GetErrorText(hr));
        Vesk::LogLineBreak();
    }
}

bool CSurface::SetRenderTarget() {
    Device* device = GetDevice();
    return surface_ && device && Succeeded(device->SetRenderTarget(0, surface_));
}

bool CSurface::SetDepthStencil() {
    Device* device = GetDevice();
    return surface_ && device && Succeeded(device->SetDepthStencilSurface(surface_));
}

bool CSurface::StretchFrom(const Rect* dst, CSurface* source, const Rect* src) {
    Device* device = GetDevice();
    if (!device || !source || !source->surface_ || !surface_) return false;
    // Local copies, because ClipToViewport works on both rectangles through pointers and the
    // caller's are const.
    Rect d = dst ? *dst : WholeOf(surface_);
    Rect s = src ? *src : WholeOf(source->surface_);
    if (!Vesk3D::ClipToViewport(&d, &s)) return false;
    // When the device refuses the linear filter, the same copy is tried once more without one, so
    // false means that both attempts failed.
    if (Succeeded(device->StretchRect(source->surface_, &s, surface_, &d, TEXF_LINEAR)))
        return true;
    return Succeeded(device->StretchRect(source->surface_, &s, surface_, &d, TEXF_NONE));
}

// The context draws straight into the locked pixels, so the surface stays locked until ReleaseDC.
// Only one context can be open at a time; a second request gets null.
gdi::HDC CSurface::GetDC() {
    if (!surface_ || dcSurface_) return nullptr;
    Format f = surface_->GetFormat();
    LockedRect locked;
    // The format is tested before the lock is tried, so an unsuitable surface leaves by this
    // return with nothing to unlock.
    if ((f != FMT_A8R8G8B8 && f != FMT_X8R8G8B8) || Failed(surface_->LockRect(&locked, nullptr, 0)))
        return nullptr;
    gdi::HDC dc = gdi::CreateMemoryDC(locked.pBits, int32_t(surface_->Width()),
                                      int32_t(surface_->Height()), locked.Pitch);
    if (!dc) {
        surface_->UnlockRect();
        return nullptr;
    }
    // The extra reference keeps the locked surface alive for as long as the context points into
    // its memory.
    surface_->AddRef();
    dcSurface_ = surface_;
    dc_ = dc;
    return dc;
}

// Accepts only the context GetDC handed out; null or a foreign one is ignored. The context is
// deleted before the unlock because it draws on memory that is valid only while locked.
void CSurface::ReleaseDC(gdi::HDC dc) {
    if (!dc || dc != dc_ || !dcSurface_) return;
    gdi::DeleteDC(dc_);
    dc_ = nullptr;
    dcSurface_->UnlockRect();
    dcSurface_->Release();
    dcSurface_ = nullptr;
}

bool CSurface::GetSurface(Surface** out) {
    if (!out) return false;
    *out = surface_;
    // The caller owns this reference and must release it.
    if (surface_) surface_->AddRef();
    return surface_ != nullptr;
}

// ---- CSurfaceMgr -------------------------------------------------------------------------------

using VeskNames::Named;
using VeskNames::Sized;

CSurface* CSurfaceMgr::Create(uint32_t width, uint32_t height, VESKFORMAT code) {
    auto* surface = new CSurface(this);
    bool ok = surface->Create(width, height, code);
    // The name needs the format that Create chose, so it is built afterwards. The temporary string
    // lives until the end of this statement, long enough for Named to read it.
    return Named(surface, ok, Sized("OFFSCREEN", width, height, surface->GetFormat()).c_str());
}

CSurface* CSurfaceMgr::CreateFromFile(const char* fileName, VESKFORMAT code) {
    char path[VeskFile::kPathSize];
    // An unresolved name returns before an object is made. The resolved path then serves both to
    // open the file and to name the surface.
    if (!VeskFile::GetFilePath(path, fileName)) return nullptr;
    auto* surface = new CSurface(this);
    bool ok = surface->CreateFromFile(path, code);
    return Named(surface, ok, path);
}

CSurface* CSurfaceMgr::CreateRenderTarget(uint32_t width, uint32_t height, VESKFORMAT code) {
    auto* surface = new CSurface(this);
    bool ok = surface->CreateRenderTarget(width, height, code);
    return Named(surface, ok, Sized("RENDER_TARGET", width, height, surface->GetFormat()).c_str());
}

CSurface* CSurfaceMgr::CreateDepthStencil(uint32_t width, uint32_t height, VESKFORMAT code) {
    auto* surface = new CSurface(this);
    bool ok = surface->CreateDepthStencil(width, height, code);
    return Named(surface, ok, Sized("DEPTH_STENCIL", width, height, surface->GetFormat()).c_str());
}

// ---- VeskSurface -------------------------------------------------------------------------------

namespace VeskSurface {
namespace {

// With constinit the compiler accepts the global only if it needs no start-up code, so nothing
// that runs early can find it unbuilt.
constinit VeskFacade<CSurfaceMgr> g_facade(&VeskLock::Surface);

}  // namespace

QV_FACADE_DEVICE(g_facade)

CSurfaceMgr* GetManager() {
    return g_facade.Get();
}

}  // namespace VeskSurface
