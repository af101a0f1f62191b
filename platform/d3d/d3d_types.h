// Constants and plain records of the Direct3D stand-in: formats, pools, usages, states, blend
// factors, vertex formats and the records the device hands out. Numeric values are the ones the
// library and its saved state rely on; one entry a line with its meaning.
#pragma once
#include <cstdint>

#include "platform/win/win.h"

namespace d3d {

using WindowHandle = win::HWND;  // the window a device presents to

// ---- formats ----------------------------------------------------------------------------
using Format = uint32_t;
constexpr uint32_t FourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}
inline constexpr Format FMT_UNKNOWN = 0;
inline constexpr Format FMT_R8G8B8 = 20;
inline constexpr Format FMT_A8R8G8B8 = 21;
inline constexpr Format FMT_X8R8G8B8 = 22;
inline constexpr Format FMT_R5G6B5 = 23;
inline constexpr Format FMT_X1R5G5B5 = 24;
inline constexpr Format FMT_A1R5G5B5 = 25;
inline constexpr Format FMT_A4R4G4B4 = 26;
inline constexpr Format FMT_R3G3B2 = 27;
inline constexpr Format FMT_A8 = 28;
inline constexpr Format FMT_A8R3G3B2 = 29;
inline constexpr Format FMT_X4R4G4B4 = 30;
inline constexpr Format FMT_A2B10G10R10 = 31;
inline constexpr Format FMT_A8B8G8R8 = 32;
inline constexpr Format FMT_X8B8G8R8 = 33;
inline constexpr Format FMT_G16R16 = 34;
inline constexpr Format FMT_A2R10G10B10 = 35;
inline constexpr Format FMT_A16B16G16R16 = 36;
inline constexpr Format FMT_A8P8 = 40;
inline constexpr Format FMT_P8 = 41;
inline constexpr Format FMT_L8 = 50;
inline constexpr Format FMT_A8L8 = 51;
inline constexpr Format FMT_A4L4 = 52;
inline constexpr Format FMT_V8U8 = 60;
inline constexpr Format FMT_L6V5U5 = 61;
inline constexpr Format FMT_X8L8V8U8 = 62;
inline constexpr Format FMT_Q8W8V8U8 = 63;
inline constexpr Format FMT_V16U16 = 64;
inline constexpr Format FMT_A2W10V10U10 = 67;
inline constexpr Format FMT_UYVY = FourCC('U', 'Y', 'V', 'Y');
inline constexpr Format FMT_R8G8_B8G8 = FourCC('R', 'G', 'B', 'G');
inline constexpr Format FMT_YUY2 = FourCC('Y', 'U', 'Y', '2');
inline constexpr Format FMT_G8R8_G8B8 = FourCC('G', 'R', 'G', 'B');
inline constexpr Format FMT_DXT1 = FourCC('D', 'X', 'T', '1');
inline constexpr Format FMT_DXT2 = FourCC('D', 'X', 'T', '2');
inline constexpr Format FMT_DXT3 = FourCC('D', 'X', 'T', '3');
inline constexpr Format FMT_DXT4 = FourCC('D', 'X', 'T', '4');
inline constexpr Format FMT_DXT5 = FourCC('D', 'X', 'T', '5');
inline constexpr Format FMT_D16_LOCKABLE = 70;
inline constexpr Format FMT_D32 = 71;
inline constexpr Format FMT_D15S1 = 73;
inline constexpr Format FMT_D24S8 = 75;
inline constexpr Format FMT_D24X8 = 77;
inline constexpr Format FMT_D24X4S4 = 79;
inline constexpr Format FMT_D16 = 80;
inline constexpr Format FMT_L16 = 81;
inline constexpr Format FMT_D32F_LOCKABLE = 82;
inline constexpr Format FMT_D24FS8 = 83;
inline constexpr Format FMT_INDEX16 = 101;
inline constexpr Format FMT_INDEX32 = 102;
inline constexpr Format FMT_Q16W16V16U16 = 110;
inline constexpr Format FMT_MULTI2_ARGB8 = FourCC('M', 'E', 'T', '1');
inline constexpr Format FMT_R16F = 111;
inline constexpr Format FMT_G16R16F = 112;
inline constexpr Format FMT_A16B16G16R16F = 113;
inline constexpr Format FMT_R32F = 114;
inline constexpr Format FMT_G32R32F = 115;
inline constexpr Format FMT_A32B32G32R32F = 116;
inline constexpr Format FMT_CxV8U8 = 117;

