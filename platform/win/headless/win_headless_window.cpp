// Headless windows: records only; the test host reads the presented frame from the core.
#include "platform/win/headless/win_headless.h"
#include "platform/win/win_internal.h"

namespace win {

Backend* CreateHeadlessBackend() {
    return new HeadlessBackend;
}

HeadlessBackend* ActiveHeadless() {
    return dynamic_cast<HeadlessBackend*>(&core::ActiveBackend());
}

bool HeadlessBackend::CreateWindow(BackendWindow&, const char*) {
    return true;
}

void HeadlessBackend::DestroyWindow(BackendWindow& window) {
    shown.erase(window.handle);
    // The test host reads the last frame after the window is gone too.
    if (window.handle == frameWindow)
        if (const std::vector<uint32_t>* picture = core::ShownPicture(window.handle))
            frame = *picture;
}

void HeadlessBackend::ShowWindow(BackendWindow& window, bool show) {
    if (show)
        shown.insert(window.handle);
    else
        shown.erase(window.handle);
}

bool HeadlessBackend::Present(BackendWindow& window, const uint32_t*, int width, int height, int) {
    // What is presented is the window's shown picture, kept by the core: no copy of our own.
    frameWindow = window.handle;
    frameWidth = width;
    frameHeight = height;
    frame.clear();
    ++frameCount;
    if (const std::vector<uint32_t>* picture = core::ShownPicture(window.handle))
        core::TestFramePresented(picture->data(), width, height);
    if (recordPresentTimes) {
        int64_t now = 0;
        QueryPerformanceCounter(&now);
        presentTimes.push_back(now);
    }
    return true;
}

}  // namespace win
