// The headless back end: windows exist only as records, presented frames are kept for the test
// host, and input comes from the test host through the core's input functions.
#pragma once
#include <cstdint>
#include <set>
#include <vector>

#include "platform/win/win_backend.h"

namespace win {

class HeadlessBackend : public Backend {
  public:
    const char* Name() const override { return "headless"; }
    bool CreateWindow(BackendWindow& window, const char* titleUtf8) override;
    void DestroyWindow(BackendWindow& window) override;
    void ShowWindow(BackendWindow& window, bool show) override;
    bool Present(BackendWindow& window, const uint32_t* argb, int width, int height,
                 int pitchBytes) override;
    void PumpEvents() override;
    int MessageBox(BackendWindow* owner, const char* textUtf8, const char* captionUtf8,
                   uint32_t type) override;
    void SetCursorVisible(bool visible) override { cursorVisible = visible; }
    void AllowScreenSaver() override { screenSaverAllowed = true; }

    // What the test host reads; the pixels are the window's shown picture while it exists.
    HWND frameWindow = nullptr;
    int frameWidth = 0, frameHeight = 0;
    std::vector<uint32_t> frame;  // kept when the window is destroyed
    uint64_t frameCount = 0;
    bool recordPresentTimes = false;
    std::vector<int64_t> presentTimes;
    bool cursorVisible = true;
    bool screenSaverAllowed = false;
    std::set<HWND> shown;
};

// The headless back end in use, or null when another one runs.
HeadlessBackend* ActiveHeadless();

}  // namespace win