// ---- resources ---------------------------------------------------------------------------
enum Pool : uint32_t {
    POOL_DEFAULT = 0,    // device memory: lost with the device
    POOL_MANAGED = 1,    // kept across a reset
    POOL_SYSTEMMEM = 2,  // plain memory, lockable, not a render source
    POOL_SCRATCH = 3,
};
inline constexpr uint32_t USAGE_RENDERTARGET = 0x1;
inline constexpr uint32_t USAGE_DEPTHSTENCIL = 0x2;
inline constexpr uint32_t USAGE_WRITEONLY = 0x8;
inline constexpr uint32_t USAGE_SOFTWAREPROCESSING = 0x10;
inline constexpr uint32_t USAGE_DYNAMIC = 0x200;

enum ResourceType : uint32_t {
    RTYPE_SURFACE = 1,
    RTYPE_VOLUME = 2,
    RTYPE_TEXTURE = 3,
    RTYPE_VOLUMETEXTURE = 4,
    RTYPE_CUBETEXTURE = 5,
    RTYPE_VERTEXBUFFER = 6,
    RTYPE_INDEXBUFFER = 7,
};

inline constexpr uint32_t LOCK_READONLY = 0x10;
inline constexpr uint32_t LOCK_DISCARD = 0x2000;
inline constexpr uint32_t LOCK_NOOVERWRITE = 0x1000;

// ---- device creation ---------------------------------------------------------------------
enum DevType : uint32_t {
    DEVTYPE_HAL = 1,
    DEVTYPE_REF = 2,
    DEVTYPE_SW = 3,
    DEVTYPE_NULLREF = 4,
};
inline constexpr uint32_t CREATE_FPU_PRESERVE = 0x2;
inline constexpr uint32_t CREATE_MULTITHREADED = 0x4;
inline constexpr uint32_t CREATE_PUREDEVICE = 0x10;
inline constexpr uint32_t CREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
inline constexpr uint32_t CREATE_HARDWARE_VERTEXPROCESSING = 0x40;
inline constexpr uint32_t CREATE_MIXED_VERTEXPROCESSING = 0x80;

enum SwapEffect : uint32_t {
    SWAPEFFECT_DISCARD = 1,
    SWAPEFFECT_FLIP = 2,
    SWAPEFFECT_COPY = 3,
};
inline constexpr uint32_t PRESENTFLAG_LOCKABLE_BACKBUFFER = 0x1;
inline constexpr uint32_t SDK_VERSION = 32;
inline constexpr uint32_t ADAPTER_DEFAULT = 0;

struct PresentParameters {
    uint32_t BackBufferWidth = 0;
    uint32_t BackBufferHeight = 0;
    Format BackBufferFormat = FMT_UNKNOWN;
    uint32_t BackBufferCount = 1;
    uint32_t MultiSampleType = 0;
    uint32_t MultiSampleQuality = 0;
    uint32_t SwapEffect = SWAPEFFECT_DISCARD;
    WindowHandle DeviceWindow = nullptr;
    bool Windowed = true;
    bool EnableAutoDepthStencil = false;
    Format AutoDepthStencilFormat = FMT_UNKNOWN;
    uint32_t Flags = 0;
    uint32_t FullScreen_RefreshRateInHz = 0;
    uint32_t PresentationInterval = 0;
};

struct DeviceCreationParameters {
    uint32_t AdapterOrdinal = 0;
    DevType DeviceType = DEVTYPE_HAL;
    WindowHandle FocusWindow = nullptr;
    uint32_t BehaviorFlags = 0;
};

struct DisplayMode {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t RefreshRate = 0;
    d3d::Format Format = FMT_UNKNOWN;
};

