// The library's device module: adapter enumeration at boot, device creation with its
// fallbacks, the library's initial states, present, and the lost-device reset cycle.
#include <algorithm>
#include <cstdio>

#include "library/3d/camera.h"
#include "library/core/log.h"
#include "library/core/log_texts.h"
#include "library/core/vesk.h"
#include "library/core/vesk3d_state.h"
#include "library/core/vesk_modules.h"
#include "platform/d3d/d3d_states.h"

namespace Vesk3D {

using namespace detail;

namespace {

// Probed in this order by EnumerateAdapter, and the supported ones keep it in s.depthFormats.
const Format kDepthFormats[] = {FMT_D16,     FMT_D32,    FMT_D24S8, FMT_D24X8,
                                FMT_D24X4S4, FMT_D24FS8, FMT_D15S1};

// The text goes through "%s", so a percent sign in it is shown as it stands and not read as a
// format.
void ErrorBox(const char* caption, const char* text) {
    Vesk::MsgBox(win::MB_ICONERROR, caption, "%s", text);
}

// Runs twice: Initialize fills the record from the adapter's capabilities, Start again from the
// created device's. The record is wiped first, so nothing of the earlier reading stays behind.
void FillCaps(const Caps& c, VESKDEVICECAPS* v) {
    *v = VESKDEVICECAPS{};
    // The masked bit becomes a bool by conversion, so any nonzero result is true. A bit as high as
    // 0x10000 still gives true, where a narrower integer field would cut it down to 0.
    v->pureDevice = c.DevCaps & DEVCAPS_PUREDEVICE;
    v->hwTransformAndLight = c.DevCaps & DEVCAPS_HWTRANSFORMANDLIGHT;
    v->hwRasterization = c.DevCaps & DEVCAPS_HWRASTERIZATION;
    v->deviceType = c.DeviceType;
    v->anisotropicMin = c.TextureFilterCaps & PTFILTERCAPS_MINFANISOTROPIC;
    v->anisotropicMag = c.TextureFilterCaps & PTFILTERCAPS_MAGFANISOTROPIC;
    // These four arrive as whole fields of the capabilities, not as bits to mask out.
    v->dither = c.Dither;
    v->depthBias = c.DepthBias;
    v->wBuffer = c.WBuffer;
    v->autoGenMipMap = c.CanAutoGenMipMap;
    v->zAlways = c.ZCmpCaps & PCMPCAPS_ALWAYS;
    v->zEqual = c.ZCmpCaps & PCMPCAPS_EQUAL;
    v->zGreater = c.ZCmpCaps & PCMPCAPS_GREATER;
    v->zGreaterEqual = c.ZCmpCaps & PCMPCAPS_GREATEREQUAL;
    v->zLess = c.ZCmpCaps & PCMPCAPS_LESS;
    v->zLessEqual = c.ZCmpCaps & PCMPCAPS_LESSEQUAL;
    v->zNever = c.ZCmpCaps & PCMPCAPS_NEVER;
    v->zNotEqual = c.ZCmpCaps & PCMPCAPS_NOTEQUAL;
    // Index i must mean the same factor here, in the record's srcBlend and destBlend and in
    // kBlends of LogCaps; an entry moved in one place alone would mislabel the log. One table
    // serves both arrays because Direct3D uses the same bits for source and destination factors.
    static const uint32_t blendBits[14] = {PBLENDCAPS_BLENDFACTOR,  PBLENDCAPS_BOTHINVSRCALPHA,
                                           PBLENDCAPS_BOTHSRCALPHA, PBLENDCAPS_DESTALPHA,
                                           PBLENDCAPS_DESTCOLOR,    PBLENDCAPS_INVDESTALPHA,
                                           PBLENDCAPS_INVDESTCOLOR, PBLENDCAPS_INVSRCALPHA,
                                           PBLENDCAPS_INVSRCCOLOR,  PBLENDCAPS_ONE,
                                           PBLENDCAPS_SRCALPHA,     PBLENDCAPS_SRCALPHASAT,
                                           PBLENDCAPS_SRCCOLOR,     PBLENDCAPS_ZERO};
    for (int i = 0; i < 14; ++i) {
        v->srcBlend[i] = c.SrcBlendCaps & blendBits[i];
        v->destBlend[i] = c.DestBlendCaps & blendBits[i];
    }
    v->cubeMap = c.TextureCaps & PTEXTURECAPS_CUBEMAP;
    v->mipMap = c.TextureCaps & PTEXTURECAPS_MIPMAP;
    v->perspective = c.TextureCaps & PTEXTURECAPS_PERSPECTIVE;
    v->pow2Only = c.TextureCaps & PTEXTURECAPS_POW2;
    v->squareOnly = c.TextureCaps & PTEXTURECAPS_SQUAREONLY;
    v->addressBorder = c.TextureAddressCaps & PTADDRESSCAPS_BORDER;
    v->addressClamp = c.TextureAddressCaps & PTADDRESSCAPS_CLAMP;
    v->addressIndependent = c.TextureAddressCaps & PTADDRESSCAPS_INDEPENDENTUV;
    v->addressMirror = c.TextureAddressCaps & PTADDRESSCAPS_MIRROR;
    v->addressMirrorOnce = c.TextureAddressCaps & PTADDRESSCAPS_MIRRORONCE;
    v->addressWrap = c.TextureAddressCaps & PTADDRESSCAPS_WRAP;
    v->maxAnisotropy = c.MaxAnisotropy;
    v->maxTextureWidth = c.MaxTextureWidth;
    v->maxTextureHeight = c.MaxTextureHeight;
    v->maxTextureRepeat = c.MaxTextureRepeat;
    v->maxTextureAspect = c.MaxTextureAspectRatio;
    v->stencilKeep = c.StencilCaps & STENCILCAPS_KEEP;
    v->stencilZero = c.StencilCaps & STENCILCAPS_ZERO;
    v->stencilReplace = c.StencilCaps & STENCILCAPS_REPLACE;
    v->stencilIncrSat = c.StencilCaps & STENCILCAPS_INCRSAT;
    v->stencilDecrSat = c.StencilCaps & STENCILCAPS_DECRSAT;
    v->stencilInvert = c.StencilCaps & STENCILCAPS_INVERT;
    v->stencilIncr = c.StencilCaps & STENCILCAPS_INCR;
    v->stencilDecr = c.StencilCaps & STENCILCAPS_DECR;
    v->stencilTwoSided = c.StencilCaps & STENCILCAPS_TWOSIDED;
    // The real limits are widened to double, so LogLimits can reach all six through one type of
    // member pointer.
    v->maxW = c.MaxVertexW;
    v->guardBandLeft = c.GuardBandLeft;
    v->guardBandTop = c.GuardBandTop;
    v->guardBandRight = c.GuardBandRight;
    v->guardBandBottom = c.GuardBandBottom;
    v->maxPointSize = c.MaxPointSize;
    v->maxPrimitiveCount = c.MaxPrimitiveCount;
    v->maxVertexIndex = c.MaxVertexIndex;
    v->maxTextureStages = c.MaxTextureBlendStages;
    v->maxSimultaneousTextures = c.MaxSimultaneousTextures;
    v->maxActiveLights = c.MaxActiveLights;
    v->maxVertexBlendMatrices = c.MaxVertexBlendMatrices;
    v->maxVertexBlendMatrixIndex = c.MaxVertexBlendMatrixIndex;
    v->vertexShaderVersion = c.VertexShaderVersion;
    v->pixelShaderVersion = c.PixelShaderVersion;
    v->maxVertexShaderConstants = c.MaxVertexShaderConst;
    v->vsDynamicFlowControlDepth = c.VS20DynamicFlowControlDepth;
    v->vsStaticFlowControlDepth = c.VS20StaticFlowControlDepth;
}

// The capability record's numeric limits.
void LogLimits(const VESKDEVICECAPS& c) {
    // A label with a pointer to a member of the record: a new uint32_t limit needs only one more
    // row in the table, not another log call.
    struct Number {
        const char* name;
        uint32_t VESKDEVICECAPS::*value;
    };
    static const Number kNumbers[] = {
        {"デバイスタイプ", &VESKDEVICECAPS::deviceType},
        {"最大異方性", &VESKDEVICECAPS::maxAnisotropy},
        {"最大テクスチャ幅", &VESKDEVICECAPS::maxTextureWidth},
        {"最大テクスチャ高さ", &VESKDEVICECAPS::maxTextureHeight},
        {"最大テクスチャリピート", &VESKDEVICECAPS::maxTextureRepeat},
        {"最大テクスチャアスペクト比", &VESKDEVICECAPS::maxTextureAspect},
        {"最大プリミティブ数", &VESKDEVICECAPS::maxPrimitiveCount},
        {"最大頂点インデックス", &VESKDEVICECAPS::maxVertexIndex},
        {"最大テクスチャステージ数", &VESKDEVICECAPS::maxTextureStages},
        {"最大同時テクスチャ数", &VESKDEVICECAPS::maxSimultaneousTextures},
        {"最大ライト数", &VESKDEVICECAPS::maxActiveLights},
        {"最大頂点ブレンド行列数", &VESKDEVICECAPS::maxVertexBlendMatrices},
        {"最大頂点ブレンド行列インデックス", &VESKDEVICECAPS::maxVertexBlendMatrixIndex},
        {"頂点シェーダバージョン", &VESKDEVICECAPS::vertexShaderVersion},
        {"ピクセルシェーダバージョン", &VESKDEVICECAPS::pixelShaderVersion},
        {"最大頂点シェーダ定数", &VESKDEVICECAPS::maxVertexShaderConstants},
        {"頂点シェーダ動的フロー制御ネスト", &VESKDEVICECAPS::vsDynamicFlowControlDepth},
        {"頂点シェーダ静的フロー制御ネスト", &VESKDEVICECAPS::vsStaticFlowControlDepth},
    };
    // The same pairing for the double members, which need a table of their own because a member
    // pointer carries the member's type.
    struct Real {
        const char* name;
        double VESKDEVICECAPS::*value;
    };
    static const Real kReals[] = {
        {"最大W", &VESKDEVICECAPS::maxW},
        {"ガードバンド左", &VESKDEVICECAPS::guardBandLeft},
        {"ガードバンド上", &VESKDEVICECAPS::guardBandTop},
        {"ガードバンド右", &VESKDEVICECAPS::guardBandRight},
        {"ガードバンド下", &VESKDEVICECAPS::guardBandBottom},
        {"最大ポイントサイズ", &VESKDEVICECAPS::maxPointSize},
    };
    for (const Number& n : kNumbers) {
        // The dot in n.value binds tighter than .*, so this reads the member of c that n.value
        // points to. Shader versions are printed as raw numbers: a vertex shader 3.0 value,
        // 0xFFFE0300, shows as 4294836992.
        Vesk::Log("　　　%s [ %u ]", n.name, c.*n.value);
        Vesk::LogLineBreak();
    }
    for (const Real& r : kReals) {
        Vesk::Log("　　　%s [ %.1f ]", r.name, c.*r.value);
        Vesk::LogLineBreak();
    }
}

// The dump's line kinds: a bold sub-step, and a detail line under it.
void LogStep(const char* title) {
    Vesk::LogBold("%s", title);
    Vesk::LogLineBreak();
}
// The format must hold exactly one %s for the value; the callers pass literals that do.
void LogDetail(const char* format, const char* value) {
    Vesk::Log(format, value);
    Vesk::LogLineBreak();
}

// The capability record: a line a capability, "○" when the device has it, "×" when not, then
// the numeric limits.
void LogCaps(const VESKDEVICECAPS& c) {
    // Only single bool members fit this table. The two blend arrays have no member pointer per
    // element, so they get their own loops below.
    struct Flag {
        const char* name;
        bool VESKDEVICECAPS::*has;
    };
    static const Flag kFlags[] = {
        {"ピュアデバイス", &VESKDEVICECAPS::pureDevice},
        {"ハードウェア T&L", &VESKDEVICECAPS::hwTransformAndLight},
        {"ハードウェア ラスタライズ", &VESKDEVICECAPS::hwRasterization},
        {"異方性フィルタ MIN", &VESKDEVICECAPS::anisotropicMin},
        {"異方性フィルタ MAG", &VESKDEVICECAPS::anisotropicMag},
        {"ディザ", &VESKDEVICECAPS::dither},
        {"深度バイアス", &VESKDEVICECAPS::depthBias},
        {"Wバッファ", &VESKDEVICECAPS::wBuffer},
        {"ミップマップ自動生成", &VESKDEVICECAPS::autoGenMipMap},
        {"深度テスト ALWAYS", &VESKDEVICECAPS::zAlways},
        {"深度テスト EQUAL", &VESKDEVICECAPS::zEqual},
        {"深度テスト GREATER", &VESKDEVICECAPS::zGreater},
        {"深度テスト GREATEREQUAL", &VESKDEVICECAPS::zGreaterEqual},
        {"深度テスト LESS", &VESKDEVICECAPS::zLess},
        {"深度テスト LESSEQUAL", &VESKDEVICECAPS::zLessEqual},
        {"深度テスト NEVER", &VESKDEVICECAPS::zNever},
        {"深度テスト NOTEQUAL", &VESKDEVICECAPS::zNotEqual},
        {"キューブマップ", &VESKDEVICECAPS::cubeMap},
        {"ミップマップ", &VESKDEVICECAPS::mipMap},
        {"パースペクティブ補正", &VESKDEVICECAPS::perspective},
        {"テクスチャ 2の累乗サイズのみ", &VESKDEVICECAPS::pow2Only},
        {"テクスチャ 正方形のみ", &VESKDEVICECAPS::squareOnly},
        {"テクスチャ BORDER", &VESKDEVICECAPS::addressBorder},
        {"テクスチャ CLAMP", &VESKDEVICECAPS::addressClamp},
        {"テクスチャ INDEPENDENT", &VESKDEVICECAPS::addressIndependent},
        {"テクスチャ MIRROR", &VESKDEVICECAPS::addressMirror},
        {"テクスチャ MIRRORONCE", &VESKDEVICECAPS::addressMirrorOnce},
        {"テクスチャ WRAP", &VESKDEVICECAPS::addressWrap},
        {"ステンシル KEEP", &VESKDEVICECAPS::stencilKeep},
        {"ステンシル ZERO", &VESKDEVICECAPS::stencilZero},
        {"ステンシル REPLACE", &VESKDEVICECAPS::stencilReplace},
        {"ステンシル INCRSAT", &VESKDEVICECAPS::stencilIncrSat},
        {"ステンシル DECRSAT", &VESKDEVICECAPS::stencilDecrSat},
        {"ステンシル INVERT", &VESKDEVICECAPS::stencilInvert},
        {"ステンシル INCR", &VESKDEVICECAPS::stencilIncr},
        {"ステンシル DECR", &VESKDEVICECAPS::stencilDecr},
        {"ステンシル TWOSIDED", &VESKDEVICECAPS::stencilTwoSided},
    };
    // In the order of the record's blend arrays.
    static const char* const kBlends[14] = {
        "BLENDFACTOR",  "BOTHINVSRCALPHA", "BOTHSRCALPHA", "DESTALPHA",   "DESTCOLOR",
        "INVDESTALPHA", "INVDESTCOLOR",    "INVSRCALPHA",  "INVSRCCOLOR", "ONE",
        "SRCALPHA",     "SRCALPHASAT",     "SRCCOLOR",     "ZERO",
    };
    LogStep("　デバイス能力");
    // Both answers are string literals, so the returned pointer stays valid for the log call.
    auto mark = [](bool has) { return has ? "○" : "×"; };
    for (const Flag& f : kFlags) {
        Vesk::Log("　　　[ %s ] %s", mark(c.*f.has), f.name);
        Vesk::LogLineBreak();
    }
    // Source and destination factors are logged in two passes, so each list stays together; both
    // take their labels from kBlends by the same index.
    for (int i = 0; i < 14; ++i) {
        Vesk::Log("　　　[ %s ] ソースブレンド %s", mark(c.srcBlend[i]), kBlends[i]);
        Vesk::LogLineBreak();
    }
    for (int i = 0; i < 14; ++i) {
        Vesk::Log("　　　[ %s ] デストブレンド %s", mark(c.destBlend[i]), kBlends[i]);
        Vesk::LogLineBreak();
    }
    LogLimits(c);
}

// Adapter 0: identifier, desktop mode, the display-mode list, the full-screen records of the
// client size and the supported format lists.
bool EnumerateAdapter() {
    // Fails only when the identifier or the desktop mode cannot be read. An empty mode list or an
    // empty format list still counts as success, so later code must cope with formats that are not
    // there.
    State& s = S();
    AdapterIdentifier id;
    if (Failed(s.d3d->GetAdapterIdentifier(0, 0, &id))) return false;
    LogStep("　アダプター");
    LogDetail("　　　デバイス名 [ %s ]", id.DeviceName);
    LogDetail("　　　ドライバー [ %s ]", id.Driver);
    LogDetail("　　　説明 [ %s ]", id.Description);
    Vesk::Log("　　　製品 [ %u ]", id.DriverVersionHigh >> 16);
    Vesk::LogLineBreak();
    // Each 32-bit half holds two 16-bit parts, the upper one first: a high half of 0x0006000E
    // prints as 6.14, and the low half supplies the last two numbers.
    Vesk::Log("　　　バージョン [ %u.%u.%u.%u ]", id.DriverVersionHigh >> 16,
              id.DriverVersionHigh & 0xFFFF, id.DriverVersionLow >> 16,
              id.DriverVersionLow & 0xFFFF);
    Vesk::LogLineBreak();
    Vesk::Log("　　　WHQLレベル [ %u ]", id.WHQLLevel);
    Vesk::LogLineBreak();
    DisplayMode desktop;
    if (Failed(s.d3d->GetAdapterDisplayMode(0, &desktop))) return false;
    // Kept for two uses: the windowed back buffer takes this format, and the format checks below
    // fall back on it when the client size has no 32-bit full-screen mode.
    s.desktopFormat = desktop.Format;
    LogStep("　現在のディスプレイモード");
    Vesk::Log("　　　[ %u x %u ] [ %uHz ] [ %s ]", desktop.Width, desktop.Height,
              desktop.RefreshRate, GetFormatName(desktop.Format));
    Vesk::LogLineBreak();

    s.modes.clear();
    // The order matters for the full-screen records below. R5G6B5 is listed after X1R5G5B5, so
    // when the client size exists in both, s.full16 ends up as R5G6B5.
    for (Format f : {FMT_X8R8G8B8, FMT_X1R5G5B5, FMT_R5G6B5}) {
        uint32_t n = s.d3d->GetAdapterModeCount(0, f);
        for (uint32_t i = 0; i < n; ++i) {
            DisplayMode m;
            // A mode that cannot be read is passed over, and the rest of the list is still
            // gathered.
            if (Failed(s.d3d->EnumAdapterModes(0, f, i, &m))) continue;
            // Modes that differ only in refresh rate become one entry. 640 x 480 in X8R8G8B8 at
            // 60, 75 and 72 Hz gives a single entry with 75.
            auto same = std::find_if(s.modes.begin(), s.modes.end(), [&](const DisplayMode& o) {
                return o.Width == m.Width && o.Height == m.Height && o.Format == m.Format;
            });
            // A repeated mode only raises the rate of its entry. New modes are added up to 256
            // entries; beyond that they are dropped, while entries already listed can still have
            // their rate raised.
            if (same != s.modes.end())
                same->RefreshRate = std::max(same->RefreshRate, m.RefreshRate);
            else if (s.modes.size() < 256)
                s.modes.push_back(m);
        }
    }
    LogStep("　ディスプレイモード一覧");
    for (const DisplayMode& m : s.modes) {
        Vesk::Log("　　　[ %u x %u ] [ %uHz ]", m.Width, m.Height, m.RefreshRate);
        Vesk::LogLineBreak();
    }
    // 640 x 480 stands for whatever GetScreenInfo leaves unwritten. The window mode is not asked
    // for here, as both kinds of screen are prepared.
    int width = 640, height = 480;
    Vesk::GetScreenInfo(&width, &height, nullptr);
    // Cleared first, so a Format of 0 afterwards means that no mode of the client size was found
    // for that depth.
    s.full16 = s.full32 = DisplayMode{};
    for (const DisplayMode& m : s.modes) {
        if (m.Width != uint32_t(width) || m.Height != uint32_t(height)) continue;
        if (m.Format == FMT_X8R8G8B8)
            s.full32 = m;
        else
            s.full16 = m;  // the last 16-bit mode of the size wins
    }
    LogStep("　フルスクリーンフォーマット");
    // The two names are logged in separate calls because GetFormatName answers in one static
    // buffer; within a single call both would show the same text.
    LogDetail("　　　16BitColor [ %s ]", GetFormatName(s.full16.Format));
    LogDetail("　　　32BitColor [ %s ]", GetFormatName(s.full32.Format));

    // Direct3D judges a format against the display format it will be used with. The 32-bit
    // full-screen format is taken when the client size has one, otherwise the desktop's, and all
    // three lists below rest on that choice.
    Format adapterFormat = s.full32.Format ? s.full32.Format : s.desktopFormat;
    s.textureFormats.clear();
    s.targetFormats.clear();
    s.depthFormats.clear();
    LogStep("　テクスチャフォーマット");
    // The supported formats are collected in the order of kFormats.
    for (const FormatName& known : kFormats) {
        Format f = known.format;
        if (Succeeded(
                s.d3d->CheckDeviceFormat(0, DEVTYPE_HAL, adapterFormat, 0, RTYPE_TEXTURE, f))) {
            s.textureFormats.push_back(f);
            LogDetail("　　　[ %s ]", GetFormatName(f));
        }
    }
    LogStep("　レンダーターゲットフォーマット");
    // The same candidates are asked again with the render-target usage, as a format that can be
    // sampled cannot always be drawn to. One format may well stand in both lists.
    for (const FormatName& known : kFormats) {
        Format f = known.format;
        if (Succeeded(s.d3d->CheckDeviceFormat(0, DEVTYPE_HAL, adapterFormat, USAGE_RENDERTARGET,
                                               RTYPE_TEXTURE, f))) {
            s.targetFormats.push_back(f);
            LogDetail("　　　[ %s ]", GetFormatName(f));
        }
    }
    LogStep("　深度フォーマット");
    for (Format f : kDepthFormats) {
        // Depth formats are checked as plain surfaces, not textures, so this list says nothing
        // about sampling a depth buffer.
        if (Succeeded(s.d3d->CheckDeviceFormat(0, DEVTYPE_HAL, adapterFormat, USAGE_DEPTHSTENCIL,
                                               RTYPE_SURFACE, f))) {
            s.depthFormats.push_back(f);
            LogDetail("　　　[ %s ]", GetFormatName(f));
        }
    }
    return true;
}

// Both presentation records, sized to the client size.
void BuildPresentParameters(win::HWND window) {
    // Both records are filled whichever mode starts, index 0 for windowed and 1 for full screen,
    // so ResetDevice can change the mode by picking the other one.
    State& s = S();
    int width = 640, height = 480;
    Vesk::GetScreenInfo(&width, &height, nullptr);
    for (int full = 0; full < 2; ++full) {
        PresentParameters& p = s.params[full];
        p = PresentParameters{};
        p.BackBufferWidth = uint32_t(width);
        p.BackBufferHeight = uint32_t(height);
        // 32-bit in both modes: the pictures are composed and read back (screen captures,
        // locks) in X8R8G8B8, which a 16-bit full-screen buffer would cut down.
        p.BackBufferFormat = full ? s.full32.Format : s.desktopFormat;
        p.BackBufferCount = 1;
        // With this swap effect the back buffer's contents are undefined after a present, so a
        // frame cannot count on the pixels of the one before.
        p.SwapEffect = SWAPEFFECT_DISCARD;
        p.DeviceWindow = window;
        p.Windowed = !full;
        // Direct3D makes no depth buffer of its own; the module binds one through
        // BindDepthForTarget.
        p.EnableAutoDepthStencil = false;
        // Direct3D refuses to lock a back buffer created without this flag, and LockBackBuffer
        // would then fail.
        p.Flags = PRESENTFLAG_LOCKABLE_BACKBUFFER;
        // Zero leaves the rate to the driver in full screen, and it is the only value Direct3D
        // accepts for a window.
        p.FullScreen_RefreshRateInHz = 0;
        p.PresentationInterval = 0;
    }
}

// GetBackBuffer adds a reference, which the state then owns. The old one is released first, and
// the pointer is null before the call so that a failure does not leave a released surface behind.
void FetchBackBuffer() {
    State& s = S();
    if (s.backBuffer) s.backBuffer->Release();
    s.backBuffer = nullptr;
    s.device->GetBackBuffer(0, 0, 0, &s.backBuffer);
}

// The setters compare against these caches, so the caches must hold what the device really has.
// Everything is marked kUnknown first, then the states in the tables are read back.
void ReadCaches() {
    State& s = S();
    std::fill(std::begin(s.renderStates), std::end(s.renderStates), kUnknown);
    for (const StateDefault& d : kRenderStates) {
        uint32_t v;
        // A state that cannot be read stays kUnknown, and RestoreRenderStates leaves it alone
        // instead of sending a made-up value.
        if (Succeeded(s.device->GetRenderState(d.state, &v))) s.renderStates[d.state] = v;
    }
    for (int st = 0; st < kStages; ++st) {
        std::fill(std::begin(s.stageStates[st]), std::end(s.stageStates[st]), kUnknown);
        std::fill(std::begin(s.samplerStates[st]), std::end(s.samplerStates[st]), kUnknown);
        for (uint32_t t : kTextureStageStates) {
            uint32_t v;
            if (Succeeded(s.device->GetTextureStageState(st, t, &v))) s.stageStates[st][t] = v;
        }
        for (const StateDefault& d : kSamplerStates) {
            uint32_t v;
            if (Succeeded(s.device->GetSamplerState(st, d.state, &v)))
                s.samplerStates[st][d.state] = v;
        }
    }
}

// The device starts with the library's states: no lighting, depth or culling, alpha blending
// on, bilinear wrap sampling, stage 0 modulating the texture with the diffuse colour.
void InitRenderStates() {
    State& s = S();
    // The size comes from the back buffer, so FetchBackBuffer must have run before this.
    s.viewport = {0, 0, s.backBuffer->Width(), s.backBuffer->Height(), 1e-25f, 1.0f};
    s.target = nullptr;
    // -1 means no camera, and RestoreRenderStates then applies none.
    s.camera = -1;
    // Must come before the setters below: with values left from an earlier device, a setter could
    // take a state as already set and skip the call.
    ReadCaches();
    SetRenderState(RS_LIGHTING, 0);
    SetRenderState(RS_ZENABLE, 0);
    SetRenderState(RS_ZWRITEENABLE, 0);
    SetRenderState(RS_ALPHABLENDENABLE, 1);
    SetRenderState(RS_ALPHATESTENABLE, 0);
    SetRenderState(RS_CULLMODE, CULL_NONE);
    for (int st = 0; st < kStages; ++st) {
        SetSamplerState(st, SAMP_ADDRESSU, TADDRESS_WRAP);
        SetSamplerState(st, SAMP_ADDRESSV, TADDRESS_WRAP);
        SetSamplerState(st, SAMP_MAGFILTER, TEXF_LINEAR);
        SetSamplerState(st, SAMP_MINFILTER, TEXF_LINEAR);
        SetSamplerState(st, SAMP_MIPFILTER, TEXF_LINEAR);
        // At this point the limit is still the adapter's, since Start reads the device's own
        // capabilities only later. It has no effect until a filter is set to anisotropic.
        SetSamplerState(st, SAMP_MAXANISOTROPY, s.caps.maxAnisotropy);
        // Modulating multiplies the two arguments, so a texture value of 0.5 with a diffuse value
        // of 0.5 gives 0.25. The disabled stage 1 ends the chain, but the arguments are set on
        // every stage, so switching one on later needs only its operations.
        SetTextureStageState(st, TSS_COLOROP, st == 0 ? TOP_MODULATE : TOP_DISABLE);
        SetTextureStageState(st, TSS_ALPHAOP, st == 0 ? TOP_MODULATE : TOP_DISABLE);
        SetTextureStageState(st, TSS_COLORARG1, TA_TEXTURE);
        SetTextureStageState(st, TSS_ALPHAARG1, TA_TEXTURE);
        SetTextureStageState(st, TSS_COLORARG2, TA_DIFFUSE);
        SetTextureStageState(st, TSS_ALPHAARG2, TA_DIFFUSE);
    }
    // A snapshot of the caches, so it must follow the calls above to contain the library's values.
    // The set has no mark for an unread state, so kUnknown is stored as 0.
    VESKRENDERSTATESET& d = s.defaultSet;
    d = VESKRENDERSTATESET{};
    for (int st = 0; st < kStages; ++st) {
        for (uint32_t i = 0; i < SAMP_SLOTS; ++i)
            d.samplerStates[st][i] =
                s.samplerStates[st][i] == kUnknown ? 0 : uint32_t(s.samplerStates[st][i]);
        for (uint32_t i = 0; i < TSS_SLOTS; ++i)
            d.stageStates[st][i] =
                s.stageStates[st][i] == kUnknown ? 0 : uint32_t(s.stageStates[st][i]);
    }
    d.blendMode = 0;
    // These flags are set directly and not derived from the caches: the set has depth testing and
    // depth writing on, although the device itself starts with both off.
    d.alpha = d.filter = d.zBuffer = d.zWrite = true;
}

// After creation and after each reset: the current target object bound again (by now it has
// built its surface anew, pixels and all), the current viewport, every cached state sent again,
// and the back buffer cleared when it is the target.
void RestoreRenderStates() {
    State& s = S();
    // Covers the full size given but keeps the depth range of the current viewport.
    auto whole = [&s](uint32_t width, uint32_t height) {
        return Viewport{0, 0, width, height, s.viewport.MinZ, s.viewport.MaxZ};
    };
    if (s.target && !s.target->SetRenderTarget()) {
        // A target that could not be built again gives way to the whole back buffer.
        s.target = nullptr;
        // Without a back buffer there is no size to take, and the old viewport is kept.
        if (s.backBuffer) s.viewport = whole(s.backBuffer->Width(), s.backBuffer->Height());
    }
    // The target goes first because binding one makes Direct3D reset the viewport to the target's
    // full size; a viewport set earlier would be lost.
    if (!s.target) s.device->SetRenderTarget(0, s.backBuffer);
    // Direct3D rejects a viewport that reaches outside the target: one of 800 x 600 kept from
    // before fails on a back buffer that is now 640 x 480, and the code below makes it 640 x 480.
    if (Failed(s.device->SetViewport(&s.viewport))) {
        // The viewport no longer fits (the screen got smaller): the whole target, as binding
        // it left the device's viewport.
        Viewport v;
        s.device->GetViewport(&v);
        s.viewport = whole(v.Width, v.Height);
        s.device->SetViewport(&s.viewport);
    }
    // Waits until the target is settled, since the fallback above may just have changed it.
    BindDepthForTarget();
    if (s.camera != -1) VeskCamera::Apply(s.camera);
    // These calls go straight to the device, not through the setters. After a reset the device is
    // back at its defaults while the caches still hold the wanted values, so a setter would see no
    // change and send nothing.
    for (const StateDefault& d : kRenderStates)
        if (s.renderStates[d.state] != kUnknown)
            s.device->SetRenderState(d.state, uint32_t(s.renderStates[d.state]));
    for (int st = 0; st < kStages; ++st) {
        for (uint32_t t : kTextureStageStates)
            if (s.stageStates[st][t] != kUnknown)
                s.device->SetTextureStageState(st, t, uint32_t(s.stageStates[st][t]));
        for (const StateDefault& d : kSamplerStates)
            if (s.samplerStates[st][d.state] != kUnknown)
                s.device->SetSamplerState(st, d.state, uint32_t(s.samplerStates[st][d.state]));
    }
    // A texture target kept its pixels across the reset; only a fresh back buffer is cleared.
    if (!s.target) s.device->Clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0);
}

// Any type other than the reference device is named as HAL; the chain in Start uses just these
// two.
const char* DevTypeName(DevType t) {
    return t == DEVTYPE_REF ? "D3DDEVTYPE_REF" : "D3DDEVTYPE_HAL";
}
// Takes the flags as they stand in the pairs of Start, before CREATE_MULTITHREADED is added.
const char* VpName(uint32_t flags) {
    return flags & CREATE_MIXED_VERTEXPROCESSING ? "D3DCREATE_MIXED_VERTEXPROCESSING"
                                                 : "D3DCREATE_SOFTWARE_VERTEXPROCESSING";
}

}  // namespace

