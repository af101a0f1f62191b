// The library's device module: the Direct3D object, the device, its cached states, clears,
// presents, screenshots and the lost-device cycle.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/d3d/d3d_device.h"
#include "platform/win/win.h"

// The device's capabilities as the library records them, in this order.
struct VESKDEVICECAPS {
    bool pureDevice, hwTransformAndLight, hwRasterization;
    uint32_t deviceType;
    bool anisotropicMin, anisotropicMag, dither, depthBias, wBuffer, autoGenMipMap;
    // depth tests ALWAYS, EQUAL, GREATER, GREATEREQUAL, LESS, LESSEQUAL, NEVER, NOTEQUAL
    bool zAlways, zEqual, zGreater, zGreaterEqual, zLess, zLessEqual, zNever, zNotEqual;
    // BLENDFACTOR, BOTHINVSRCALPHA, BOTHSRCALPHA, DESTALPHA, DESTCOLOR, INVDESTALPHA,
    // INVDESTCOLOR, INVSRCALPHA, INVSRCCOLOR, ONE, SRCALPHA, SRCALPHASAT, SRCCOLOR, ZERO
    bool srcBlend[14];
    bool destBlend[14];
    bool cubeMap, mipMap, perspective, pow2Only, squareOnly;
    // BORDER, CLAMP, INDEPENDENT, MIRROR, MIRRORONCE, WRAP
    bool addressBorder, addressClamp, addressIndependent, addressMirror, addressMirrorOnce,
        addressWrap;
    uint32_t maxAnisotropy, maxTextureWidth, maxTextureHeight, maxTextureRepeat, maxTextureAspect;
    bool stencilKeep, stencilZero, stencilReplace, stencilIncrSat, stencilDecrSat, stencilInvert,
        stencilIncr, stencilDecr, stencilTwoSided;
    double maxW, guardBandLeft, guardBandTop, guardBandRight, guardBandBottom, maxPointSize;
    uint32_t maxPrimitiveCount, maxVertexIndex, maxTextureStages, maxSimultaneousTextures,
        maxActiveLights, maxVertexBlendMatrices, maxVertexBlendMatrixIndex, vertexShaderVersion,
        pixelShaderVersion, maxVertexShaderConstants, vsDynamicFlowControlDepth,
        vsStaticFlowControlDepth;
};

// A set of states applied in one call (the 3D materials keep one each).
struct VESKRENDERSTATESET {
    uint32_t samplerStates[4][14];  // by sampler-state number
    uint32_t stageStates[4][33];    // by texture-stage-state number
    uint32_t blendMode;             // as Vesk3D::SetBlendMode
    bool alpha, filter, zBuffer, zWrite;
};

class CTexture;

// The format request codes (see Vesk3D::GetFormat).
using VESKFORMAT = uint32_t;

// A library picture (a texture or a surface object) that can be the current render target. It
// binds its own Direct3D surface as render target 0; a device loss takes that surface and the
// reset builds it again, so after a reset the device module binds the object again rather than
// the surface it had. The device module keeps the current one without a reference and lets go
// of it when it is destroyed.
class VeskRenderTarget {
  public:
    VeskRenderTarget() = default;
    VeskRenderTarget(const VeskRenderTarget&) = delete;
    VeskRenderTarget& operator=(const VeskRenderTarget&) = delete;

    // Makes its surface render target 0 of the device; true on success.
    virtual bool SetRenderTarget() = 0;
    // The size of its surface.
    virtual uint32_t GetWidth() = 0;
    virtual uint32_t GetHeight() = 0;

  protected:
    // When it is the current target, the back buffer becomes the target again.
    virtual ~VeskRenderTarget();
};