struct AdapterIdentifier {
    char Driver[512] = {};
    char Description[512] = {};
    char DeviceName[32] = {};
    uint32_t DriverVersionHigh = 0;  // product << 16 | version
    uint32_t DriverVersionLow = 0;   // sub-version << 16 | build
    uint32_t VendorId = 0;
    uint32_t DeviceId = 0;
    uint32_t SubSysId = 0;
    uint32_t Revision = 0;
    uint32_t WHQLLevel = 0;
};

// ---- capabilities (bit values as Direct3D 9 defines them) ---------------------------------
inline constexpr uint32_t DEVCAPS_HWTRANSFORMANDLIGHT = 0x10000;
inline constexpr uint32_t DEVCAPS_HWRASTERIZATION = 0x80000;
inline constexpr uint32_t DEVCAPS_PUREDEVICE = 0x100000;

inline constexpr uint32_t PRASTERCAPS_DITHER = 0x1;
inline constexpr uint32_t PRASTERCAPS_ZTEST = 0x10;
inline constexpr uint32_t PRASTERCAPS_SCISSORTEST = 0x1000000;

inline constexpr uint32_t PCMPCAPS_NEVER = 0x1;
inline constexpr uint32_t PCMPCAPS_LESS = 0x2;
inline constexpr uint32_t PCMPCAPS_EQUAL = 0x4;
inline constexpr uint32_t PCMPCAPS_LESSEQUAL = 0x8;
inline constexpr uint32_t PCMPCAPS_GREATER = 0x10;
inline constexpr uint32_t PCMPCAPS_NOTEQUAL = 0x20;
inline constexpr uint32_t PCMPCAPS_GREATEREQUAL = 0x40;
inline constexpr uint32_t PCMPCAPS_ALWAYS = 0x80;

inline constexpr uint32_t PBLENDCAPS_ZERO = 0x1;
inline constexpr uint32_t PBLENDCAPS_ONE = 0x2;
inline constexpr uint32_t PBLENDCAPS_SRCCOLOR = 0x4;
inline constexpr uint32_t PBLENDCAPS_INVSRCCOLOR = 0x8;
inline constexpr uint32_t PBLENDCAPS_SRCALPHA = 0x10;
inline constexpr uint32_t PBLENDCAPS_INVSRCALPHA = 0x20;
inline constexpr uint32_t PBLENDCAPS_DESTALPHA = 0x40;
inline constexpr uint32_t PBLENDCAPS_INVDESTALPHA = 0x80;
inline constexpr uint32_t PBLENDCAPS_DESTCOLOR = 0x100;
inline constexpr uint32_t PBLENDCAPS_INVDESTCOLOR = 0x200;
inline constexpr uint32_t PBLENDCAPS_SRCALPHASAT = 0x400;
inline constexpr uint32_t PBLENDCAPS_BOTHSRCALPHA = 0x800;
inline constexpr uint32_t PBLENDCAPS_BOTHINVSRCALPHA = 0x1000;
inline constexpr uint32_t PBLENDCAPS_BLENDFACTOR = 0x2000;

inline constexpr uint32_t PTEXTURECAPS_PERSPECTIVE = 0x1;
inline constexpr uint32_t PTEXTURECAPS_POW2 = 0x2;
inline constexpr uint32_t PTEXTURECAPS_ALPHA = 0x4;
inline constexpr uint32_t PTEXTURECAPS_SQUAREONLY = 0x20;
inline constexpr uint32_t PTEXTURECAPS_MIPMAP = 0x4000;
inline constexpr uint32_t PTEXTURECAPS_CUBEMAP = 0x800;

inline constexpr uint32_t PTFILTERCAPS_MINFPOINT = 0x100;
inline constexpr uint32_t PTFILTERCAPS_MINFLINEAR = 0x200;
inline constexpr uint32_t PTFILTERCAPS_MINFANISOTROPIC = 0x400;
inline constexpr uint32_t PTFILTERCAPS_MAGFPOINT = 0x1000000;
inline constexpr uint32_t PTFILTERCAPS_MAGFLINEAR = 0x2000000;
inline constexpr uint32_t PTFILTERCAPS_MAGFANISOTROPIC = 0x4000000;

