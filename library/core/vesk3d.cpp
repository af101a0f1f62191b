// The library's device module: the state caches, blend modes and switches, format requests,
// targets, viewport and the back buffer (creation, present and reset are in vesk3d_device.cpp).
#include "library/core/vesk3d.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/vesk3d_state.h"
#include "library/core/vesk_texture.h"
#include "platform/d3d/d3d_states.h"
#include "platform/d3dx/d3dx_save.h"
#include "shared/path_resolver.h"

namespace Vesk3D {

using namespace detail;

// The formats the library knows by name, one a line.
const FormatName detail::kFormats[kKnownFormats] = {
    {FMT_R8G8B8, "R8G8B8"},
    {FMT_A8R8G8B8, "A8R8G8B8"},
    {FMT_X8R8G8B8, "X8R8G8B8"},
    {FMT_R5G6B5, "R5G6B5"},
    {FMT_X1R5G5B5, "X1R5G5B5"},
    {FMT_A1R5G5B5, "A1R5G5B5"},
    {FMT_A4R4G4B4, "A4R4G4B4"},
    {FMT_R3G3B2, "R3G3B2"},
    {FMT_A8, "A8"},
    {FMT_A8R3G3B2, "A8R3G3B2"},
    {FMT_X4R4G4B4, "X4R4G4B4"},
    {FMT_A2B10G10R10, "A2B10G10R10"},
    {FMT_A8B8G8R8, "A8B8G8R8"},
    {FMT_X8B8G8R8, "X8B8G8R8"},
    {FMT_G16R16, "G16R16"},
    {FMT_A2R10G10B10, "A2R10G10B10"},
    {FMT_A16B16G16R16, "A16B16G16R16"},
    {FMT_A8P8, "A8P8"},
    {FMT_P8, "P8"},
    {FMT_L8, "L8"},
    {FMT_A8L8, "A8L8"},
    {FMT_A4L4, "A4L4"},
    {FMT_V8U8, "V8U8"},
    {FMT_L6V5U5, "L6V5U5"},
    {FMT_X8L8V8U8, "X8L8V8U8"},
    {FMT_Q8W8V8U8, "Q8W8V8U8"},
    {FMT_V16U16, "V16U16"},
    {FMT_A2W10V10U10, "A2W10V10U10"},
    {FMT_UYVY, "UYVY"},
    {FMT_R8G8_B8G8, "R8G8_B8G8"},
    {FMT_YUY2, "YUY2"},
    {FMT_G8R8_G8B8, "G8R8_G8B8"},
    {FMT_DXT1, "DXT1"},
    {FMT_DXT2, "DXT2"},
    {FMT_DXT3, "DXT3"},
    {FMT_DXT4, "DXT4"},
    {FMT_DXT5, "DXT5"},
    {FMT_D16_LOCKABLE, "D16_LOCKABLE"},
    {FMT_D32, "D32"},
    {FMT_D15S1, "D15S1"},
    {FMT_D24S8, "D24S8"},
    {FMT_D24X8, "D24X8"},
    {FMT_D24X4S4, "D24X4S4"},
    {FMT_D16, "D16"},
    {FMT_D32F_LOCKABLE, "D32F_LOCKABLE"},
    {FMT_D24FS8, "D24FS8"},
    {FMT_L16, "L16"},
    {FMT_Q16W16V16U16, "Q16W16V16U16"},
    {FMT_MULTI2_ARGB8, "MULTI2_ARGB8"},
    {FMT_R16F, "R16F"},
    {FMT_G16R16F, "G16R16F"},
    {FMT_A16B16G16R16F, "A16B16G16R16F"},
    {FMT_R32F, "R32F"},
    {FMT_G32R32F, "G32R32F"},
    {FMT_A32B32G32R32F, "A32B32G32R32F"},
    {FMT_CxV8U8, "CxV8U8"},
};

namespace {

// One buffer shared by all GetFormatName calls, so a returned pointer shows the newest name asked
// for. The longest names in kFormats have 13 characters, such as A32B32G32R32F, which with the
// terminator take 14 of the 32 bytes.
char g_formatName[32];

bool InList(const std::vector<Format>& list, Format f) {
    return std::find(list.begin(), list.end(), f) != list.end();
}

// The order of `wanted` is the preference; the order of `list` plays no part. With a list of D15S1
// and D16 and the wishes D16_LOCKABLE, D16, D15S1 the answer is D16. An empty list gives
// FMT_UNKNOWN.
Format FirstOf(const std::vector<Format>& list, std::initializer_list<Format> wanted) {
    for (Format f : wanted)
        if (InList(list, f)) return f;
    return FMT_UNKNOWN;
}

}  // namespace

namespace detail {

// The one record that the device module's functions read and write: device, caps, state caches,
// current target and viewport. It is built on the first call and handed out by reference, so a
// change made through one caller is seen by the next.
State& S() {
    static State s;
    return s;
}

// Depth stays off: no depth surface exists, so none is as large as the target.
void BindDepthForTarget() {
    // The device is used unchecked here, so callers test it first. Both target switches end with
    // this call, which means that depth settings made through EnableZBuffer or EnableZWrite do not
    // outlast a change of target.
    State& s = S();
    s.device->SetDepthStencilSurface(nullptr);
    SetRenderState(RS_ZENABLE, 0);
    SetRenderState(RS_ZWRITEENABLE, 0);
}

}  // namespace detail

// ---- queries ----------------------------------------------------------------------------------

Device* GetDevice() {
    return S().device;
}

void GetCaps(VESKDEVICECAPS* caps) {
    if (caps) *caps = S().caps;
}

// Turns a request code into a format the device offers, by searching the lists kept in the state;
// `explicitFormat` counts only for code 0. FMT_UNKNOWN means that no candidate is offered or the
// code is not handled, so callers have to test for it.
Format GetFormat(VESKFORMAT code, Format explicitFormat) {
    State& s = S();
    switch (code) {
        case 0:
            return explicitFormat;
        case 1:
            return FirstOf(s.depthFormats, {FMT_D16_LOCKABLE, FMT_D16, FMT_D15S1});
        case 2:
            return FirstOf(s.depthFormats,
                           {FMT_D32, FMT_D24S8, FMT_D24X8, FMT_D24X4S4, FMT_D24FS8});
        case 3:
            // Each candidate here carries stencil bits, which is why D24X8 and D32 from the case
            // above are absent.
            return FirstOf(s.depthFormats, {FMT_D24S8, FMT_D24X4S4, FMT_D24FS8, FMT_D15S1});
        case 4:
            return FirstOf(s.textureFormats, {FMT_DXT1});
        case 5:
            return FirstOf(s.textureFormats, {FMT_DXT3, FMT_DXT1});
        case 6:
            // Falls back to formats with less alpha: a device that offers only DXT1 still gets an
            // answer, but one with at most one bit of alpha.
            return FirstOf(s.textureFormats, {FMT_DXT5, FMT_DXT3, FMT_DXT1});
        case 7:
            // In a window the picture has to suit the desktop's format; otherwise the format comes
            // from the second parameter set.
            return s.windowed ? s.desktopFormat : s.params[1].BackBufferFormat;
        case 8:
            return FirstOf(s.targetFormats, {FMT_A4R4G4B4, FMT_A1R5G5B5, FMT_X1R5G5B5});
        case 9:
            return FirstOf(s.targetFormats, {FMT_A8R8G8B8, FMT_X8R8G8B8});
        case 10:
            return FirstOf(s.targetFormats, {FMT_A32B32G32R32F, FMT_A16B16G16R16F});
        case 11:
            return FirstOf(s.textureFormats, {FMT_A8, FMT_A8R3G3B2, FMT_A8R8G8B8, FMT_A4R4G4B4});
        case 12:
            return FirstOf(s.textureFormats, {FMT_A8R8G8B8});
        case 13:
            return FirstOf(s.textureFormats, {FMT_A4R4G4B4, FMT_A1R5G5B5, FMT_A8R3G3B2});
        case 14:
        case 15: {
            // Code 14 tries the uncompressed requests first, code 15 the compressed ones. The
            // entries are request codes, not formats, and neither 14 nor 15 is among them, so the
            // recursion goes one level deep. The loop's test relies on FMT_UNKNOWN being zero:
            // with code 14 and no A8R8G8B8 on offer, request 12 yields zero and request 13 is
            // tried next.
            const VESKFORMAT order[2][4] = {{12, 13, 6, 5}, {6, 5, 12, 13}};
            for (VESKFORMAT c : order[code - 14])
                if (Format f = GetFormat(c, FMT_UNKNOWN)) return f;
            return FMT_UNKNOWN;
        }
        default:
            return FMT_UNKNOWN;
    }
}

// `out` may be null; otherwise 14 bytes hold any name in the table. The returned text lives in the
// shared buffer, so a caller that keeps it past the next call needs `out`.
const char* GetFormatName(Format format, char* out) {
    if (format == FMT_UNKNOWN) {
        std::snprintf(g_formatName, sizeof g_formatName, "%s", "UNKNOWN");
    } else {
        for (const FormatName& f : kFormats)
            if (f.format == format) std::snprintf(g_formatName, sizeof g_formatName, "%s", f.name);
    }
    // The text and its end only: a caller's buffer need hold no more than the name.
    if (out) std::memcpy(out, g_formatName, std::strlen(g_formatName) + 1);
    return g_formatName;
}

// ---- cached states ------------------------------------------------------------------------------

void SetRenderState(uint32_t state, uint32_t value) {
    State& s = S();
    if (!s.device || state >= RENDER_STATE_SLOTS || s.renderStates[state] == int64_t(value)) return;
    // The cache follows the device only on success; a refused value is therefore sent again the
    // next time it is asked for.
    if (Succeeded(s.device->SetRenderState(state, value))) s.renderStates[state] = value;
}

void SetDrawRepeat(uint32_t times) {
    if (Device* device = S().device) device->SetDrawRepeat(times);
}

// Works like SetRenderState, with one row of cached values per stage. The range checks come before
// the cache is indexed, so a stage or type out of range is ignored without touching memory.
void SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
    State& s = S();
    if (!s.device || stage >= uint32_t(kStages) || type >= TSS_SLOTS ||
        s.stageStates[stage][type] == int64_t(value))
        return;
    if (Succeeded(s.device->SetTextureStageState(stage, type, value)))
        s.stageStates[stage][type] = value;
}

