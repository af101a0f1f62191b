// The library's application record: settings, window handles, counters and statistics. One,
// global; the library's modules and its tests read it, everything else goes through vesk.h.
#pragma once
#include <cstdint>
#include <string>

#include "platform/win/win.h"

namespace Vesk {

inline constexpr char kBanner[] = "Vesk for \"DirectX 9.0c\" - Phase 35.58 : 2007.12.01";

struct Application {
    char name[260] = {};  // title, window-class name and single-instance lock name
    int x = 0, y = 0;     // 0: centred
    int width = 640, height = 480;
    bool windowed = false;
    int virtualWidth = 640, virtualHeight = 480;
    float scaleX = 1.0f, scaleY = 1.0f;
    uint32_t useFlags = 0;
    uint32_t frameRate = 0;  // 0: no limit

    bool active = false;
    bool cursorEnabled = false;
    bool multiBoot = false;
    bool started = false;
    bool quitRequested = false;
    bool endedNormally = false;  // the engine's run ended as the title meant: exit code 0
    std::string errorLine;       // the engine's run ended on an error: exit code 1, this said
    bool cursorHidden = false;   // WM_CREATE hid the cursor

    char baseDirectory[260] = {};

    win::HINSTANCE instance = nullptr;
    win::HWND window = nullptr;
    win::HANDLE mutex = nullptr;
    win::MSG lastMessage;

    int64_t frequency = 0;
    int64_t lastFrame = 0;
    int64_t statsStamp = 0;
    uint32_t frameNumber = 0;  // -1 after close
    uint32_t framesThisSecond = 0;
    uint32_t fps = 0;
    uint32_t polygons = 0, polygons3D = 0;  // this second
    uint32_t pps = 0, ppf = 0, ppf3D = 0;
};

Application& App();

}  // namespace Vesk