inline constexpr uint32_t PTADDRESSCAPS_WRAP = 0x1;
inline constexpr uint32_t PTADDRESSCAPS_MIRROR = 0x2;
inline constexpr uint32_t PTADDRESSCAPS_CLAMP = 0x4;
inline constexpr uint32_t PTADDRESSCAPS_BORDER = 0x8;
inline constexpr uint32_t PTADDRESSCAPS_INDEPENDENTUV = 0x10;
inline constexpr uint32_t PTADDRESSCAPS_MIRRORONCE = 0x20;

inline constexpr uint32_t STENCILCAPS_KEEP = 0x1;
inline constexpr uint32_t STENCILCAPS_ZERO = 0x2;
inline constexpr uint32_t STENCILCAPS_REPLACE = 0x4;
inline constexpr uint32_t STENCILCAPS_INCRSAT = 0x8;
inline constexpr uint32_t STENCILCAPS_DECRSAT = 0x10;
inline constexpr uint32_t STENCILCAPS_INVERT = 0x20;
inline constexpr uint32_t STENCILCAPS_INCR = 0x40;
inline constexpr uint32_t STENCILCAPS_DECR = 0x80;
inline constexpr uint32_t STENCILCAPS_TWOSIDED = 0x100;

inline constexpr uint32_t MiscCaps_None = 0;

constexpr uint32_t VsVersion(uint32_t major, uint32_t minor) {
    return 0xFFFE0000u | major << 8 | minor;
}
constexpr uint32_t PsVersion(uint32_t major, uint32_t minor) {
    return 0xFFFF0000u | major << 8 | minor;
}

// What a device can do; the fields the library reads, named as Direct3D names them.
struct Caps {
    DevType DeviceType = DEVTYPE_HAL;
    uint32_t AdapterOrdinal = 0;
    uint32_t DevCaps = 0;
    uint32_t RasterCaps = 0;
    uint32_t ZCmpCaps = 0;
    uint32_t SrcBlendCaps = 0;
    uint32_t DestBlendCaps = 0;
    uint32_t AlphaCmpCaps = 0;
    uint32_t TextureCaps = 0;
    uint32_t TextureFilterCaps = 0;
    uint32_t TextureAddressCaps = 0;
    uint32_t MaxTextureWidth = 0;
    uint32_t MaxTextureHeight = 0;
    uint32_t MaxTextureRepeat = 0;
    uint32_t MaxTextureAspectRatio = 0;
    uint32_t MaxAnisotropy = 0;
    float MaxVertexW = 0;
    float GuardBandLeft = 0;
    float GuardBandTop = 0;
    float GuardBandRight = 0;
    float GuardBandBottom = 0;
    uint32_t StencilCaps = 0;
    uint32_t MaxTextureBlendStages = 0;
    uint32_t MaxSimultaneousTextures = 0;
    uint32_t MaxActiveLights = 0;
    uint32_t MaxVertexBlendMatrices = 0;
    uint32_t MaxVertexBlendMatrixIndex = 0;
    float MaxPointSize = 0;
    uint32_t MaxPrimitiveCount = 0;
    uint32_t MaxVertexIndex = 0;
    uint32_t MaxStreams = 0;
    uint32_t VertexShaderVersion = 0;
    uint32_t MaxVertexShaderConst = 0;
    uint32_t PixelShaderVersion = 0;
    uint32_t VS20DynamicFlowControlDepth = 0;
    uint32_t VS20StaticFlowControlDepth = 0;
    bool CanAutoGenMipMap = false;  // the AUTOGENMIPMAP cap of Direct3D's own caps bits
    bool Dither = false;
    bool DepthBias = false;
    bool WBuffer = false;
};

// ---- geometry records --------------------------------------------------------------------
struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
struct Viewport {
    uint32_t X = 0, Y = 0, Width = 0, Height = 0;
    float MinZ = 0.0f, MaxZ = 1.0f;
};
struct LockedRect {
    int32_t Pitch = 0;
    void* pBits = nullptr;
};
struct SurfaceDesc {
    d3d::Format Format = FMT_UNKNOWN;
    ResourceType Type = RTYPE_SURFACE;
    uint32_t Usage = 0;
    d3d::Pool Pool = POOL_DEFAULT;
    uint32_t MultiSampleType = 0;
    uint32_t MultiSampleQuality = 0;
    uint32_t Width = 0;
    uint32_t Height = 0;
};
struct IndexBufferDesc {
    d3d::Format Format = FMT_INDEX16;
    ResourceType Type = RTYPE_INDEXBUFFER;
    uint32_t Usage = 0;
    d3d::Pool Pool = POOL_DEFAULT;
    uint32_t Size = 0;
};
struct VertexBufferDesc {
    d3d::Format Format = 100;  // vertex data
    ResourceType Type = RTYPE_VERTEXBUFFER;
    uint32_t Usage = 0;
    d3d::Pool Pool = POOL_DEFAULT;
    uint32_t Size = 0;
    uint32_t FVF = 0;
};