// The same caching rule for sampler states: out-of-range arguments are ignored and a slot changes
// only after the device accepts the value.
void SetSamplerState(uint32_t stage, uint32_t type, uint32_t value) {
    State& s = S();
    if (!s.device || stage >= uint32_t(kStages) || type >= SAMP_SLOTS ||
        s.samplerStates[stage][type] == int64_t(value))
        return;
    if (Succeeded(s.device->SetSamplerState(stage, type, value)))
        s.samplerStates[stage][type] = value;
}

// The factors take effect only while alpha blending is enabled, which EnableAlpha sees to.
// REVSUBTRACT computes destination minus source: in mode 5 a source of 50 over a destination of
// 200 leaves 150. In mode 4 the source is scaled by its alpha before it is taken away.
void SetBlendMode(uint32_t mode) {
    // operation, source, destination; one line a mode
    static const uint32_t kModes[8][3] = {
        {BLENDOP_ADD, BLEND_ONE, BLEND_ZERO},              // 0 copy
        {BLENDOP_ADD, BLEND_SRCALPHA, BLEND_INVSRCALPHA},  // 1 alpha blend
        {BLENDOP_ADD, BLEND_SRCALPHA, BLEND_ONE},          // 2 additive with alpha
        {BLENDOP_ADD, BLEND_ONE, BLEND_ONE},               // 3 additive
        {BLENDOP_REVSUBTRACT, BLEND_SRCALPHA, BLEND_ONE},  // 4 subtractive with alpha
        {BLENDOP_REVSUBTRACT, BLEND_ONE, BLEND_ONE},       // 5 subtractive
        {BLENDOP_ADD, BLEND_ZERO, BLEND_SRCCOLOR},         // 6 multiply
        {BLENDOP_ADD, BLEND_INVDESTCOLOR, BLEND_ZERO},     // 7 invert
    };
    // An unknown mode leaves the current blending as it is, and keeps the table from being read
    // past its eighth row.
    if (mode >= 8) return;
    SetRenderState(RS_BLENDOP, kModes[mode][0]);
    SetRenderState(RS_SRCBLEND, kModes[mode][1]);
    SetRenderState(RS_DESTBLEND, kModes[mode][2]);
}