// ---- boot and start -----------------------------------------------------------------------

bool Initialize() {
    State& s = S();
    Vesk::LogTitle("Vesk3Dクラスの初期化");
    Vesk::LogLineBreak();
    int width = 640, height = 480;
    Vesk::GetScreenInfo(&width, &height, nullptr);
    // Passed on before the Direct3D object exists, and so before EnumerateAdapter searches the
    // modes for this same size.
    SetExtraDisplayModeSize(uint32_t(width), uint32_t(height));
    // The stand-in is linked in: there is no DLL to load or entry point to look up.
    s.d3d = Direct3DCreate9(SDK_VERSION);
    if (!s.d3d) {
        Vesk::LogRed("Direct3Dオブジェクトの生成に失敗");
        Vesk::LogLineBreak();
        Vesk::LogRed("　　　DirectX9cが正しくインストールされているか確認して下さい");
        Vesk::LogLineBreak();
        ErrorBox("Vesk3D",
                 "Direct3Dオブジェクトの生成に失敗\nDirectX9cが正しくインストールされているか\n確認"
                 "して下さい");
        ErrorBox("Vesk3D", "アダプターの初期化に失敗");
        return false;
    }
    // The capabilities are read only once the enumeration has succeeded; a failure of either shows
    // the same box.
    if (!EnumerateAdapter() || Failed(s.d3d->GetDeviceCaps(0, DEVTYPE_HAL, &s.deviceCaps))) {
        ErrorBox("Vesk3D", "アダプターの初期化に失敗");
        return false;
    }
    // Start relies on this record to choose its entry into the fallback chain.
    FillCaps(s.deviceCaps, &s.caps);
    LogCaps(s.caps);
    return true;
}