inline constexpr uint32_t CLEAR_TARGET = 0x1;
inline constexpr uint32_t CLEAR_ZBUFFER = 0x2;
inline constexpr uint32_t CLEAR_STENCIL = 0x4;

// ---- vertex formats ----------------------------------------------------------------------
inline constexpr uint32_t FVF_XYZ = 0x002;
inline constexpr uint32_t FVF_XYZRHW = 0x004;
inline constexpr uint32_t FVF_POSITION_MASK = 0x400E;
inline constexpr uint32_t FVF_NORMAL = 0x010;
inline constexpr uint32_t FVF_PSIZE = 0x020;
inline constexpr uint32_t FVF_DIFFUSE = 0x040;
inline constexpr uint32_t FVF_SPECULAR = 0x080;
inline constexpr uint32_t FVF_TEXCOUNT_MASK = 0xF00;
inline constexpr uint32_t FVF_TEXCOUNT_SHIFT = 8;
constexpr uint32_t FvfTex(uint32_t n) {
    return n << FVF_TEXCOUNT_SHIFT;
}

enum PrimitiveType : uint32_t {
    PT_POINTLIST = 1,
    PT_LINELIST = 2,
    PT_LINESTRIP = 3,
    PT_TRIANGLELIST = 4,
    PT_TRIANGLESTRIP = 5,
    PT_TRIANGLEFAN = 6,
};
// One attribute group of an indexed mesh: its faces (three indices each, from FaceStart x 3)
// and the span of vertices they use.
struct AttributeRange {
    uint32_t AttribId = 0;
    uint32_t FaceStart = 0;
    uint32_t FaceCount = 0;
    uint32_t VertexStart = 0;
    uint32_t VertexCount = 0;
};

// ---- materials ---------------------------------------------------------------------------
struct ColorValue {
    float r = 0, g = 0, b = 0, a = 0;
};
// The colours of a lit surface and the sharpness of its highlights.
struct Material {
    ColorValue Diffuse, Ambient, Specular, Emissive;
    float Power = 0;
};

// ---- transforms --------------------------------------------------------------------------
// The fixed-function matrices, sixteen floats each in row-vector form (the translation is the
// fourth row).
enum TransformStateType : uint32_t {
    TS_VIEW = 2,
    TS_PROJECTION = 3,
    TS_WORLD = 256,
};

