// The software device: states, targets, resources, copies, presents, the lost/reset cycle and
// the draw calls that feed the rasteriser.
#include "platform/d3d/d3d_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d/d3d_direct3d.h"
#include "platform/d3d/d3d_format.h"
#include "platform/d3d/d3d_present.h"
#include "platform/d3d/d3d_states.h"
#include "platform/d3d/d3d_test_hooks.h"
#include "platform/d3dx/d3dx_math.h"

namespace d3d {

namespace {

// The new value gains its reference before the old one loses its own, so putting the object
// already held back into its slot cannot drop its count to zero in between. A null value just
// empties the slot. Callers that pass nullptr must name T, since it cannot be deduced from a bare
// null.
template <class T>
void SetRef(T*& slot, T* value) {
    if (value) value->AddRef();
    if (slot) slot->Release();
    slot = value;
}

// The right and bottom edges are exclusive: a 640 by 480 surface gives {0, 0, 640, 480}.
Rect WholeOf(const Surface* s) {
    return {0, 0, int32_t(s->Width()), int32_t(s->Height())};
}

// An empty or reversed rectangle counts as outside, so callers can take the width and height of an
// accepted one as at least 1. On a 64 by 64 surface {0, 0, 64, 64} passes, while {0, 0, 65, 64}
// and {8, 8, 8, 16} fail.
bool InsideOf(const Rect& r, const Surface* s) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           r.right <= int32_t(s->Width()) && r.bottom <= int32_t(s->Height());
}

// Copies whole stored pixels between two surfaces of the same size and format.
HRESULT CopySurface(Surface* src, Surface* dst) {
    // Equal size and format are what let one block copy, measured by the source's pitch, serve
    // both surfaces. UpdateTexture and GetRenderTargetData rely on this check and make none on
    // size themselves.
    if (src->Width() != dst->Width() || src->Height() != dst->Height() ||
        src->GetFormat() != dst->GetFormat())
        return D3DERR_INVALIDCALL;
    // Nothing to copy when the destination still holds what it last copied to or from the
    // source and neither has been written since.
    if (dst->HoldsTheSameAs(*src)) return D3D_OK;
    const uint8_t* from = src->NativeForRead();
    std::memcpy(dst->NativeForWrite(), from, size_t(src->Pitch()) * src->Height());
    // The pairing is noted after the destination has been taken for writing, so that it describes
    // the finished copy; a repeat of the same copy can then return early above.
    dst->NoteCopyWith(*src);
    return D3D_OK;
}

}  // namespace

// The device holds a reference on its parent until the destructor gives it back. The back buffer
// has to exist before the default states are set, because those bind it as the target, take the
// viewport from its size, and turn depth testing on or off by whether an automatic depth surface
// was made.
Device::Device(Direct3D* parent, const DeviceCreationParameters& creation, const Caps& caps,
               const PresentParameters& params)
    : parent_(parent),
      creation_(creation),
      caps_(caps),
      params_(params),
      tracker_(std::make_shared<ResourceTracker>()) {
    parent_->AddRef();
    softwareVp_ = (creation.BehaviorFlags & CREATE_SOFTWARE_VERTEXPROCESSING) != 0;
    BuildBackBuffer(params_);
    SetDefaultStates();
}

// A device without a parent still gets a 1 by 1 back buffer, so the target is not null here
// either. GetDirect3D and Reset refuse such a device with D3DERR_INVALIDCALL.
Device::Device() : parent_(nullptr), tracker_(std::make_shared<ResourceTracker>()) {
    params_.BackBufferWidth = params_.BackBufferHeight = 1;
    params_.BackBufferFormat = FMT_X8R8G8B8;
    BuildBackBuffer(params_);
    SetDefaultStates();
}

// Bound objects and the device's own surfaces are released alike. The back buffer can hold two
// references of the device, one as the back buffer and one as the current target, and each slot
// gives up its own. The parent goes last.
Device::~Device() {
    for (BaseTexture*& t : textures_) SetRef<BaseTexture>(t, nullptr);
    SetRef<VertexBuffer>(stream_, nullptr);
    SetRef<IndexBuffer>(indices_, nullptr);
    SetRef<Surface>(renderTarget_, nullptr);
    SetRef<Surface>(backBuffer_, nullptr);
    SetRef<Surface>(depthStencil_, nullptr);
    SetRef<Surface>(autoDepthStencil_, nullptr);
    SetRef<VertexDeclaration>(declaration_, nullptr);
    SetRef<VertexShader>(vertexShader_, nullptr);
    if (parent_) parent_->Release();
}

// Shared by the constructors and Reset. It replaces the back buffer and the automatic depth
// surface and binds both; the viewport and scissor still have the old size until SetTargetDefaults
// runs.
bool Device::BuildBackBuffer(const PresentParameters& params) {
    Surface* bb =
        new Surface(params.BackBufferWidth, params.BackBufferHeight, params.BackBufferFormat,
                    POOL_DEFAULT, USAGE_RENDERTARGET, nullptr, nullptr);
    bb->SetLockable((params.Flags & PRESENTFLAG_LOCKABLE_BACKBUFFER) != 0);
    SetRef<Surface>(backBuffer_, nullptr);
    // The reference from creation becomes the slot's own, so there is no AddRef here; going
    // through SetRef would leave one reference too many.
    backBuffer_ = bb;
    // Binding as the target adds a second reference, and this is also where the previous target,
    // perhaps the old back buffer, is let go.
    SetRef(renderTarget_, backBuffer_);
    // The automatic depth surface belongs to the device, like the back buffer: it does not count
    // as a resource that blocks a Reset.
    SetRef<Surface>(autoDepthStencil_, nullptr);
    // Without an automatic depth surface the slot stays null, and the binding below then unbinds
    // whatever depth surface was current.
    if (params.EnableAutoDepthStencil)
        autoDepthStencil_ = new Surface(params.BackBufferWidth, params.BackBufferHeight,
                                        params.AutoDepthStencilFormat, POOL_DEFAULT,
                                        USAGE_DEPTHSTENCIL, nullptr, nullptr);
    SetRef(depthStencil_, autoDepthStencil_);
    return true;
}

// Reads the size of the current target, so it must run after the target has been changed. The
// depth range goes back to 0 to 1 as well.
void Device::SetTargetDefaults() {
    viewport_ = {0, 0, renderTarget_->Width(), renderTarget_->Height(), 0.0f, 1.0f};
    scissor_ = WholeOf(renderTarget_);
}

// Puts the target and depth slots back to the device's own surfaces instead of emptying them,
// which keeps the target non-null. Reset calls this before it counts live resources, so that one
// kept alive by a binding alone is gone by then.
void Device::ReleaseBindings() {
    for (BaseTexture*& t : textures_) SetRef<BaseTexture>(t, nullptr);
    SetRef<VertexBuffer>(stream_, nullptr);
    SetRef<IndexBuffer>(indices_, nullptr);
    SetRef<VertexDeclaration>(declaration_, nullptr);
    SetRef<VertexShader>(vertexShader_, nullptr);
    streamOffset_ = streamStride_ = 0;
    SetRef(renderTarget_, backBuffer_);
    SetRef(depthStencil_, autoDepthStencil_);
}

// The order matters: the state table is laid down first, then the depth-test exception, and the
// bindings return to the back buffer before the viewport and scissor are measured from it.
void Device::SetDefaultStates() {
    drawRepeat_ = 1;
    // A state that the table does not list reads as 0 after this.
    std::fill(std::begin(renderStates_), std::end(renderStates_), 0u);
    for (const StateDefault& d : kRenderStates) renderStates_[d.state] = d.value;
    // Depth testing starts on when the device made its own depth surface.
    renderStates_[RS_ZENABLE] = autoDepthStencil_ ? ZB_TRUE : ZB_FALSE;
    // Texture stage defaults are asked for by stage as well as by state, so stages may differ; the
    // sampler defaults are the same for every stage.
    for (uint32_t s = 0; s < MAX_STAGES; ++s) {
        for (uint32_t t : kTextureStageStates) stageStates_[s][t] = TextureStageDefault(s, t);
        for (const StateDefault& d : kSamplerStates) samplerStates_[s][d.state] = d.value;
    }
    ReleaseBindings();
    // Each matrix becomes the identity: elements 0, 5, 10 and 15 are the diagonal of the 16
    // floats.
    for (float* m : {world_, view_, projection_}) {
        std::fill(m, m + 16, 0.0f);
        m[0] = m[5] = m[10] = m[15] = 1.0f;
    }
    fvf_ = 0;
    SetTargetDefaults();
}

// ---- device and presentation --------------------------------------------------------------

