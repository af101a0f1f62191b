// The Direct3D object: the one software adapter, its modes, formats and capabilities, and
// device creation with the checks Direct3D makes.
#include "platform/d3d/d3d_direct3d.h"

#include <cstdio>
#include <cstring>

#include "platform/d3d/d3d_device.h"
#include "platform/d3d/d3d_format.h"
#include "platform/d3d/d3d_test_hooks.h"

namespace d3d {

namespace {

TestHooks g_hooks;
uint32_t g_extraWidth = 0, g_extraHeight = 0;

constexpr uint32_t kDesktopWidth = 1920, kDesktopHeight = 1080, kRefresh = 60;
constexpr uint32_t kMaxTexture = 4096;

bool IsDisplayFormat(Format f) {
    return f == FMT_X8R8G8B8 || f == FMT_R5G6B5 || f == FMT_X1R5G5B5;
}

}  // namespace

TestHooks& GetTestHooks() {
    return g_hooks;
}
void ResetTestHooks() {
    g_hooks = TestHooks{};
}
void ForceDeviceLoss(Device* device) {
    if (device) device->MarkLost();
}

void SetExtraDisplayModeSize(uint32_t width, uint32_t height) {
    g_extraWidth = width;
    g_extraHeight = height;
}

Direct3D* Direct3DCreate9(uint32_t sdkVersion) {
    if (sdkVersion != SDK_VERSION) return nullptr;
    return new Direct3D();
}

// The modes: the usual sizes up to the desktop's, plus the program's window size, each in the
// three display formats.
Direct3D::Direct3D() {
    static const uint32_t sizes[][2] = {{640, 480},  {800, 600},   {1024, 768}, {1280, 720},
                                        {1280, 960}, {1280, 1024}, {1600, 900}, {1920, 1080}};
    for (Format f : {FMT_X8R8G8B8, FMT_X1R5G5B5, FMT_R5G6B5}) {
        for (const auto& s : sizes) modes_.push_back({s[0], s[1], kRefresh, f});
        bool listed = false;
        for (const auto& s : sizes) listed |= s[0] == g_extraWidth && s[1] == g_extraHeight;
        if (g_extraWidth && g_extraHeight && !listed)
            modes_.push_back({g_extraWidth, g_extraHeight, kRefresh, f});
    }
}

HRESULT Direct3D::GetAdapterIdentifier(uint32_t adapter, uint32_t, AdapterIdentifier* id) const {
    if (adapter != 0 || !id) return D3DERR_INVALIDCALL;
    *id = AdapterIdentifier{};
    std::snprintf(id->Driver, sizeof id->Driver, "%s", "quorvel-soft");
    std::snprintf(id->Description, sizeof id->Description, "%s", "Quorvel software rasterizer");
    std::snprintf(id->DeviceName, sizeof id->DeviceName, "%s", "\\\\.\\DISPLAY1");
    id->DriverVersionHigh = 1 << 16 | 0;
    id->DriverVersionLow = 0 << 16 | 1;
    id->WHQLLevel = 0;
    return D3D_OK;
}

uint32_t Direct3D::GetAdapterModeCount(uint32_t adapter, Format format) const {
    if (adapter != 0) return 0;
    uint32_t n = 0;
    for (const DisplayMode& m : modes_) n += m.Format == format;
    return n;
}

HRESULT Direct3D::EnumAdapterModes(uint32_t adapter, Format format, uint32_t index,
                                   DisplayMode* mode) const {
    if (adapter != 0 || !mode) return D3DERR_INVALIDCALL;
    for (const DisplayMode& m : modes_) {
        if (m.Format != format) continue;
        if (index-- == 0) {
            *mode = m;
            return D3D_OK;
        }
    }
    return D3DERR_INVALIDCALL;
}

HRESULT Direct3D::GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) const {
    if (adapter != 0 || !mode) return D3DERR_INVALIDCALL;
    *mode = {kDesktopWidth, kDesktopHeight, kRefresh, FMT_X8R8G8B8};
    return D3D_OK;
}

bool Direct3D::IsDisplayMode(uint32_t width, uint32_t height, Format format) const {
    for (const DisplayMode& m : modes_)
        if (m.Width == width && m.Height == height && m.Format == format) return true;
    return false;
}