// ---- render states -----------------------------------------------------------------------
enum RenderStateType : uint32_t {
    RS_ZENABLE = 7,
    RS_FILLMODE = 8,
    RS_SHADEMODE = 9,
    RS_ZWRITEENABLE = 14,
    RS_ALPHATESTENABLE = 15,
    RS_LASTPIXEL = 16,
    RS_SRCBLEND = 19,
    RS_DESTBLEND = 20,
    RS_CULLMODE = 22,
    RS_ZFUNC = 23,
    RS_ALPHAREF = 24,
    RS_ALPHAFUNC = 25,
    RS_DITHERENABLE = 26,
    RS_ALPHABLENDENABLE = 27,
    RS_FOGENABLE = 28,
    RS_SPECULARENABLE = 29,
    RS_FOGCOLOR = 34,
    RS_FOGTABLEMODE = 35,
    RS_FOGSTART = 36,
    RS_FOGEND = 37,
    RS_FOGDENSITY = 38,
    RS_RANGEFOGENABLE = 48,
    RS_STENCILENABLE = 52,
    RS_STENCILFAIL = 53,
    RS_STENCILZFAIL = 54,
    RS_STENCILPASS = 55,
    RS_STENCILFUNC = 56,
    RS_STENCILREF = 57,
    RS_STENCILMASK = 58,
    RS_STENCILWRITEMASK = 59,
    RS_TEXTUREFACTOR = 60,
    RS_WRAP0 = 128,  // WRAP0..WRAP7 are 128..135
    RS_CLIPPING = 136,
    RS_LIGHTING = 137,
    RS_AMBIENT = 139,
    RS_FOGVERTEXMODE = 140,
    RS_COLORVERTEX = 141,
    RS_LOCALVIEWER = 142,
    RS_NORMALIZENORMALS = 143,
    RS_DIFFUSEMATERIALSOURCE = 145,
    RS_SPECULARMATERIALSOURCE = 146,
    RS_AMBIENTMATERIALSOURCE = 147,
    RS_EMISSIVEMATERIALSOURCE = 148,
    RS_VERTEXBLEND = 151,
    RS_CLIPPLANEENABLE = 152,
    RS_POINTSIZE = 154,
    RS_POINTSIZE_MIN = 155,
    RS_POINTSPRITEENABLE = 156,
    RS_POINTSCALEENABLE = 157,
    RS_POINTSCALE_A = 158,
    RS_POINTSCALE_B = 159,
    RS_POINTSCALE_C = 160,
    RS_MULTISAMPLEANTIALIAS = 161,
    RS_MULTISAMPLEMASK = 162,
    RS_PATCHEDGESTYLE = 163,
    RS_DEBUGMONITORTOKEN = 165,
    RS_POINTSIZE_MAX = 166,
    RS_INDEXEDVERTEXBLENDENABLE = 167,
    RS_COLORWRITEENABLE = 168,
    RS_TWEENFACTOR = 170,
    RS_BLENDOP = 171,
    RS_POSITIONDEGREE = 172,
    RS_NORMALDEGREE = 173,
    RS_SCISSORTESTENABLE = 174,
    RS_SLOPESCALEDEPTHBIAS = 175,
    RS_ANTIALIASEDLINEENABLE = 176,
    RS_MINTESSELLATIONLEVEL = 178,
    RS_MAXTESSELLATIONLEVEL = 179,
    RS_ADAPTIVETESS_X = 180,
    RS_ADAPTIVETESS_Y = 181,
    RS_ADAPTIVETESS_Z = 182,
    RS_ADAPTIVETESS_W = 183,
    RS_ENABLEADAPTIVETESSELLATION = 184,
    RS_TWOSIDEDSTENCILMODE = 185,
    RS_CCW_STENCILFAIL = 186,
    RS_CCW_STENCILZFAIL = 187,
    RS_CCW_STENCILPASS = 188,
    RS_CCW_STENCILFUNC = 189,
    RS_COLORWRITEENABLE1 = 190,
    RS_COLORWRITEENABLE2 = 191,
    RS_COLORWRITEENABLE3 = 192,
    RS_BLENDFACTOR = 193,
    RS_SRGBWRITEENABLE = 194,
    RS_DEPTHBIAS = 195,
    RS_WRAP8 = 198,  // WRAP8..WRAP15 are 198..205
    RS_SEPARATEALPHABLENDENABLE = 206,
    RS_SRCBLENDALPHA = 207,
    RS_DESTBLENDALPHA = 208,
    RS_BLENDOPALPHA = 209,
};
inline constexpr uint32_t RENDER_STATE_SLOTS = 210;  // indexed by state number
inline constexpr uint32_t RENDER_STATE_COUNT = 103;  // states that exist

enum TextureStageStateType : uint32_t {
    TSS_COLOROP = 1,
    TSS_COLORARG1 = 2,
    TSS_COLORARG2 = 3,
    TSS_ALPHAOP = 4,
    TSS_ALPHAARG1 = 5,
    TSS_ALPHAARG2 = 6,
    TSS_BUMPENVMAT00 = 7,
    TSS_BUMPENVMAT01 = 8,
    TSS_BUMPENVMAT10 = 9,
    TSS_BUMPENVMAT11 = 10,
    TSS_TEXCOORDINDEX = 11,
    TSS_BUMPENVLSCALE = 22,
    TSS_BUMPENVLOFFSET = 23,
    TSS_TEXTURETRANSFORMFLAGS = 24,
    TSS_COLORARG0 = 26,
    TSS_ALPHAARG0 = 27,
    TSS_RESULTARG = 28,
    TSS_CONSTANT = 32,
};
inline constexpr uint32_t TSS_SLOTS = 33;