HRESULT Device::TestCooperativeLevel() const {
    // Lost moves on to "not reset" by itself unless the test hook holds it, so a caller polling
    // here learns when Reset is worth trying. The remaining state, left by a failed Reset, asks
    // for another Reset.
    switch (coop_) {
        case Coop::Ok:
            return D3D_OK;
        case Coop::Lost:
            return GetTestHooks().holdLost ? D3DERR_DEVICELOST : D3DERR_DEVICENOTRESET;
        default:
            return D3DERR_DEVICENOTRESET;
    }
}

// From here Present fails with D3DERR_DEVICELOST, while valid draws and clears return success and
// do nothing, until a Reset goes through.
void Device::MarkLost() {
    coop_ = Coop::Lost;
}

// A fixed 512 * 1,048,576 = 536,870,912 bytes; creating textures does not lower it.
uint32_t Device::GetAvailableTextureMem() const {
    return 512u << 20;
}

// The pointer handed out carries a reference of its own, which the caller must release. The
// getters for surfaces, textures, buffers, declarations and shaders follow the same rule.
HRESULT Device::GetDirect3D(Direct3D** d3d) {
    if (!d3d || !parent_) return D3DERR_INVALIDCALL;
    parent_->AddRef();
    *d3d = parent_;
    return D3D_OK;
}

HRESULT Device::GetDeviceCaps(Caps* caps) const {
    if (!caps) return D3DERR_INVALIDCALL;
    *caps = caps_;
    return D3D_OK;
}

HRESULT Device::GetCreationParameters(DeviceCreationParameters* params) const {
    if (!params) return D3DERR_INVALIDCALL;
    *params = creation_;
    return D3D_OK;
}

// A windowed device reports the adapter's mode, which may differ from its back buffer. Full
// screen, or without a parent, the mode is built from the back buffer's size and format.
HRESULT Device::GetDisplayMode(uint32_t, DisplayMode* mode) const {
    if (!mode) return D3DERR_INVALIDCALL;
    if (params_.Windowed && parent_) return parent_->GetAdapterDisplayMode(0, mode);
    *mode = {params_.BackBufferWidth, params_.BackBufferHeight, 60, params_.BackBufferFormat};
    return D3D_OK;
}

// Checks the request, drops the bindings, insists that no tracked default-pool resource is left,
// then rebuilds the surfaces and all states. A null argument or a held loss leaves the cooperative
// state as it was; the other failures set it to NotReset, so presenting stays blocked until a
// later Reset succeeds.
HRESULT Device::Reset(PresentParameters* params) {
    GetTestHooks().resetCalls++;
    if (!params) return D3DERR_INVALIDCALL;
    if (coop_ == Coop::Lost && GetTestHooks().holdLost) return D3DERR_DEVICELOST;
    if (GetTestHooks().failReset) {
        coop_ = Coop::NotReset;
        return D3DERR_DEVICELOST;
    }
    // The work is done on a copy, so the caller's structure is changed only on success, when it
    // receives the format actually chosen.
    PresentParameters pp = *params;
    // An unknown format is filled in for windowed mode only; full screen it stays unknown and the
    // displayable test below turns it down.
    if (pp.BackBufferFormat == FMT_UNKNOWN && pp.Windowed) pp.BackBufferFormat = FMT_X8R8G8B8;
    bool displayable = pp.BackBufferFormat == FMT_X8R8G8B8 || pp.BackBufferFormat == FMT_R5G6B5 ||
                       pp.BackBufferFormat == FMT_X1R5G5B5;
    // Each side must be 1 to 8192 pixels, an automatic depth surface needs a depth format, and a
    // full-screen size and format must be one of the parent's display modes. The parent is tested
    // before that last question, which calls through it.
    if (pp.BackBufferWidth == 0 || pp.BackBufferHeight == 0 || pp.BackBufferWidth > 8192 ||
        pp.BackBufferHeight > 8192 || !displayable ||
        (pp.EnableAutoDepthStencil && !IsDepthFormat(pp.AutoDepthStencilFormat)) || !parent_ ||
        (!pp.Windowed &&
         !parent_->IsDisplayMode(pp.BackBufferWidth, pp.BackBufferHeight, pp.BackBufferFormat))) {
        coop_ = Coop::NotReset;
        return D3DERR_INVALIDCALL;
    }
    // Every default-pool resource must be gone before the device memory is rebuilt. What the
    // device itself still binds (textures, the stream, a target) does not count: a Reset drops
    // those bindings anyway, and the caller has already given up its own references.
    ReleaseBindings();
    // The bindings are already gone when this fails, so the caller finds its textures, stream and
    // shader unbound as well as the device not reset.
    if (tracker_->defaultPoolAlive > 0) {
        coop_ = Coop::NotReset;
        return D3DERR_INVALIDCALL;
    }
    *params = pp;
    params_ = pp;
    // The surfaces are rebuilt first because the default states read them. Render states,
    // transforms and bindings do not survive a Reset; callers must set them again.
    BuildBackBuffer(params_);
    SetDefaultStates();
    inScene_ = false;
    // Reached only once everything has been rebuilt; this lets Present, Draw and Clear work again.
    coop_ = Coop::Ok;
    return D3D_OK;
}

// The rectangles and the region are ignored: the whole back buffer is shown. The test hook can
// lose the device at this point, and the same call then already reports the loss.
HRESULT Device::Present(const Rect*, const Rect*, WindowHandle windowOverride, const void*) {
    if (coop_ == Coop::Ok && GetTestHooks().loseAtPresent && GetTestHooks().loseAtPresent())
        MarkLost();
    if (coop_ != Coop::Ok) return D3DERR_DEVICELOST;
    // The first non-null window wins: the override of this call, then the one from the present
    // parameters, then the focus window given at creation.
    WindowHandle window = windowOverride         ? windowOverride
                          : params_.DeviceWindow ? params_.DeviceWindow
                                                 : creation_.FocusWindow;
    // The pixels are handed over as 32-bit values, so a row takes width * 4 bytes whatever the
    // back buffer's format: 640 pixels make 2560.
    const uint32_t* pixels = backBuffer_->ArgbForRead();
    PresentToWindow(window, pixels, int(backBuffer_->Width()), int(backBuffer_->Height()),
                    int(backBuffer_->Width() * 4));
    presents_++;
    return D3D_OK;
}

// There is one swap chain with one back buffer, so 0 is the sole valid number for both. The caller
// receives a reference to release, and must do so without expecting the surface to outlast a Reset
// as the device's back buffer.
HRESULT Device::GetBackBuffer(uint32_t swapChain, uint32_t index, uint32_t, Surface** surface) {
    if (!surface || swapChain != 0 || index != 0) return D3DERR_INVALIDCALL;
    backBuffer_->AddRef();
    *surface = backBuffer_;
    return D3D_OK;
}

// Records the flag and succeeds in any cooperative state.
HRESULT Device::SetDialogBoxMode(bool enable) {
    dialogBoxMode_ = enable;
    return D3D_OK;
}

// ---- resources ----------------------------------------------------------------------------

HRESULT Device::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                              Format format, Pool pool, Texture** texture, void*) {
    // The result is nulled before the other checks, so a caller that ignores the error code still
    // sees null and not an old pointer. The other creation methods do the same.
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (width == 0 || height == 0 || width > caps_.MaxTextureWidth ||
        height > caps_.MaxTextureHeight)
        return D3DERR_INVALIDCALL;
    // Depth textures are not offered. A render-target texture must live in the default pool, and a
    // dynamic one may not be managed.
    if (pool > POOL_SCRATCH || (usage & USAGE_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
    if (!IsStorableFormat(format)) return D3DERR_INVALIDCALL;
    if ((usage & USAGE_RENDERTARGET) && (pool != POOL_DEFAULT || !IsRenderTargetFormat(format)))
        return D3DERR_INVALIDCALL;
    if ((usage & USAGE_DYNAMIC) && pool == POOL_MANAGED) return D3DERR_INVALIDCALL;
    *texture = new Texture(width, height, levels, usage, format, pool, tracker_);
    return D3D_OK;
}

// The new buffer shares the device's resource tracker, through which Reset learns of live
// default-pool resources. The hook lets a test make chosen lengths fail as if video memory had run
// out.
HRESULT Device::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                   VertexBuffer** buffer, void*) {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (length == 0 || pool > POOL_SCRATCH) return D3DERR_INVALIDCALL;
    if ((usage & USAGE_DYNAMIC) && pool == POOL_MANAGED) return D3DERR_INVALIDCALL;
    if (GetTestHooks().failVertexBuffer && GetTestHooks().failVertexBuffer(length))
        return D3DERR_OUTOFVIDEOMEMORY;
    *buffer = new VertexBuffer(length, usage, fvf, pool, tracker_);
    return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                  IndexBuffer** buffer, void*) {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (length == 0 || pool > POOL_SCRATCH) return D3DERR_INVALIDCALL;
    // The index width is fixed here, at 16 or 32 bits; the draw calls read through the buffer's At
    // and need not know it.
    if (format != FMT_INDEX16 && format != FMT_INDEX32) return D3DERR_INVALIDCALL;
    if ((usage & USAGE_DYNAMIC) && pool == POOL_MANAGED) return D3DERR_INVALIDCALL;
    *buffer = new IndexBuffer(length, usage, format, pool, tracker_);
    return D3D_OK;
}

HRESULT Device::CreateRenderTarget(uint32_t width, uint32_t height, Format format,
                                   uint32_t multiSample, uint32_t, bool lockable, Surface** surface,
                                   void*) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // Multisampling is refused outright, so every target has one sample per pixel.
    if (width == 0 || height == 0 || width > 8192 || height > 8192 || multiSample != 0 ||
        !IsRenderTargetFormat(format))
        return D3DERR_INVALIDCALL;
    // The tracker is passed here, unlike for the back buffer, so a target that a caller still
    // holds makes Reset fail.
    Surface* s =
        new Surface(width, height, format, POOL_DEFAULT, USAGE_RENDERTARGET, tracker_, nullptr);
    s->SetLockable(lockable);
    *surface = s;
    return D3D_OK;
}

