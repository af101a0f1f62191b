// Overlays of the present hook: pictures kept in front of a window's frames (a movie's video
// window over the main window). A present with overlays keeps the frame it was given, draws the
// overlays over a copy and shows that; a refresh shows the kept frame again with new pictures.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/win/win.h"
#include "platform/win/win_backend.h"
#include "platform/win/win_internal.h"

namespace win {
namespace {

struct Overlays {
    struct Entry {
        HWND window;
        PresentOverlay* overlay;
    };
    std::vector<Entry> entries;
    // The last frame each window was given, rows packed, and the copy the overlays go onto.
    HWND keptWindow = nullptr;
    int width = 0, height = 0;
    std::vector<uint32_t> kept, composed;
};

Overlays& O() {
    static Overlays o;
    return o;
}

bool HasOverlay(HWND window) {
    for (const auto& e : O().entries)
        if (e.window == window) return true;
    return false;
}

bool ShowComposed(HWND window) {
    Overlays& o = O();
    o.composed = o.kept;
    for (const auto& e : o.entries)
        if (e.window == window)
            e.overlay->Compose(o.composed.data(), o.width, o.height, o.width * 4);
    return core::ShowFrame(window, o.composed.data(), o.width, o.height, o.width * 4);
}

}  // namespace

void AttachOverlay(HWND window, PresentOverlay* overlay) {
    if (!window || !overlay) return;
    DetachOverlay(overlay);
    O().entries.push_back({window, overlay});
}

void DetachOverlay(PresentOverlay* overlay) {
    auto& list = O().entries;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [overlay](const Overlays::Entry& e) { return e.overlay == overlay; }),
               list.end());
}

bool RefreshOverlays(HWND window) {
    Overlays& o = O();
    if (!window || window != o.keptWindow || o.kept.empty() || !HasOverlay(window)) return false;
    bool changed = false;
    for (const auto& e : o.entries)
        if (e.window == window && e.overlay->Changed()) changed = true;
    return changed && ShowComposed(window);
}

namespace core {

bool PresentWithOverlays(HWND window, const uint32_t* argb, int width, int height, int pitchBytes) {
    Overlays& o = O();
    if (!HasOverlay(window)) {
        if (window == o.keptWindow) o.kept.clear();
        return ShowFrame(window, argb, width, height, pitchBytes);
    }
    o.keptWindow = window;
    o.width = width;
    o.height = height;
    o.kept.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(o.kept.data() + size_t(y) * size_t(width),
                    reinterpret_cast<const uint8_t*>(argb) + size_t(y) * size_t(pitchBytes),
                    size_t(width) * 4);
    return ShowComposed(window);
}

void ResetOverlays() {
    Overlays& o = O();
    o.entries.clear();
    o.keptWindow = nullptr;
    o.kept.clear();
    o.composed.clear();
}

}  // namespace core
}  // namespace win