namespace Vesk3D {

// Creates the Direct3D object and reads the adapter (modes, formats, capabilities); false ends
// the boot after its box.
bool Initialize();
// Creates the device for the window through the fallback chain; false ends the start.
bool Start(win::HWND window, bool windowed);
// Releases the back buffer, the device and the Direct3D object.
void Finalize();
// Resets the device (forced: whatever the cooperative level says) and tells every module.
void ResetDevice(bool forced);
// Presents the frame; a lost device is reset when it can be, then the engine refreshes.
void Present(win::HWND windowOverride = nullptr);

// The device, without adding a reference; null before Start.
d3d::Device* GetDevice();
void GetCaps(VESKDEVICECAPS* caps);
// The first supported format of the code's list (0 when none or code > 15); code 0 gives the
// explicit format unchanged.
d3d::Format GetFormat(VESKFORMAT code, d3d::Format explicitFormat);
// The format's name without its prefix ("UNKNOWN" for 0), in one static buffer, also copied
// with its terminating zero to out when given; an unknown format leaves the previous text.
const char* GetFormatName(d3d::Format format, char* out = nullptr);

// ---- cached states: the device is called only when a value changes ----
void SetRenderState(uint32_t state, uint32_t value);
void SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value);
void SetSamplerState(uint32_t stage, uint32_t type, uint32_t value);
void SetBlendMode(uint32_t mode);  // 0 to 7; others change nothing
// The draw calls that follow are each drawn `times` times over (1: once), with the pixels that
// many calls give; the device blends a quad's pixels that many times in one walk.
void SetDrawRepeat(uint32_t times);
void EnableFilter(bool on);
void EnableAlpha(bool on);
void EnableZBuffer(bool on);
void EnableZWrite(bool on);
void GetDefaultRenderStateSet(VESKRENDERSTATESET* set);
void SetRenderStateSet(const VESKRENDERSTATESET* set);
// Binds a Direct3D texture (a texture object's own, or none) to stage 0 to 3.
void SetTexture(uint32_t stage, d3d::BaseTexture* texture);
// Binds a texture object's Direct3D texture (none while the device is lost, or for null).
void SetTexture(uint32_t stage, CTexture* texture);
void SetTexture(uint32_t stage, std::nullptr_t);

// ---- scene, targets, viewport ----
bool Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil, const d3d::Rect* rect);
bool BeginScene();  // nested: only the outermost call begins the device's scene
void EndScene();
// Makes the object the current render target with a viewport of its size; null goes back to the
// back buffer. After a device reset the current target and viewport are set again.
bool SetRenderTarget(VeskRenderTarget* target);
// A render-target texture object as the current target (kept as the target across a reset).
bool SetRenderTarget(CTexture* texture);
bool SetRenderTarget(std::nullptr_t);
bool ResetRenderTarget();
// Viewport (left, top, right, bottom) or, for null, the whole screen.
void SetViewport(const d3d::Rect* rect);
// Cuts dst to the viewport and moves src's edges in proportion; true when something remains.
bool ClipToViewport(d3d::Rect* dst, d3d::Rect* src);

// ---- back buffer ----
bool LockBackBuffer(void** bits, int* pitch, d3d::Format* format, int* width, int* height);
void UnlockBackBuffer();
// Writes the back buffer as BMP (0), JPEG (1) or PNG (3); false when it could not be written.
bool SaveBackBuffer(const char* fileName, uint32_t imageFileFormat);

// ---- the rest ----
void SetDialogBoxMode(bool on);
void GetFogParameter(float* nearValue, float* farValue, float* third);
bool NeedSoftwareVertexProcessing(uint32_t major, uint32_t minor);
void SelectVertexProcessing(uint32_t major, uint32_t minor);

// ---- 2D primitives ----
// The zoom (centre, scale) and the perspective (vanishing point, depth factor) of every 2D point,
// line, sprite and triangle batch; they apply to vertices pushed afterwards.
void SetPrimitive2DZoom(bool on, float x, float y, float scale);
void SetPrimitive2DPerspective(bool on, float x, float y, float factor);

}  // namespace Vesk3D