HRESULT Device::CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format,
                                          uint32_t multiSample, uint32_t, bool, Surface** surface,
                                          void*) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // The same limits as for a render target, but with a depth format. The usage flag given below
    // is what SetDepthStencilSurface looks for later.
    if (width == 0 || height == 0 || width > 8192 || height > 8192 || multiSample != 0 ||
        !IsDepthFormat(format))
        return D3DERR_INVALIDCALL;
    *surface =
        new Surface(width, height, format, POOL_DEFAULT, USAGE_DEPTHSTENCIL, tracker_, nullptr);
    return D3D_OK;
}

HRESULT Device::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format,
                                            Pool pool, Surface** surface, void*) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // Any pool but the managed one will do. The surface is created with usage 0, so
    // SetRenderTarget and SetDepthStencilSurface will both turn it down.
    if (width == 0 || height == 0 || width > 8192 || height > 8192 || !IsStorableFormat(format) ||
        pool == POOL_MANAGED || pool > POOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    *surface = new Surface(width, height, format, pool, 0, tracker_, nullptr);
    return D3D_OK;
}

// System memory to device memory, same format, no stretching.
HRESULT Device::UpdateSurface(Surface* src, const Rect* srcRect, Surface* dst,
                              const int32_t* dstPoint) {
    if (!src || !dst || src->GetPool() != POOL_SYSTEMMEM || dst->GetPool() != POOL_DEFAULT ||
        src->GetFormat() != dst->GetFormat())
        return D3DERR_INVALIDCALL;
    // Without a rectangle the whole source is copied, and without a point it lands at the top left
    // corner.
    Rect r = srcRect ? *srcRect : WholeOf(src);
    int32_t dx = dstPoint ? dstPoint[0] : 0, dy = dstPoint ? dstPoint[1] : 0;
    // The destination rectangle takes its size from the source one: {10, 20, 42, 52} copied to the
    // point (100, 50) gives {100, 50, 132, 82}. Nothing is clipped; if either rectangle sticks
    // out, the call fails before a byte is written.
    Rect d{dx, dy, dx + (r.right - r.left), dy + (r.bottom - r.top)};
    if (!InsideOf(r, src) || !InsideOf(d, dst)) return D3DERR_INVALIDCALL;
    uint32_t bpp = BytesPerPixel(src->GetFormat());
    const uint8_t* from = src->NativeForRead();
    uint8_t* to = dst->NativeForWrite();
    // Rows are copied one at a time because the two pitches may differ and the rectangle may be
    // narrower than a row. A row starts at y * pitch + x * bytes per pixel.
    for (int32_t y = 0; y < r.bottom - r.top; ++y)
        std::memcpy(to + size_t(d.top + y) * dst->Pitch() + size_t(d.left) * bpp,
                    from + size_t(r.top + y) * src->Pitch() + size_t(r.left) * bpp,
                    size_t(r.right - r.left) * bpp);
    return D3D_OK;
}

HRESULT Device::UpdateTexture(BaseTexture* srcBase, BaseTexture* dstBase) {
    if (!srcBase || !dstBase || srcBase->GetType() != RTYPE_TEXTURE ||
        dstBase->GetType() != RTYPE_TEXTURE)
        return D3DERR_INVALIDCALL;
    // The casts depend on the type checks just above; a texture of another type must not get this
    // far.
    Texture* src = static_cast<Texture*>(srcBase);
    Texture* dst = static_cast<Texture*>(dstBase);
    if (src->GetPool() != POOL_SYSTEMMEM || dst->GetPool() != POOL_DEFAULT ||
        src->GetFormat() != dst->GetFormat())
        return D3DERR_INVALIDCALL;
    // Only the levels that both textures have are copied. If a pair differs in size the call stops
    // there with the error, and the levels before it stay updated.
    uint32_t levels = std::min(src->GetLevelCount(), dst->GetLevelCount());
    for (uint32_t i = 0; i < levels; ++i) {
        HRESULT hr = CopySurface(src->Level(i), dst->Level(i));
        if (Failed(hr)) return hr;
    }
    return D3D_OK;
}

HRESULT Device::GetRenderTargetData(Surface* renderTarget, Surface* dst) {
    if (!renderTarget || !dst || !(renderTarget->Usage() & USAGE_RENDERTARGET) ||
        dst->GetPool() != POOL_SYSTEMMEM)
        return D3DERR_INVALIDCALL;
    // Whole surfaces only: the size and format must match exactly, since CopySurface neither
    // scales nor converts.
    return CopySurface(renderTarget, dst);
}