HRESULT Direct3D::CheckDeviceFormat(uint32_t adapter, DevType type, Format adapterFormat,
                                    uint32_t usage, ResourceType rtype, Format checkFormat) const {
    if (adapter != 0 || (type != DEVTYPE_HAL && type != DEVTYPE_REF)) return D3DERR_INVALIDCALL;
    if (!IsDisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
    if (usage & USAGE_DEPTHSTENCIL)  // depth surfaces only, not depth textures
        return rtype == RTYPE_SURFACE && IsDepthFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    if (rtype != RTYPE_TEXTURE && rtype != RTYPE_SURFACE) return D3DERR_NOTAVAILABLE;
    if (usage & USAGE_RENDERTARGET)
        return IsRenderTargetFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    return IsStorableFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

Caps Direct3D::SoftwareCaps(DevType type) {
    Caps c;
    c.DeviceType = type;
    c.DevCaps = DEVCAPS_HWRASTERIZATION;  // we rasterise; vertices come transformed
    c.RasterCaps = PRASTERCAPS_SCISSORTEST | PRASTERCAPS_ZTEST;
    c.ZCmpCaps = 0xFF;
    c.AlphaCmpCaps = 0xFF;
    c.SrcBlendCaps = c.DestBlendCaps = 0x3FFF;  // every factor through BLENDFACTOR
    c.TextureCaps = PTEXTURECAPS_PERSPECTIVE | PTEXTURECAPS_ALPHA;
    c.TextureFilterCaps = PTFILTERCAPS_MINFPOINT | PTFILTERCAPS_MINFLINEAR |
                          PTFILTERCAPS_MAGFPOINT | PTFILTERCAPS_MAGFLINEAR;
    c.TextureAddressCaps = PTADDRESSCAPS_WRAP | PTADDRESSCAPS_MIRROR | PTADDRESSCAPS_CLAMP |
                           PTADDRESSCAPS_BORDER | PTADDRESSCAPS_INDEPENDENTUV |
                           PTADDRESSCAPS_MIRRORONCE;
    c.MaxTextureWidth = c.MaxTextureHeight = kMaxTexture;
    c.MaxTextureRepeat = 8192;
    c.MaxTextureAspectRatio = kMaxTexture;
    c.MaxAnisotropy = 1;
    c.MaxVertexW = 0;
    c.GuardBandLeft = c.GuardBandTop = -32768.0f;
    c.GuardBandRight = c.GuardBandBottom = 32768.0f;
    c.StencilCaps = 0;
    c.MaxTextureBlendStages = MAX_TEXTURES;
    c.MaxSimultaneousTextures = MAX_TEXTURES;
    c.MaxPointSize = 1.0f;
    c.MaxPrimitiveCount = 0xFFFFF;
    c.MaxVertexIndex = 0xFFFFFF;
    c.MaxStreams = 1;
    c.VertexShaderVersion = 0;
    c.PixelShaderVersion = 0;
    c.DevCaps = (c.DevCaps | g_hooks.addDevCaps) & ~g_hooks.removeDevCaps;
    return c;
}

HRESULT Direct3D::GetDeviceCaps(uint32_t adapter, DevType type, Caps* caps) const {
    if (adapter != 0 || !caps || (type != DEVTYPE_HAL && type != DEVTYPE_REF))
        return D3DERR_INVALIDCALL;
    *caps = SoftwareCaps(type);
    return D3D_OK;
}

// Creation fails the way Direct3D fails: hardware or mixed vertex processing needs hardware
// transform and lighting, the HAL needs hardware rasterisation, and the presentation
// parameters must describe a back buffer we can make (full screen: one of the display modes).
HRESULT Direct3D::CreateDevice(uint32_t adapter, DevType type, WindowHandle focusWindow,
                               uint32_t behaviorFlags, PresentParameters* params, Device** device) {
    g_hooks.createDeviceCalls++;
    if (!device || !params || adapter != 0) return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (type != DEVTYPE_HAL && type != DEVTYPE_REF) return D3DERR_NOTAVAILABLE;
    uint32_t vp =
        behaviorFlags & (CREATE_SOFTWARE_VERTEXPROCESSING | CREATE_HARDWARE_VERTEXPROCESSING |
                         CREATE_MIXED_VERTEXPROCESSING);
    if (vp != CREATE_SOFTWARE_VERTEXPROCESSING && vp != CREATE_HARDWARE_VERTEXPROCESSING &&
        vp != CREATE_MIXED_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    Caps caps = SoftwareCaps(type);
    if (vp != CREATE_SOFTWARE_VERTEXPROCESSING && !(caps.DevCaps & DEVCAPS_HWTRANSFORMANDLIGHT))
        return D3DERR_INVALIDCALL;
    if (type == DEVTYPE_HAL && !(caps.DevCaps & DEVCAPS_HWRASTERIZATION))
        return D3DERR_NOTAVAILABLE;
    if (g_hooks.failCreate && g_hooks.failCreate(type, behaviorFlags)) return D3DERR_NOTAVAILABLE;
    if (!focusWindow && !params->DeviceWindow) return D3DERR_INVALIDCALL;
    if (params->EnableAutoDepthStencil && !IsDepthFormat(params->AutoDepthStencilFormat))
        return D3DERR_INVALIDCALL;
    PresentParameters pp = *params;
    if (pp.BackBufferFormat == FMT_UNKNOWN && pp.Windowed) pp.BackBufferFormat = FMT_X8R8G8B8;
    if (pp.BackBufferWidth == 0 || pp.BackBufferHeight == 0 || pp.BackBufferWidth > 8192 ||
        pp.BackBufferHeight > 8192 || !IsDisplayFormat(pp.BackBufferFormat))
        return D3DERR_INVALIDCALL;
    if (!pp.Windowed &&
        !IsDisplayMode(pp.BackBufferWidth, pp.BackBufferHeight, pp.BackBufferFormat))
        return D3DERR_INVALIDCALL;
    DeviceCreationParameters cp{adapter, type, focusWindow, behaviorFlags};
    *params = pp;
    *device = new Device(this, cp, caps, pp);
    return D3D_OK;
}

}  // namespace d3d
