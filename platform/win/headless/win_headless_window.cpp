// Headless windows: records only; the presented frame is copied for the test host.
#include <cstring>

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
}

void HeadlessBackend::ShowWindow(BackendWindow& window, bool show) {
    if (show)
        shown.insert(window.handle);
    else
        shown.erase(window.handle);
}

bool HeadlessBackend::Present(BackendWindow& window, const uint32_t* argb, int width, int height,
                              int pitchBytes) {
    frameWindow = window.handle;
    frameWidth = width;
    frameHeight = height;
    frame.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(&frame[size_t(y) * size_t(width)],
                    reinterpret_cast<const uint8_t*>(argb) + size_t(y) * size_t(pitchBytes),
                    size_t(width) * 4);
    ++frameCount;
    core::TestFramePresented(frame.data(), width, height);
    if (recordPresentTimes) {
        int64_t now = 0;
        QueryPerformanceCounter(&now);
        presentTimes.push_back(now);
    }
    return true;
}

}  // namespace win