// A copy between device surfaces with scaling: pixel centres of the destination mapped into
// the source rectangle, point or bilinear, clamped to the source rectangle.
HRESULT Device::StretchRect(Surface* src, const Rect* srcRect, Surface* dst, const Rect* dstRect,
                            uint32_t filter) {
    // Source and destination must be different surfaces, as the loops write rows while still
    // reading from the source.
    if (!src || !dst || src == dst || src->GetPool() != POOL_DEFAULT ||
        dst->GetPool() != POOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    if (filter > TEXF_LINEAR) return D3DERR_INVALIDCALL;
    Rect s = srcRect ? *srcRect : WholeOf(src);
    Rect d = dstRect ? *dstRect : WholeOf(dst);
    if (!InsideOf(s, src) || !InsideOf(d, dst)) return D3DERR_INVALIDCALL;
    // Both sides are worked on as 32-bit ARGB, which is why the two formats need not match. Rows
    // are therefore stepped by width in pixels, not by pitch in bytes.
    const uint32_t* from = src->ArgbForRead();
    uint32_t* to = dst->ArgbForWrite();
    SamplerSetup smp;
    smp.texels = from;
    smp.width = src->Width();
    smp.height = src->Height();
    // A format without alpha is read as opaque, whatever its unused bits hold; outOr below does
    // the same for what is written to such a destination.
    smp.alphaOr = HasNoAlpha(src->GetFormat()) ? 0xFF000000u : 0;
    smp.addressU = smp.addressV = TADDRESS_CLAMP;
    // Anything but linear, a filter of none included, is sampled as point.
    smp.magFilter = smp.minFilter = filter == TEXF_LINEAR ? TEXF_LINEAR : TEXF_POINT;
    uint32_t outOr = HasNoAlpha(dst->GetFormat()) ? 0xFF000000u : 0;
    int32_t dw = d.right - d.left, dh = d.bottom - d.top;
    int32_t sw = s.right - s.left, sh = s.bottom - s.top;
    // At equal sizes each destination pixel has exactly one source pixel, so rows are copied
    // directly and the filter plays no part.
    bool same = sw == dw && sh == dh;
    for (int32_t y = 0; y < dh; ++y) {
        uint32_t* row = to + size_t(d.top + y) * dst->Width() + size_t(d.left);
        if (same) {
            const uint32_t* srow = from + size_t(s.top + y) * src->Width() + size_t(s.left);
            for (int32_t x = 0; x < dw; ++x) row[x] = srow[x] | smp.alphaOr | outOr;
            continue;
        }
        // The half moves to the pixel's centre. Scaling 4 source rows from the top of a 16-row
        // surface to 8 rows, row 0 maps to 0.5 * 4 / 8 = 0.25 and v = 0.25 / 16; row 7 maps to
        // 3.75.
        float v = (s.top + (y + 0.5f) * float(sh) / float(dh)) / float(src->Height());
        for (int32_t x = 0; x < dw; ++x) {
            float u = (s.left + (x + 0.5f) * float(sw) / float(dw)) / float(src->Width());
            // Keep the bilinear footprint inside the source rectangle.
            float uc =
                std::clamp(u * src->Width(), s.left + 0.5f, s.right - 0.5f) / float(src->Width());
            // In the same example 0.25 is raised to 0.5 and 3.75 lowered to 3.5, the centres of
            // the outer rows, so no row beyond the rectangle is blended in. Clamp addressing alone
            // would stop only at the surface's edge, not at the rectangle's.
            float vc =
                std::clamp(v * src->Height(), s.top + 0.5f, s.bottom - 0.5f) / float(src->Height());
            // Point sampling takes the unclamped position, because a mapped centre already falls
            // within the source rectangle.
            row[x] = Rasterizer::Sample(smp, filter == TEXF_LINEAR ? uc : u,
                                        filter == TEXF_LINEAR ? vc : v, false) |
                     outOr;
        }
    }
    return D3D_OK;
}

HRESULT Device::ColorFill(Surface* surface, const Rect* rect, uint32_t colour) {
    if (!surface || surface->GetPool() != POOL_DEFAULT) return D3DERR_INVALIDCALL;
    Rect r = rect ? *rect : WholeOf(surface);
    // A rectangle reaching outside the surface is an error here, whereas Clear trims its
    // rectangles to the viewport.
    if (!InsideOf(r, surface)) return D3DERR_INVALIDCALL;
    uint32_t c = colour | (HasNoAlpha(surface->GetFormat()) ? 0xFF000000u : 0);
    uint32_t* p = surface->ArgbForWrite();
    for (int32_t y = r.top; y < r.bottom; ++y)
        std::fill(p + size_t(y) * surface->Width() + r.left,
                  p + size_t(y) * surface->Width() + r.right, c);
    return D3D_OK;
}

// ---- targets and viewport -------------------------------------------------------------------

// Setting a target also sets the viewport and the scissor rectangle to the whole target.
HRESULT Device::SetRenderTarget(uint32_t index, Surface* surface) {
    // Null is refused, which keeps the target non-null for the many methods that use it unchecked.
    if (index != 0 || !surface || !(surface->Usage() & USAGE_RENDERTARGET))
        return D3DERR_INVALIDCALL;
    SetRef(renderTarget_, surface);
    // Must follow the swap, since it measures the new target. It also means a caller has to set
    // its own viewport after the target, not before. The depth surface stays bound even if its
    // size differs.
    SetTargetDefaults();
    return D3D_OK;
}

HRESULT Device::GetRenderTarget(uint32_t index, Surface** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // The result is already null at this point, so an unknown index yields both null and
    // D3DERR_NOTFOUND.
    if (index != 0) return D3DERR_NOTFOUND;
    renderTarget_->AddRef();
    *surface = renderTarget_;
    return D3D_OK;
}

HRESULT Device::SetDepthStencilSurface(Surface* surface) {
    // Null is allowed and unbinds the depth surface: draws then run without a depth test, and
    // Clear refuses the depth and stencil flags.
    if (surface && !(surface->Usage() & USAGE_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
    SetRef(depthStencil_, surface);
    return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(Surface** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = depthStencil_;
    if (!depthStencil_) return D3DERR_NOTFOUND;
    depthStencil_->AddRef();
    return D3D_OK;
}

HRESULT Device::SetViewport(const Viewport* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    const Viewport& v = *viewport;
    // The sums are made in 64 bits because 32 could wrap: X = 0xFFFFFFFF with Width = 2 would come
    // to 1 and pass. An accepted viewport lies within the target, which Clear and BuildDrawState
    // rely on when they turn its edges into signed numbers.
    if (uint64_t(v.X) + v.Width > renderTarget_->Width() ||
        uint64_t(v.Y) + v.Height > renderTarget_->Height())
        return D3DERR_INVALIDCALL;
    viewport_ = v;
    return D3D_OK;
}

HRESULT Device::GetViewport(Viewport* viewport) const {
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = viewport_;
    return D3D_OK;
}

HRESULT Device::SetScissorRect(const Rect* rect) {
    if (!rect) return D3DERR_INVALIDCALL;
    // Stored without a check. BuildDrawState intersects it with the viewport and the target, and
    // only while the scissor test is enabled.
    scissor_ = *rect;
    return D3D_OK;
}

HRESULT Device::GetScissorRect(Rect* rect) const {
    if (!rect) return D3DERR_INVALIDCALL;
    *rect = scissor_;
    return D3D_OK;
}

HRESULT Device::BeginScene() {
    // Scenes do not nest, and EndScene needs an open one. The flag guards just this pairing: Draw,
    // Clear and Present do not consult it, and a Reset closes an open scene.
    if (inScene_) return D3DERR_INVALIDCALL;
    inScene_ = true;
    return D3D_OK;
}

HRESULT Device::EndScene() {
    if (!inScene_) return D3DERR_INVALIDCALL;
    inScene_ = false;
    return D3D_OK;
}

// Clears the viewport (or the given rectangles within it): the target's pixels, the depth
// surface's values (z clamped to 0..1); depth and stencil need a depth surface, stencil one
// with stencil bits (no stencil test exists, so there is nothing to keep).
HRESULT Device::Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t colour, float z,
                      uint32_t) {
    if ((flags & (CLEAR_ZBUFFER | CLEAR_STENCIL)) && !depthStencil_) return D3DERR_INVALIDCALL;
    if ((flags & CLEAR_STENCIL) && !HasStencil(depthStencil_->GetFormat()))
        return D3DERR_INVALIDCALL;
    if (count > 0 && !rects) return D3DERR_INVALIDCALL;
    // Placed after the argument checks, so a wrong call still fails on a lost device while a valid
    // one quietly does nothing.
    if (coop_ != Coop::Ok) return D3D_OK;
    Rect vp{int32_t(viewport_.X), int32_t(viewport_.Y), int32_t(viewport_.X + viewport_.Width),
            int32_t(viewport_.Y + viewport_.Height)};
    uint32_t c = colour | (HasNoAlpha(renderTarget_->GetFormat()) ? 0xFF000000u : 0);
    float depth = std::clamp(z, 0.0f, 1.0f);
    // With no rectangles the loop still runs once, using the viewport; with 3 it runs three times.
    for (uint32_t i = 0; i < std::max(count, 1u); ++i) {
        Rect r = count ? rects[i] : vp;
        // Trimming can leave a rectangle empty or reversed: 700 to 800 against a viewport ending
        // at 640 becomes left 700, right 640. The row loops and the left-before-right tests below
        // then store nothing.
        r.left = std::max(r.left, vp.left);
        r.top = std::max(r.top, vp.top);
        r.right = std::min(r.right, vp.right);
        r.bottom = std::min(r.bottom, vp.bottom);
        if ((flags & CLEAR_TARGET) && r.left == 0 && r.top == 0 &&
            r.right >= int32_t(renderTarget_->Width()) &&
            r.bottom >= int32_t(renderTarget_->Height())) {
            // The whole target: left to the next use, which may be a draw that covers it all.
            renderTarget_->FillLater(c);
        } else if (flags & CLEAR_TARGET) {
            // A partial clear is stored at once, over whatever the target holds.
            uint32_t* p = renderTarget_->ArgbForWrite();
            uint32_t w = renderTarget_->Width();
            for (int32_t y = r.top; y < r.bottom; ++y)
                if (r.left < r.right)
                    std::fill(p + size_t(y) * w + r.left, p + size_t(y) * w + r.right, c);
        }
        // Depth values are one float per pixel, in rows as long as the surface is wide. The
        // surface may be smaller than the target, so the rectangle is trimmed to it too.
        if (flags & CLEAR_ZBUFFER) {
            float* p = depthStencil_->Depth();
            int32_t w = int32_t(depthStencil_->Width());
            int32_t right = std::min(r.right, w);
            int32_t bottom = std::min(r.bottom, int32_t(depthStencil_->Height()));
            for (int32_t y = r.top; y < bottom; ++y)
                if (r.left < right)
                    std::fill(p + size_t(y) * w + r.left, p + size_t(y) * w + right, depth);
        }
    }
    return D3D_OK;
}

// ---- states ---------------------------------------------------------------------------------

HRESULT Device::SetRenderState(uint32_t state, uint32_t value) {
    // Unknown state numbers are refused, but values are stored as given. A change takes effect at
    // the next draw, when BuildDrawState gathers the states.
    if (!IsRenderState(state)) return D3DERR_INVALIDCALL;
    renderStates_[state] = value;
    return D3D_OK;
}

HRESULT Device::GetRenderState(uint32_t state, uint32_t* value) const {
    if (!value || !IsRenderState(state)) return D3DERR_INVALIDCALL;
    *value = renderStates_[state];
    return D3D_OK;
}

HRESULT Device::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
    // The stage is tested before it is used as an index. Values are not checked, as with render
    // states.
    if (stage >= MAX_STAGES || !IsTextureStageState(type)) return D3DERR_INVALIDCALL;
    stageStates_[stage][type] = value;
    return D3D_OK;
}

HRESULT Device::GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) const {
    if (!value || stage >= MAX_STAGES || !IsTextureStageState(type)) return D3DERR_INVALIDCALL;
    *value = stageStates_[stage][type];
    return D3D_OK;
}

HRESULT Device::SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) {
    // Samplers are numbered like the texture stages and share their limit.
    if (sampler >= MAX_STAGES || !IsSamplerState(type)) return D3DERR_INVALIDCALL;
    samplerStates_[sampler][type] = value;
    return D3D_OK;
}