// The fallback chain: (HAL, mixed), (HAL, software), (REF, software), entered further down
// when the adapter lacks hardware transform and lighting or hardware rasterisation.
bool Start(win::HWND window, bool windowed) {
    State& s = S();
    // Without a successful Direct3DCreate9 in Initialize there is nothing to create a device from.
    if (!s.d3d) return false;
    Vesk::LogTitle("Vesk3Dクラスの起動");
    Vesk::LogLineBreak();
    s.window = window;
    s.windowed = windowed;
    BuildPresentParameters(window);
    PresentParameters pp = s.params[windowed ? 0 : 1];
    Vesk::Log("　Direct3Dデバイスの生成");
    Vesk::LogLineBreak();
    struct Pair {
        DevType type;
        uint32_t flags;
    } pairs[3] = {{DEVTYPE_HAL, CREATE_MIXED_VERTEXPROCESSING},
                  {DEVTYPE_HAL, CREATE_SOFTWARE_VERTEXPROCESSING},
                  {DEVTYPE_REF, CREATE_SOFTWARE_VERTEXPROCESSING}};
    // Lacking hardware rasterisation leaves only the reference device. With rasterisation but no
    // transform and lighting the start is at 1, so HAL with software processing is tried, then
    // REF.
    int first = !s.caps.hwRasterization ? 2 : !s.caps.hwTransformAndLight ? 1 : 0;
    HRESULT hr = E_FAIL;
    for (int i = first; i < 3 && !s.device; ++i) {
        // CreateDevice may write into the parameters it is given, so each attempt gets a new copy
        // and a failed one cannot alter the next.
        PresentParameters attempt = pp;
        // The multithreaded flag makes Direct3D guard its calls with a lock; it is added to every
        // attempt.
        hr = s.d3d->CreateDevice(0, pairs[i].type, window, pairs[i].flags | CREATE_MULTITHREADED,
                                 &attempt, &s.device);
        if (Succeeded(hr)) {
            Vesk::Log("　　　Direct3Dデバイスを [ %s ] [ %s ] で生成", DevTypeName(pairs[i].type),
                      VpName(pairs[i].flags));
            Vesk::LogLineBreak();
        } else {
            // The loop goes on only while s.device is null, so a failed attempt must leave it
            // null.
            s.device = nullptr;
        }
    }
    // The error text is that of the last attempt; the failures before it are not logged.
    if (!s.device) {
        Vesk::LogRed("　　　エラー：デバイスの作成に失敗 [ %s ]", GetErrorText(hr));
        Vesk::LogLineBreak();
        Vesk::LogRed(
            "　　　　　　：DirectX側のエラーで無い場合は他のソフトがビデオカードを占有してる可能性"
            "があります。");
        Vesk::LogLineBreak();
        return false;
    }
    // Bytes to megabytes: 268435456 >> 20 gives 256.
    Vesk::Log("　推定残テクスチャメモリ容量 <%dMB>", int(s.device->GetAvailableTextureMem() >> 20));
    Vesk::LogLineBreak();
    // The order is fixed: InitRenderStates needs the back buffer's size and fills the caches, then
    // RestoreRenderStates binds the back buffer and sends what the caches hold.
    FetchBackBuffer();
    s.sceneDepth = 0;
    s.backBufferLocked = false;
    InitRenderStates();
    RestoreRenderStates();
    // The chain may have ended on another kind of device than the adapter query described, so the
    // created device's own capabilities replace the earlier ones.
    s.device->GetDeviceCaps(&s.deviceCaps);
    FillCaps(s.deviceCaps, &s.caps);
    LogStep("　デバイス能力");
    LogLimits(s.caps);
    return true;
}