void EnableFilter(bool on) {
    for (int st = 0; st < kStages; ++st) {
        SetSamplerState(st, SAMP_MAGFILTER, on ? TEXF_LINEAR : TEXF_POINT);
        SetSamplerState(st, SAMP_MINFILTER, on ? TEXF_LINEAR : TEXF_POINT);
    }
    // The offset has to change together with the filter, since linear sampling blends neighbouring
    // texels while point sampling picks one. Setting the sampler states alone would leave texture
    // coordinates computed for the other filter.
    VeskTexture::SetTexelOffset(on ? 0.5f : 0.0f);
}

// The switch governs the alpha test, not blending. When on, pixels with alpha 0 are dropped and
// those with alpha 1 of 255 or more pass. When off, the function and reference keep their old
// values, which do not matter while the test is disabled.
void EnableAlpha(bool on) {
    SetRenderState(RS_ALPHABLENDENABLE, 1);  // blending stays on either way
    SetRenderState(RS_ALPHATESTENABLE, on ? 1 : 0);
    if (on) {
        SetRenderState(RS_ALPHAFUNC, CMP_GREATER);
        SetRenderState(RS_ALPHAREF, 0);
    }
}

void EnableZBuffer(bool on) {
    SetRenderState(RS_ZENABLE, on ? 1 : 0);
}
void EnableZWrite(bool on) {
    SetRenderState(RS_ZWRITEENABLE, on ? 1 : 0);
}