HRESULT Device::GetSamplerState(uint32_t sampler, uint32_t type, uint32_t* value) const {
    if (!value || sampler >= MAX_STAGES || !IsSamplerState(type)) return D3DERR_INVALIDCALL;
    *value = samplerStates_[sampler][type];
    return D3D_OK;
}

// A texture in system memory or scratch cannot be a render source.
HRESULT Device::SetTexture(uint32_t stage, BaseTexture* texture) {
    if (stage >= MAX_STAGES) return D3DERR_INVALIDCALL;
    // The pool is checked for plain textures only. Other types can be bound, but BuildDrawState
    // gives their stage no texels.
    if (texture && texture->GetType() == RTYPE_TEXTURE) {
        Pool pool = static_cast<Texture*>(texture)->GetPool();
        if (pool == POOL_SYSTEMMEM || pool == POOL_SCRATCH) return D3DERR_INVALIDCALL;
    }
    SetRef(textures_[stage], texture);
    return D3D_OK;
}

HRESULT Device::GetTexture(uint32_t stage, BaseTexture** texture) {
    if (!texture || stage >= MAX_STAGES) return D3DERR_INVALIDCALL;
    *texture = textures_[stage];
    // An empty stage gives null with success, so callers must test the pointer and not just the
    // result.
    if (*texture) (*texture)->AddRef();
    return D3D_OK;
}

// Software vertex processing can be switched only on a device created for mixed processing.
HRESULT Device::SetSoftwareVertexProcessing(bool software) {
    // On a mixed device the mode can be changed at any time. On the others, asking for the mode it
    // was created with succeeds and changes nothing, and asking for the opposite one fails.
    if (creation_.BehaviorFlags & CREATE_MIXED_VERTEXPROCESSING) {
        softwareVp_ = software;
        return D3D_OK;
    }
    bool createdSoftware = (creation_.BehaviorFlags & CREATE_SOFTWARE_VERTEXPROCESSING) != 0;
    return software == createdSoftware ? D3D_OK : D3DERR_INVALIDCALL;
}

// ---- drawing ----------------------------------------------------------------------------------

HRESULT Device::SetFVF(uint32_t fvf) {
    // The vertex format and the declaration replace each other: setting a format drops the
    // declaration, which Draw would otherwise prefer. The format itself is not examined until Draw
    // decodes it.
    fvf_ = fvf;
    SetRef<VertexDeclaration>(declaration_, nullptr);
    return D3D_OK;
}

HRESULT Device::CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** decl) {
    if (!decl) return D3DERR_INVALIDCALL;
    *decl = nullptr;
    // The check also collects the elements into the list, which is then moved into the new object,
    // so the caller's array is not needed afterwards.
    std::vector<VertexElement> list;
    if (!ValidDeclaration(elements, &list)) return D3DERR_INVALIDCALL;
    *decl = new VertexDeclaration(std::move(list));
    return D3D_OK;
}

HRESULT Device::SetVertexDeclaration(VertexDeclaration* decl) {
    SetRef(declaration_, decl);
    // A real declaration clears the format. Passing null leaves the format alone, so after a
    // declaration has been set and removed it is still 0, and SetFVF has to be called again.
    if (decl) fvf_ = 0;
    return D3D_OK;
}

HRESULT Device::GetVertexDeclaration(VertexDeclaration** decl) {
    if (!decl) return D3DERR_INVALIDCALL;
    *decl = declaration_;
    if (declaration_) declaration_->AddRef();
    return D3D_OK;
}

HRESULT Device::SetVertexShader(VertexShader* shader) {
    // Null returns to the fixed-function path, which ProcessVertices takes whenever no shader is
    // set.
    SetRef(vertexShader_, shader);
    return D3D_OK;
}

HRESULT Device::GetVertexShader(VertexShader** shader) {
    if (!shader) return D3DERR_INVALIDCALL;
    *shader = vertexShader_;
    if (vertexShader_) vertexShader_->AddRef();
    return D3D_OK;
}

HRESULT Device::SetPixelShader(PixelShader* shader) {
    // There are no pixel shaders on this device: unbinding succeeds, and binding one fails.
    return shader ? D3DERR_INVALIDCALL : D3D_OK;
}

// Maps a transform state to its 16 floats, or null for one the device does not keep, which both
// callers turn into D3DERR_INVALIDCALL.
float* Device::TransformSlot(uint32_t state) {
    switch (state) {
        case TS_WORLD:
            return world_;
        case TS_VIEW:
            return view_;
        case TS_PROJECTION:
            return projection_;
        default:
            return nullptr;
    }
}

HRESULT Device::SetTransform(uint32_t state, const float* matrix) {
    float* slot = TransformSlot(state);
    if (!slot || !matrix) return D3DERR_INVALIDCALL;
    // The matrix is copied, so the caller may reuse its own. The combined matrix is worked out
    // anew by each draw that needs it.
    std::copy(matrix, matrix + 16, slot);
    return D3D_OK;
}

HRESULT Device::GetTransform(uint32_t state, float* matrix) const {
    // The cast only lets this const getter share the lookup; the slot is read, not written.
    const float* slot = const_cast<Device*>(this)->TransformSlot(state);
    if (!slot || !matrix) return D3DERR_INVALIDCALL;
    std::copy(slot, slot + 16, matrix);
    return D3D_OK;
}

HRESULT Device::GetFVF(uint32_t* fvf) const {
    if (!fvf) return D3DERR_INVALIDCALL;
    *fvf = fvf_;
    return D3D_OK;
}

HRESULT Device::SetIndices(IndexBuffer* indices) {
    SetRef(indices_, indices);
    return D3D_OK;
}

HRESULT Device::GetIndices(IndexBuffer** indices) {
    if (!indices) return D3DERR_INVALIDCALL;
    *indices = indices_;
    if (indices_) indices_->AddRef();
    return D3D_OK;
}

HRESULT Device::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset,
                                uint32_t stride) {
    // Only stream 0 exists. A null buffer unbinds it, and offset and stride are stored unchecked
    // because the draw calls test them against the buffer's length.
    if (stream != 0) return D3DERR_INVALIDCALL;
    SetRef(stream_, buffer);
    streamOffset_ = offset;
    streamStride_ = stride;
    return D3D_OK;
}