void Finalize() {
    State& s = S();
    Vesk::LogTitle("Vesk3Dクラスの解放");
    Vesk::LogLineBreak();
    // Released from the inside out: the back buffer belongs to the device, and the device to the
    // Direct3D object. Each step is guarded and leaves null, so this also works after a failed
    // start or when called twice.
    if (s.backBuffer) s.backBuffer->Release();
    s.backBuffer = nullptr;
    if (s.device) {
        s.device->Release();
        Vesk::Log("Direct3Dデバイスを解放");
        Vesk::LogLineBreak();
    }
    s.device = nullptr;
    if (s.d3d) {
        s.d3d->Release();
        Vesk::Log("Direct3Dオブジェクトを解放");
        Vesk::LogLineBreak();
    }
    s.d3d = nullptr;
    Vesk::Log("DLLを解放");
    Vesk::LogLineBreak();
    // Only forgotten, not released, since the module holds no reference to its target.
    s.target = nullptr;
    s.sceneDepth = 0;
    s.backBufferLocked = false;
}

// ---- present and reset ------------------------------------------------------------------------

void Present(win::HWND windowOverride) {
    State& s = S();
    if (!s.device) return;
    HRESULT hr = s.device->Present(nullptr, nullptr, windowOverride, nullptr);
    // Direct3D cannot recover from this error by a reset, so the program is ended.
    if (hr == D3DERR_DRIVERINTERNALERROR) {
        Vesk::Exit();
        return;
    }
    // Success ends here, and so does any other error; only a lost device goes on.
    if (hr != D3DERR_DEVICELOST) return;
    // Tells the two stages of a loss apart: D3DERR_DEVICELOST means it cannot be reset yet,
    // D3DERR_DEVICENOTRESET that it now can.
    HRESULT coop = s.device->TestCooperativeLevel();
    if (coop == D3DERR_DEVICELOST) {
        // A short wait keeps the main loop from spinning while the device is away. The wait is
        // alertable, so queued asynchronous calls can still run.
        win::SleepEx(10, true);
        return;
    }
    if (coop == D3DERR_DEVICENOTRESET) {
        ResetDevice(false);
        // Comes after the reset, which leaves the back buffer without the frame that was lost.
        ScreenRefresh();
    }
}