enum SamplerStateType : uint32_t {
    SAMP_ADDRESSU = 1,
    SAMP_ADDRESSV = 2,
    SAMP_ADDRESSW = 3,
    SAMP_BORDERCOLOR = 4,
    SAMP_MAGFILTER = 5,
    SAMP_MINFILTER = 6,
    SAMP_MIPFILTER = 7,
    SAMP_MIPMAPLODBIAS = 8,
    SAMP_MAXMIPLEVEL = 9,
    SAMP_MAXANISOTROPY = 10,
    SAMP_SRGBTEXTURE = 11,
    SAMP_ELEMENTINDEX = 12,
    SAMP_DMAPOFFSET = 13,
};
inline constexpr uint32_t SAMP_SLOTS = 14;
inline constexpr uint32_t MAX_STAGES = 8;    // stages the device keeps states for
inline constexpr uint32_t MAX_TEXTURES = 4;  // stages that sample (the library's four)

// Values of the states above.
enum : uint32_t { ZB_FALSE = 0, ZB_TRUE = 1 };
enum : uint32_t { FILL_POINT = 1, FILL_WIREFRAME = 2, FILL_SOLID = 3 };
enum : uint32_t { SHADE_FLAT = 1, SHADE_GOURAUD = 2 };
enum : uint32_t { CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3 };
enum : uint32_t {
    CMP_NEVER = 1,
    CMP_LESS = 2,
    CMP_EQUAL = 3,
    CMP_LESSEQUAL = 4,
    CMP_GREATER = 5,
    CMP_NOTEQUAL = 6,
    CMP_GREATEREQUAL = 7,
    CMP_ALWAYS = 8,
};
enum : uint32_t {
    BLEND_ZERO = 1,
    BLEND_ONE = 2,
    BLEND_SRCCOLOR = 3,
    BLEND_INVSRCCOLOR = 4,
    BLEND_SRCALPHA = 5,
    BLEND_INVSRCALPHA = 6,
    BLEND_DESTALPHA = 7,
    BLEND_INVDESTALPHA = 8,
    BLEND_DESTCOLOR = 9,
    BLEND_INVDESTCOLOR = 10,
    BLEND_SRCALPHASAT = 11,
    BLEND_BOTHSRCALPHA = 12,
    BLEND_BOTHINVSRCALPHA = 13,
    BLEND_BLENDFACTOR = 14,
    BLEND_INVBLENDFACTOR = 15,
};
enum : uint32_t {
    BLENDOP_ADD = 1,
    BLENDOP_SUBTRACT = 2,
    BLENDOP_REVSUBTRACT = 3,
    BLENDOP_MIN = 4,
    BLENDOP_MAX = 5,
};
enum : uint32_t {
    TOP_DISABLE = 1,
    TOP_SELECTARG1 = 2,
    TOP_SELECTARG2 = 3,
    TOP_MODULATE = 4,
    TOP_MODULATE2X = 5,
    TOP_MODULATE4X = 6,
    TOP_ADD = 7,
};
enum : uint32_t {
    TA_DIFFUSE = 0,
    TA_CURRENT = 1,
    TA_TEXTURE = 2,
    TA_TFACTOR = 3,
    TA_SPECULAR = 4,
    TA_TEMP = 5,
    TA_CONSTANT = 6,
    TA_SELECTMASK = 0xF,
};
enum : uint32_t {
    TADDRESS_WRAP = 1,
    TADDRESS_MIRROR = 2,
    TADDRESS_CLAMP = 3,
    TADDRESS_BORDER = 4,
    TADDRESS_MIRRORONCE = 5,
};
enum : uint32_t {
    TEXF_NONE = 0,
    TEXF_POINT = 1,
    TEXF_LINEAR = 2,
    TEXF_ANISOTROPIC = 3,
};

}  // namespace d3d