// The states of a draw call, all but the target's pixels (s->target), which the caller takes
// once it knows whether the draw overwrites a pending clear.
void Device::BuildDrawState(DrawState* s) {
    Surface* rt = renderTarget_;
    // Left null on purpose: taking the pixels for writing would use up a pending clear, and Draw
    // must first ask whether the call makes that clear needless. TakeTarget fills it in.
    s->target = nullptr;
    s->targetWidth = rt->Width();
    s->targetHeight = rt->Height();
    s->targetAlphaOr = HasNoAlpha(rt->GetFormat()) ? 0xFF000000u : 0;
    s->clipLeft = int32_t(viewport_.X);
    s->clipTop = int32_t(viewport_.Y);
    s->clipRight = int32_t(viewport_.X + viewport_.Width);
    s->clipBottom = int32_t(viewport_.Y + viewport_.Height);
    // The clip rectangle starts as the viewport and can only shrink from here: by the scissor,
    // then the target, then the depth surface. A viewport of 0 to 640 with a scissor of 100 to 200
    // gives 100 to 200.
    if (renderStates_[RS_SCISSORTESTENABLE]) {
        s->clipLeft = std::max(s->clipLeft, scissor_.left);
        s->clipTop = std::max(s->clipTop, scissor_.top);
        s->clipRight = std::min(s->clipRight, scissor_.right);
        s->clipBottom = std::min(s->clipBottom, scissor_.bottom);
    }
    s->clipRight = std::min(s->clipRight, int32_t(rt->Width()));
    s->clipBottom = std::min(s->clipBottom, int32_t(rt->Height()));
    s->blendEnable = renderStates_[RS_ALPHABLENDENABLE] != 0;
    s->srcBlend = renderStates_[RS_SRCBLEND];
    s->destBlend = renderStates_[RS_DESTBLEND];
    s->blendOp = renderStates_[RS_BLENDOP];
    s->blendFactor = renderStates_[RS_BLENDFACTOR];
    s->alphaTest = renderStates_[RS_ALPHATESTENABLE] != 0;
    s->alphaFunc = renderStates_[RS_ALPHAFUNC];
    s->alphaRef = renderStates_[RS_ALPHAREF];
    s->cullMode = renderStates_[RS_CULLMODE];
    s->shadeMode = renderStates_[RS_SHADEMODE];
    s->textureFactor = renderStates_[RS_TEXTUREFACTOR];
    Surface* ds = depthStencil_;
    // Depth testing needs both the state and a bound surface; a missing surface turns the test off
    // and the draw goes on.
    s->zTest = ds && renderStates_[RS_ZENABLE] != ZB_FALSE;
    if (s->zTest) {
        s->depth = ds->Depth();
        s->depthPitch = ds->Width();
        s->zWrite = renderStates_[RS_ZWRITEENABLE] != 0;
        s->zFunc = renderStates_[RS_ZFUNC];
        // A depth surface smaller than the target bounds what can be drawn.
        s->clipRight = std::min(s->clipRight, int32_t(ds->Width()));
        s->clipBottom = std::min(s->clipBottom, int32_t(ds->Height()));
    }
    s->fog = renderStates_[RS_FOGENABLE] != 0;
    s->fogColor = renderStates_[RS_FOGCOLOR];
    s->stageCount = 0;
    for (uint32_t i = 0; i < MAX_TEXTURES; ++i) {
        const uint32_t* ts = stageStates_[i];
        // The first disabled stage ends the chain. With stages 0, 1 and 3 set up and 2 disabled,
        // two stages are used and stage 3 is not looked at.
        if (ts[TSS_COLOROP] == TOP_DISABLE) break;
        StageSetup& st = s->stages[i];
        st.colorOp = ts[TSS_COLOROP];
        st.colorArg1 = ts[TSS_COLORARG1];
        st.colorArg2 = ts[TSS_COLORARG2];
        st.alphaOp = ts[TSS_ALPHAOP];
        st.alphaArg1 = ts[TSS_ALPHAARG1];
        st.alphaArg2 = ts[TSS_ALPHAARG2];
        st.texCoordIndex = ts[TSS_TEXCOORDINDEX];
        SamplerSetup& smp = s->samplers[i];
        // Cleared first because a repeated draw fills the same DrawState again; a stage without a
        // texture must not keep the texels of an earlier pass.
        smp = SamplerSetup{};
        const uint32_t* ss = samplerStates_[i];
        smp.addressU = ss[SAMP_ADDRESSU];
        smp.addressV = ss[SAMP_ADDRESSV];
        smp.border = ss[SAMP_BORDERCOLOR];
        smp.magFilter = ss[SAMP_MAGFILTER];
        smp.minFilter = ss[SAMP_MINFILTER];
        if (textures_[i] && textures_[i]->GetType() == RTYPE_TEXTURE) {
            // Only the top level is sampled, whatever the number of levels.
            Surface* level = static_cast<Texture*>(textures_[i])->Level(0);
            smp.texels = level->ArgbForRead();
            // The surface is kept beside its texels so that RepeatsInOneWalk can tell when a draw
            // samples its own target.
            smp.level = level;
            smp.width = level->Width();
            smp.height = level->Height();
            smp.alphaOr = HasNoAlpha(level->GetFormat()) ? 0xFF000000u : 0;
        }
        s->stageCount = i + 1;
    }
}

// Two triangles need 6 vertices as a list but 4 as a strip or fan. An unknown type gives 0, which
// Draw refuses.
static uint32_t VertexCount(PrimitiveType type, uint32_t primitives) {
    switch (type) {
        case PT_POINTLIST:
            return primitives;
        case PT_LINELIST:
            return primitives * 2;
        case PT_LINESTRIP:
            return primitives + 1;
        case PT_TRIANGLELIST:
            return primitives * 3;
        case PT_TRIANGLESTRIP:
        case PT_TRIANGLEFAN:
            return primitives + 2;
        default:
            return 0;
    }
}

// Each vertex of the call is processed once, however many primitives share it: through the
// emulated vertex shader when one is set, else the fixed-function path (world, view and
// projection; no lighting, the vertex colour stays). Pre-transformed vertices are taken as they
// are.
void Device::ProcessVertices(const VertexLayout& layout, const uint8_t* data, uint32_t stride,
                             uint32_t first, uint32_t last) {
    // Results are stored from the lowest vertex number on: a call using vertices 100 to 103 fills
    // four slots, and vertex 102 is found in slot 102 - 100 = 2. Every reader of the array has to
    // subtract the same first number.
    processedFirst_ = first;
    processed_.resize(size_t(last - first) + 1);
    VertexInput in;
    bool hasSpecular = layout.color[1].offset >= 0;
    for (uint32_t i = first; i <= last; ++i) {
        Processed& p = processed_[i - first];
        layout.Decode(data + size_t(i) * stride, &in);
        // Screen positions skip the transform and the clip test. Their zero clip code makes later
        // steps treat them as inside the view volume.
        if (in.pretransformed) {
            FixedFunctionVertex(in, toClip_, hasSpecular, &p.out);
            ScreenFromOutput(p.out, &p.screen);
            p.clip = 0;
            continue;
        }
        if (vertexShader_)
            vertexShader_->Process(in, &p.out);
        else
            FixedFunctionVertex(in, toClip_, hasSpecular, &p.out);
        p.clip = ClipCode(p.out.position);
        // A vertex with a non-zero clip code gets no screen position, and its slot may still hold
        // one from an earlier draw. Whoever reads the screen position must therefore test the clip
        // code first.
        if (p.clip == 0) ProjectVertex(p.out, viewport_, &p.screen);
    }
}

// A triangle wholly inside the near and far planes goes straight to the rasteriser, one wholly
// outside one of them is dropped, and the rest is cut into the fan of the part inside (the
// sides of the view need no cut: the rasteriser's guard band takes those).
void Device::EmitTriangle(uint32_t a, uint32_t b, uint32_t c) {
    const Processed& pa = processed_[a - processedFirst_];
    const Processed& pb = processed_[b - processedFirst_];
    const Processed& pc = processed_[c - processedFirst_];
    // Each bit of a clip code stands for a plane the vertex is beyond. All codes or-ed to 0 means
    // wholly inside; a common bit in the test below means all three lie beyond one plane. Codes 1,
    // 1 and 0 give neither, so that triangle is cut.
    if ((pa.clip | pb.clip | pc.clip) == 0) {
        raster_.DrawTriangle(pa.screen, pb.screen, pc.screen);
        return;
    }
    if (pa.clip & pb.clip & pc.clip) return;
    // The cut works on the untrimmed clip-space outputs, not on screen positions, which outside
    // corners do not have; the new corners are projected afterwards.
    VertexOutput in[3] = {pa.out, pb.out, pc.out}, out[12];
    int n = ClipPolygon(in, 3, out);
    ScreenVertex s[12];
    for (int i = 0; i < n; ++i) ProjectVertex(out[i], viewport_, &s[i]);
    // The cut polygon is drawn as a fan from its first corner: 4 corners give (0, 1, 2) and (0, 2,
    // 3), and fewer than 3 give nothing.
    for (int i = 1; i + 1 < n; ++i) raster_.DrawTriangle(s[0], s[i], s[i + 1]);
}

void Device::EmitLine(uint32_t a, uint32_t b) {
    const Processed& pa = processed_[a - processedFirst_];
    const Processed& pb = processed_[b - processedFirst_];
    if ((pa.clip | pb.clip) == 0) {
        raster_.DrawLine(pa.screen, pb.screen);
        return;
    }
    if (pa.clip & pb.clip) return;
    // A segment is a polygon of two vertices to the clipper: its cut ends come back in order.
    VertexOutput in[2] = {pa.out, pb.out}, out[12];
    int n = ClipPolygon(in, 2, out);
    // A segment that the planes cut away entirely leaves fewer than two ends and is not drawn.
    if (n < 2) return;
    ScreenVertex s[2];
    ProjectVertex(out[0], viewport_, &s[0]);
    ProjectVertex(out[1], viewport_, &s[1]);
    raster_.DrawLine(s[0], s[1]);
}

