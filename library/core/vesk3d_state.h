// Inside the device module: its one state record, shared by its two files.
#pragma once
#include <cstdint>
#include <vector>

#include "library/core/vesk3d.h"
#include "platform/d3d/d3d_direct3d.h"

namespace Vesk3D::detail {

using namespace d3d;

// The formats the library knows by name, in the order the adapter checks them.
struct FormatName {
    Format format;
    const char* name;
};
inline constexpr int kKnownFormats = 56;
extern const FormatName kFormats[kKnownFormats];

constexpr int kStages = 4;
constexpr int64_t kUnknown = -1;

struct State {
    Direct3D* d3d = nullptr;
    Device* device = nullptr;
    Surface* backBuffer = nullptr;
    PresentParameters params[2];  // 0 windowed, 1 full screen
    bool windowed = true;
    win::HWND window = nullptr;
    uint32_t sceneDepth = 0;
    bool backBufferLocked = false;
    VeskRenderTarget* target = nullptr;  // the current render target other than the back buffer
    Viewport viewport;
    int camera = -1;
    float fog[3] = {0, 0, 0};
    // Adapter data.
    std::vector<DisplayMode> modes;
    DisplayMode full16, full32;
    Format desktopFormat = FMT_UNKNOWN;
    std::vector<Format> textureFormats, targetFormats, depthFormats;
    VESKDEVICECAPS caps{};
    Caps deviceCaps;
    // Caches: the value last sent, kUnknown until read back from the device.
    int64_t renderStates[RENDER_STATE_SLOTS];
    int64_t stageStates[kStages][TSS_SLOTS];
    int64_t samplerStates[kStages][SAMP_SLOTS];
    VESKRENDERSTATESET defaultSet{};
};

// The module state (one, global).
State& S();

// The depth surface, when one exists, is bound again after a change of target; none exists,
// so depth stays off.
void BindDepthForTarget();

}  // namespace Vesk3D::detail