void GetDefaultRenderStateSet(VESKRENDERSTATESET* set) {
    if (set) *set = S().defaultSet;
}

// Goes through the cached setters, so applying a set that is mostly in force costs few device
// calls. Null changes nothing.
void SetRenderStateSet(const VESKRENDERSTATESET* set) {
    if (!set) return;
    SetBlendMode(set->blendMode);
    EnableFilter(set->filter);
    EnableAlpha(set->alpha);
    EnableZBuffer(set->zBuffer);
    EnableZWrite(set->zWrite);
    // These loops run after the switches above, so for a state that both touch, the value stored
    // in the set wins. The texel offset still follows `set->filter`.
    for (int st = 0; st < kStages; ++st) {
        for (uint32_t t : kTextureStageStates) SetTextureStageState(st, t, set->stageStates[st][t]);
        for (const StateDefault& d : kSamplerStates)
            SetSamplerState(st, d.state, set->samplerStates[st][d.state]);
    }
}

// Not cached, unlike the states: each call with a device and a valid stage reaches the device. A
// null texture unbinds the stage.
void SetTexture(uint32_t stage, BaseTexture* texture) {
    State& s = S();
    if (!s.device || stage >= uint32_t(kStages)) return;
    s.device->SetTexture(stage, texture);
}

void SetTexture(uint32_t stage, CTexture* texture) {
    // The cast makes both branches a BaseTexture pointer and so selects the overload above instead
    // of this one again.
    SetTexture(stage, static_cast<BaseTexture*>(texture ? texture->GetTexturePtr() : nullptr));
}

// A bare nullptr converts equally well to either pointer type, so without this overload such a
// call would be ambiguous and not compile.
void SetTexture(uint32_t stage, std::nullptr_t) {
    SetTexture(stage, static_cast<BaseTexture*>(nullptr));
}

// ---- scene, targets, viewport -------------------------------------------------------------------

// Depth and stencil are cleared only where a depth surface exists; none does in this system,
// so a clear that also names them still clears the target instead of failing as a whole.
bool Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil, const Rect* rect) {
    State& s = S();
    if (!s.device) return false;
    flags &= ~(CLEAR_ZBUFFER | CLEAR_STENCIL);
    // A count of 0 goes with the null rectangle and 1 with a given one. Depth and stencil values
    // are still passed, but have no effect once their flags are removed.
    return Succeeded(s.device->Clear(rect ? 1 : 0, rect, flags, colour, z, stencil));
}

// Scenes nest by count: Begin, Begin, End, End takes the depth through 1, 2, 1, 0, and only the
// first and last call reach the device. If the device refuses, the count stays 0 and the caller
// has no scene to end.
bool BeginScene() {
    State& s = S();
    if (!s.device) return false;
    if (s.sceneDepth == 0 && Failed(s.device->BeginScene())) return false;
    s.sceneDepth++;
    return true;
}