// Processes the vertices of one draw call, then walks its primitives and hands them to the
// rasteriser.
HRESULT Device::Draw(PrimitiveType type, uint32_t primitiveCount, const uint8_t* data, size_t bytes,
                     uint32_t stride, const IndexBuffer* indices, uint32_t startIndex) {
    // All arguments, vertex ranges and indices are checked before anything is drawn, so a refused
    // call leaves the target as it was. Then the vertices are processed, the states gathered, a
    // needless pending clear dropped, the target taken, and the primitives walked once or several
    // times.
    uint32_t count = VertexCount(type, primitiveCount);
    if (count == 0 || primitiveCount > caps_.MaxPrimitiveCount) return D3DERR_INVALIDCALL;
    if (stride == 0) return D3DERR_INVALIDCALL;
    VertexLayout layout;
    // A declaration takes precedence over the format code; with neither usable the call fails.
    if (declaration_)
        layout.FromDeclaration(declaration_->Elements());
    else if (!layout.FromFvf(fvf_))
        return D3DERR_INVALIDCALL;
    if (layout.position.offset < 0) return D3DERR_INVALIDCALL;
    // The vertex the i-th corner of the call reads: through the index list when there is one.
    auto vertex = [&](uint32_t i) {
        uint32_t index = i;
        // The result of At can be ignored because the loop below has already tested every index of
        // the call, and this is first used after it.
        if (indices) indices->At(startIndex + i, &index);
        return index;
    };
    uint32_t first = 0, last = count - 1;
    if (indices) {
        // Every index must exist and name a vertex of the stream.
        first = UINT32_MAX;
        // Starting from reversed extremes, the loop narrows to the lowest and highest vertex used:
        // indices 7, 4, 9 end as 4 and 9. Everything between is processed too, even a vertex no
        // index names.
        last = 0;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t index = 0;
            // A vertex must fit with its full layout: at stride 24 and size 24, index 10 needs 10
            // * 24 + 24 = 264 bytes.
            if (!indices->At(startIndex + i, &index) ||
                size_t(index) * stride + layout.size > bytes)
                return D3DERR_INVALIDCALL;
            first = std::min(first, index);
            last = std::max(last, index);
        }
    } else if (size_t(count - 1) * stride + layout.size > bytes) {
        // The last vertex needs only its layout's size, not a whole stride, so trailing padding
        // may be missing from the buffer.
        return D3DERR_INVALIDCALL;
    }
    if (coop_ != Coop::Ok) return D3D_OK;  // a lost device draws nothing and says nothing
    // World, view and projection are combined once per call, in that order. Pre-transformed
    // vertices and vertex shaders do not use the product.
    if (!layout.pretransformed && !vertexShader_) {
        float worldView[16];
        d3dx::MatrixMultiply(worldView, world_, view_);
        d3dx::MatrixMultiply(toClip_, worldView, projection_);
    }
    ProcessVertices(layout, data, stride, first, last);
    DrawState state;
    BuildDrawState(&state);
    // This has to come after the vertices are processed, whose screen positions it examines, and
    // before TakeTarget, which would use the pending clear.
    if (renderTarget_->FillPending() && OverwritesTarget(state, type, primitiveCount, vertex))
        renderTarget_->DropFill();
    const Rect region = DrawRegion(type, first, last, state);
    TakeTarget(&state, region);
    uint32_t passes = drawRepeat_;
    int walkTimes = 1;
    // A repeat count above 1 draws the same call that many times. Where each pixel is reached once
    // per pass and its source cannot change, one walk told the count stands in for all the passes.
    if (passes > 1 && RepeatsInOneWalk(state, type, primitiveCount, vertex)) {
        walkTimes = int(passes);
        passes = 1;
    }
    for (uint32_t pass = 0; pass < passes; ++pass) {
        // Each further pass is a call of its own: the target may have been read.
        if (pass > 0) {
            // A texture may be the target itself, so its texels and the target's pixels are
            // fetched again to include what the pass before drew.
            BuildDrawState(&state);
            TakeTarget(&state, region);
        }
        raster_.Begin(state, walkTimes);
        EmitPrimitives(type, count, vertex);
    }
    return D3D_OK;
}

// The target's pixels for a draw. Every pixel a draw writes into a target without alpha gets
// alpha 255, so a target known to have that alpha everywhere still has it after the draw.
void Device::TakeTarget(DrawState* s, const Rect& region) {
    // Whether the alpha is full is asked before the pixels are taken for writing and stated again
    // afterwards, so the knowledge carries over a draw. It applies only to targets without alpha,
    // whose writes force it to 255.
    s->targetAlphaFull = s->targetAlphaOr != 0 && renderTarget_->AlphaFull();
    s->target = renderTarget_->ArgbForWrite(region);
    if (s->targetAlphaFull) renderTarget_->KeepAlphaFull();
}

// Triangles whose vertices all lie inside the clip volume cover no pixel outside the vertices'
// bounds (two pixels are added for the rasteriser's snapping and pixel centres); anything else
// may reach the whole clip rectangle. The target's box of writes since its last clear takes
// this in, so that clearing it again stores only there.
Rect Device::DrawRegion(PrimitiveType type, uint32_t first, uint32_t last,
                        const DrawState& s) const {
    const Rect clip{s.clipLeft, s.clipTop, s.clipRight, s.clipBottom};
    // Points and lines are not measured; they report the whole clip rectangle.
    if (type != PT_TRIANGLELIST && type != PT_TRIANGLESTRIP && type != PT_TRIANGLEFAN) return clip;
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    for (uint32_t i = first; i <= last; ++i) {
        const Processed& v = processed_[i - processedFirst_];
        // A vertex outside has no screen position to measure, and one that is not finite would
        // spoil the bounds, so either falls back to the clip rectangle.
        if (v.clip != 0 || !std::isfinite(v.screen.x) || !std::isfinite(v.screen.y)) return clip;
        minX = std::min(minX, double(v.screen.x));
        minY = std::min(minY, double(v.screen.y));
        maxX = std::max(maxX, double(v.screen.x));
        maxY = std::max(maxY, double(v.screen.y));
    }
    // Clamping is done before the conversion, because turning a double beyond the range of int32_t
    // into one is undefined.
    auto within = [](double v, int32_t lo, int32_t hi) {
        return int32_t(std::clamp(v, double(lo), double(hi)));
    };
    // Corners from x = 10.3 to 20.2 give floor 10 - 2 = 8 and ceil 21 + 2 = 23, cut to the clip
    // rectangle. Too large a region merely costs time, while one too small would miss written
    // pixels.
    return Rect{within(std::floor(minX) - 2, clip.left, clip.right),
                within(std::floor(minY) - 2, clip.top, clip.bottom),
                within(std::ceil(maxX) + 2, clip.left, clip.right),
                within(std::ceil(maxY) + 2, clip.top, clip.bottom)};
}

// Whether every pass of a repeated call gives each pixel the same source: no depth test, the
// target not sampled; and no pixel is reached by two of its primitives: one primitive, or two
// triangles that meet along a shared edge from its two sides (the fill rule gives the edge's
// pixels to one of them), as a quad is drawn.
template <class VertexOf>
bool Device::RepeatsInOneWalk(const DrawState& state, PrimitiveType type, uint32_t primitives,
                              VertexOf vertex) const {
    // With a depth test, the first pass may write depths that change which pixels the second one
    // passes.
    if (state.zTest) return false;
    for (uint32_t i = 0; i < state.stageCount; ++i)
        if (state.samplers[i].level == renderTarget_) return false;
    if (primitives == 1) return true;
    if (primitives != 2) return false;
    uint32_t t[2][3];
    switch (type) {
        case PT_TRIANGLELIST:
            // Corner i goes to triangle i / 3, place i % 3: corner 4 becomes t[1][1].
            for (uint32_t i = 0; i < 6; ++i) t[i / 3][i % 3] = vertex(i);
            break;
        case PT_TRIANGLESTRIP:
            // The same corners and order as EmitPrimitives uses for a strip; the two must stay in
            // step.
            t[0][0] = vertex(0), t[0][1] = vertex(1), t[0][2] = vertex(2);
            t[1][0] = vertex(1), t[1][1] = vertex(3), t[1][2] = vertex(2);
            break;
        case PT_TRIANGLEFAN:
            t[0][0] = vertex(0), t[0][1] = vertex(1), t[0][2] = vertex(2);
            t[1][0] = vertex(0), t[1][1] = vertex(2), t[1][2] = vertex(3);
            break;
        default:
            return false;
    }
    const ScreenVertex* p[2][3];
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 3; ++i) {
            const Processed& v = processed_[t[k][i] - processedFirst_];
            if (v.clip != 0) return false;
            p[k][i] = &v.screen;
        }
    // Positions are compared, not vertex numbers, since a quad drawn as a list usually repeats its
    // shared corners as separate vertices.
    auto same = [](const ScreenVertex* a, const ScreenVertex* b) {
        return a->x == b->x && a->y == b->y;
    };
    // The edge i, i + 1 of the first triangle, found reversed or not in the second.
    for (int i = 0; i < 3; ++i) {
        // a and b are the ends of the edge tried and c is the corner opposite; d, e and f play the
        // same parts in the second triangle.
        const ScreenVertex *a = p[0][i], *b = p[0][(i + 1) % 3], *c = p[0][(i + 2) % 3];
        for (int j = 0; j < 3; ++j) {
            const ScreenVertex *d = p[1][j], *e = p[1][(j + 1) % 3], *f = p[1][(j + 2) % 3];
            if (!((same(a, d) && same(b, e)) || (same(a, e) && same(b, d)))) continue;
            // Sides of the far corners, each well away from the edge (snapping to the
            // rasteriser's subpixels moves a corner by far less than a hundredth of a pixel).
            const double ex = double(b->x) - a->x, ey = double(b->y) - a->y;
            // The cross products below equal the edge's length times the corner's distance from
            // it, so this margin means a hundredth of a pixel at any length. For the edge (0, 0)
            // to (100, 0) it is 1; corners (0, 50) and (100, -50) give 5000 and -5000, opposite
            // sides, and the answer is yes.
            const double margin = 0.01 * std::sqrt(ex * ex + ey * ey);
            const double sc = ex * (double(c->y) - a->y) - ey * (double(c->x) - a->x);
            const double sf = ex * (double(f->y) - a->y) - ey * (double(f->x) - a->x);
            // The first shared edge decides. An edge of no length gives zero for both products and
            // so the answer no.
            return (sc > margin && sf < -margin) || (sc < -margin && sf > margin);
        }
    }
    return false;
}