// A failed Reset is reported and the cycle goes on: the modules hear of the reset, and the
// next Present finds the device still lost and tries again.
void ResetDevice(bool forced) {
    State& s = S();
    if (!s.device) return;
    // A forced reset skips this test, so a working device can also be reset to take up a new size
    // or window mode.
    if (!forced && s.device->TestCooperativeLevel() == D3D_OK) return;
    bool windowed = s.windowed;
    int width = 640, height = 480;
    // The window mode is read again together with the size, so a change made since the last reset
    // takes effect here.
    Vesk::GetScreenInfo(&width, &height, &windowed);
    s.windowed = windowed;
    // Both records get the new size, so the one not in use is also right when the mode changes
    // later. The rest of each record stays as Start built it.
    for (PresentParameters& p : s.params) {
        p.BackBufferWidth = uint32_t(width);
        p.BackBufferHeight = uint32_t(height);
    }
    // Reset may write into its parameters, so it gets a copy and the stored record stays intact.
    PresentParameters pp = s.params[windowed ? 0 : 1];
    // The lock has to end while the surface is still held, as the back buffer is released just
    // below.
    if (s.backBufferLocked) UnlockBackBuffer();
    // Direct3D refuses a Reset while resources of the default pool or a reference to the back
    // buffer remain, so the modules let go of theirs and the module drops its own before the call.
    VeskModules::OnLostDevice();
    if (s.backBuffer) s.backBuffer->Release();
    s.backBuffer = nullptr;
    if (Failed(s.device->Reset(&pp)))
        Vesk::MsgBox(win::MB_ICONERROR, "ERROR", "%s", "デバイスの復帰に失敗");
    FetchBackBuffer();
    // The reset ends any scene in progress. A count left above 0 would make the next BeginScene
    // look nested, and the device's scene would not be begun.
    s.sceneDepth = 0;
    // The current target object and viewport stay: the modules rebuild the target's surface,
    // and the restore binds both again.
    VeskModules::OnResetDevice();
    RestoreRenderStates();
}

}  // namespace Vesk3D