void EndScene() {
    State& s = S();
    // A surplus EndScene is ignored here, which keeps the count from going below zero and
    // upsetting the next BeginScene.
    if (!s.device || s.sceneDepth == 0) return;
    if (--s.sceneDepth == 0) s.device->EndScene();
}

// Null means the back buffer. The target binds its own surface first, and only when that succeeds
// are the record, viewport and depth states changed, so a failed bind leaves the module's record
// as it was.
bool SetRenderTarget(VeskRenderTarget* target) {
    State& s = S();
    if (!target) return ResetRenderTarget();
    if (!s.device || !target->SetRenderTarget()) return false;
    s.target = target;
    // The viewport is set to cover the whole new target while the depth range carries over. Going
    // from a 640x480 target to one of 256x128 gives 0, 0, 256, 128; a smaller viewport set before
    // is lost, so SetViewport belongs after the switch.
    s.viewport = {0, 0, target->GetWidth(), target->GetHeight(), s.viewport.MinZ, s.viewport.MaxZ};
    s.device->SetViewport(&s.viewport);
    BindDepthForTarget();
    return true;
}

bool SetRenderTarget(CTexture* texture) {
    // A null texture stays null through the cast and therefore also selects the back buffer.
    return SetRenderTarget(static_cast<VeskRenderTarget*>(texture));
}

bool SetRenderTarget(std::nullptr_t) {
    return ResetRenderTarget();
}

// Returns drawing to the back buffer. Without a device or back buffer, or when the device refuses,
// it returns false and keeps the recorded target and viewport.
bool ResetRenderTarget() {
    State& s = S();
    if (!s.device || !s.backBuffer || Failed(s.device->SetRenderTarget(0, s.backBuffer)))
        return false;
    s.target = nullptr;
    s.viewport = {
        0, 0, s.backBuffer->Width(), s.backBuffer->Height(), s.viewport.MinZ, s.viewport.MaxZ};
    s.device->SetViewport(&s.viewport);
    BindDepthForTarget();
    return true;
}

}  // namespace Vesk3D

// A target destroyed while it is bound must not stay recorded or drawn to. The pointer is cleared
// before the reset because ResetRenderTarget clears it only on success; otherwise a failed reset
// would leave it dangling.
VeskRenderTarget::~VeskRenderTarget() {
    Vesk3D::detail::State& s = Vesk3D::detail::S();
    if (s.target != this) return;
    s.target = nullptr;
    Vesk3D::ResetRenderTarget();
}