// Whether the call gives every pixel of the target a colour that does not depend on what the
// target held, so that a clear still pending before it can be left out: a quad drawn as a
// two-triangle fan whose corners make an axis-aligned rectangle over the whole target, with no
// clip rectangle smaller than the target and no test or blend that keeps or reads its pixels.
template <class VertexOf>
bool Device::OverwritesTarget(const DrawState& state, PrimitiveType type, uint32_t primitives,
                              VertexOf vertex) const {
    if (type != PT_TRIANGLEFAN || primitives != 2) return false;
    // The state's clip rectangle already includes viewport, scissor and depth surface, so any of
    // them being smaller than the target rules the shortcut out.
    if (state.clipLeft != 0 || state.clipTop != 0 ||
        state.clipRight != int32_t(renderTarget_->Width()) ||
        state.clipBottom != int32_t(renderTarget_->Height()))
        return false;
    const ScreenVertex* q[4];
    for (uint32_t i = 0; i < 4; ++i) {
        const Processed& v = processed_[vertex(i) - processedFirst_];
        // An outside corner has no screen position for the tests below.
        if (v.clip != 0) return false;
        q[i] = &v.screen;
    }
    // Both must hold: the fan reaches every pixel of the clip rectangle, and nothing in the states
    // lets the old pixels show. A wrong yes would leave the pixels from before the clear visible.
    return Rasterizer::FanFillsClip(state, q) && Rasterizer::IgnoresTarget(state, q);
}

template <class VertexOf>
void Device::EmitPrimitives(PrimitiveType type, uint32_t count, VertexOf vertex) {
    switch (type) {
        case PT_POINTLIST:
            for (uint32_t i = 0; i < count; ++i) {
                const Processed& p = processed_[vertex(i) - processedFirst_];
                // A point has nothing to cut, so one outside the volume is simply dropped.
                if (p.clip == 0) raster_.DrawPoint(p.screen);
            }
            break;
        case PT_LINELIST:
            for (uint32_t i = 0; i + 1 < count; i += 2) EmitLine(vertex(i), vertex(i + 1));
            break;
        case PT_LINESTRIP:
            for (uint32_t i = 1; i < count; ++i) EmitLine(vertex(i - 1), vertex(i));
            break;
        case PT_TRIANGLELIST:
            for (uint32_t i = 0; i + 2 < count; i += 3) {
                // Looks ahead for a whole second triangle. With 9 corners the first pass pairs 0
                // to 5 and advances by 3 here and 3 in the loop header; at 6 no pair is left and
                // the last triangle goes alone.
                if (i + 5 < count) {
                    // Two triangles inside the clip volume, as a sprite's quad is drawn: the
                    // rasteriser may walk them together.
                    const ScreenVertex* p[2][3];
                    bool inside = true;
                    for (uint32_t k = 0; k < 6; ++k) {
                        const Processed& v = processed_[vertex(i + k) - processedFirst_];
                        inside = inside && v.clip == 0;
                        // The address may be of a screen position that was not computed; it is
                        // followed only if all six corners prove to be inside.
                        p[k / 3][k % 3] = &v.screen;
                    }
                    if (inside) {
                        raster_.DrawPair(p[0], p[1]);
                        i += 3;
                        continue;
                    }
                }
                EmitTriangle(vertex(i), vertex(i + 1), vertex(i + 2));
            }
            break;
        case PT_TRIANGLESTRIP:
            // Every other triangle of a strip is wound the other way round: (v1, v3, v2) after
            // (v0, v1, v2), so it still begins with the older of the two vertices it shares,
            // whose colour flat shading takes.
            for (uint32_t i = 2; i < count; ++i) {
                // For i = 2 this gives (0, 1, 2), for i = 3 it gives (1, 3, 2) and for i = 4 it
                // gives (2, 3, 4), so all triangles face the same way for culling.
                if (i % 2 == 0)
                    EmitTriangle(vertex(i - 2), vertex(i - 1), vertex(i));
                else
                    EmitTriangle(vertex(i - 2), vertex(i), vertex(i - 1));
            }
            break;
        case PT_TRIANGLEFAN:
            if (count == 4) {
                // A quad: the rasteriser may walk its two triangles together.
                const Processed* p[4];
                bool inside = true;
                for (uint32_t i = 0; i < 4; ++i) {
                    p[i] = &processed_[vertex(i) - processedFirst_];
                    inside = inside && p[i]->clip == 0;
                }
                if (inside) {
                    raster_.DrawFan(p[0]->screen, p[1]->screen, p[2]->screen, p[3]->screen);
                    break;
                }
            }
            // Also takes a quad with a corner outside the volume, whose triangles are then cut one
            // by one. Four corners give (0, 1, 2) and (0, 2, 3).
            for (uint32_t i = 2; i < count; ++i) EmitTriangle(vertex(0), vertex(i - 1), vertex(i));
            break;
    }
}

HRESULT Device::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
    if (!stream_ || streamOffset_ > stream_->Length()) return D3DERR_INVALIDCALL;
    // With offset 64, start vertex 10 and stride 20 the data begins at byte 264. Draw gets the
    // bytes left from there on and numbers its vertices from 0.
    size_t start = size_t(streamOffset_) + size_t(startVertex) * streamStride_;
    // A start exactly at the end passes here, and Draw then refuses it for having no bytes left.
    if (start > stream_->Length()) return D3DERR_INVALIDCALL;
    return Draw(type, primitiveCount, stream_->Data() + start, stream_->Length() - start,
                streamStride_);
}

HRESULT Device::DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertexIndex, uint32_t,
                                     uint32_t, uint32_t startIndex, uint32_t primitiveCount) {
    if (!stream_ || !indices_ || streamOffset_ > stream_->Length()) return D3DERR_INVALIDCALL;
    // The base vertex may be negative, so the sum is signed and 64 bits wide; only the final byte
    // position has to lie within the buffer. The indices are then checked against the bytes after
    // it. The caller's hint of the vertex range is ignored, as Draw finds the range itself.
    const int64_t base = int64_t(streamOffset_) + int64_t(baseVertexIndex) * streamStride_;
    if (base < 0 || base > int64_t(stream_->Length())) return D3DERR_INVALIDCALL;
    return Draw(type, primitiveCount, stream_->Data() + base, stream_->Length() - size_t(base),
                streamStride_, indices_, startIndex);
}

HRESULT Device::DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                uint32_t stride) {
    if (!vertices) return D3DERR_INVALIDCALL;
    // Drawing from user memory unbinds the stream, as Direct3D does.
    SetRef<VertexBuffer>(stream_, nullptr);
    // Happens before the call is validated, so the stream is unbound even if the draw fails. The
    // index buffer stays bound.
    streamOffset_ = streamStride_ = 0;
    uint32_t count = VertexCount(type, primitiveCount);
    // The byte count is worked out from the call itself, since a bare pointer carries no length:
    // the caller must supply count * stride readable bytes. Two triangles as a list at stride 28
    // make 6 * 28 = 168.
    return Draw(type, primitiveCount, static_cast<const uint8_t*>(vertices), size_t(count) * stride,
                stride);
}

}  // namespace d3d