namespace Vesk3D {

// Null, an empty or inverted rectangle, or one with a negative corner selects the area of the back
// buffer. The rectangle 10, 20, 110, 70 becomes position 10, 20 and size 100 by 50. Unlike a
// target switch, this puts the depth range back to 0 to 1.
void SetViewport(const Rect* rect) {
    State& s = S();
    if (!s.device || !s.backBuffer) return;
    Viewport v{0, 0, s.backBuffer->Width(), s.backBuffer->Height(), 0.0f, 1.0f};
    if (rect && rect->right > rect->left && rect->bottom > rect->top && rect->left >= 0 &&
        rect->top >= 0)
        v = {uint32_t(rect->left),
             uint32_t(rect->top),
             uint32_t(rect->right - rect->left),
             uint32_t(rect->bottom - rect->top),
             0.0f,
             1.0f};
    // The stored viewport is what ClipToViewport cuts against, so it changes only when the device
    // has taken the new one.
    if (Succeeded(s.device->SetViewport(&v))) s.viewport = v;
}

// Cuts the destination to the stored viewport and trims the source in proportion, so the visible
// part keeps its scale. False means nothing is left to draw or an argument is unusable, and both
// rectangles are then unchanged.
bool ClipToViewport(Rect* dst, Rect* src) {
    if (!dst || !src) return false;
    const Viewport& v = S().viewport;
    int32_t vl = int32_t(v.X), vt = int32_t(v.Y), vr = int32_t(v.X + v.Width),
            vb = int32_t(v.Y + v.Height);
    int32_t dw = dst->right - dst->left, dh = dst->bottom - dst->top;
    if (dw <= 0 || dh <= 0) return false;
    // Source pixels per destination pixel, safe from division by zero after the test above. A
    // mirrored source gives a negative ratio, so its edges still move inwards.
    double sx = double(src->right - src->left) / dw, sy = double(src->bottom - src->top) / dh;
    Rect d = *dst, r = *src;
    // Each edge is worked out from the untouched input, so cutting one side does not disturb
    // another. With a destination from -10 to 90, a source from 0 to 200 and the viewport starting
    // at 0, the ratio is 2 and the source's left edge becomes 20.
    if (d.left < vl) {
        r.left = src->left + int32_t((vl - dst->left) * sx);
        d.left = vl;
    }
    if (d.top < vt) {
        r.top = src->top + int32_t((vt - dst->top) * sy);
        d.top = vt;
    }
    if (d.right > vr) {
        // For a destination from 600 to 700, a source from 0 to 50 and a viewport ending at 640,
        // the 60 hidden pixels take off 30 source pixels: 20 remain for the 40 visible ones. The
        // conversion drops any fraction.
        r.right = src->right - int32_t((dst->right - vr) * sx);
        d.right = vr;
    }
    if (d.bottom > vb) {
        r.bottom = src->bottom - int32_t((dst->bottom - vb) * sy);
        d.bottom = vb;
    }
    // A rectangle wholly outside ends up inverted: 700 to 800 against a right edge of 640 becomes
    // 700 to 640 and is rejected here.
    if (d.left >= d.right || d.top >= d.bottom) return false;
    *dst = d;
    *src = r;
    return true;
}

// ---- back buffer
// ----------------------------------------------------------------------------------

bool LockBackBuffer(void** bits, int* pitch, Format* format, int* width, int* height) {
    State& s = S();
    if (s.backBufferLocked) return true;
    if (!s.device || !s.backBuffer) return false;
    SurfaceDesc desc;
    s.backBuffer->GetDesc(&desc);
    LockedRect lr;
    s.backBufferLocked = Succeeded(s.backBuffer->LockRect(&lr, nullptr, 0));
    if (!s.backBufferLocked) return false;
    if (bits) *bits = lr.pBits;
    if (pitch) *pitch = lr.Pitch;
    if (format) *format = desc.Format;
    if (width) *width = int(desc.Width);
    if (height) *height = int(desc.Height);
    return true;
}

void UnlockBackBuffer() {
    State& s = S();
    // Without a lock held this does nothing, so it may be called on any clean-up path.
    if (!s.backBufferLocked) return;
    s.backBuffer->UnlockRect();
    s.backBufferLocked = false;
}

// The file name is in engine form (Shift-JIS, '\' separators), like every name the engine
// passes; the one path resolver turns it into the system's.
bool SaveBackBuffer(const char* fileName, uint32_t imageFileFormat) {
    State& s = S();
    if (!s.backBuffer || !fileName) return false;
    std::string path;
    if (!QVPath::ToOsPath(fileName, &path)) return false;
    // The two null arguments stand for no palette and no source rectangle, so the whole surface is
    // saved.
    return Succeeded(
        d3dx::SaveSurfaceToFile(path.c_str(), imageFileFormat, s.backBuffer, nullptr, nullptr));
}

// ---- the rest
// -----------------------------------------------------------------------------------------

void SetDialogBoxMode(bool on) {
    if (S().device) S().device->SetDialogBoxMode(on);
}

void GetFogParameter(float* nearValue, float* farValue, float* third) {
    const float* f = S().fog;
    if (nearValue) *nearValue = f[0];
    if (farValue) *farValue = f[1];
    if (third) *third = f[2];
}

bool NeedSoftwareVertexProcessing(uint32_t major, uint32_t minor) {
    const VESKDEVICECAPS& c = S().caps;
    return !c.hwTransformAndLight || VsVersion(major, minor) > c.vertexShaderVersion;
}

void SelectVertexProcessing(uint32_t major, uint32_t minor) {
    State& s = S();
    if (!s.device) return;
    // The reference device uses software processing for every version; the capability test decides
    // only for the other device types.
    bool software = s.caps.deviceType == DEVTYPE_REF || NeedSoftwareVertexProcessing(major, minor);
    s.device->SetSoftwareVertexProcessing(software);
}

}  // namespace Vesk3D
