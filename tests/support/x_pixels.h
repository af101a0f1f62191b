// A connection to the test's own X server and a window's pixels as the server shows them. Include
// it last: Xlib's macros (None, Bool, Status ...) would break headers included after it.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

#include "tests/support/xvfb.h"

namespace programs {

// The window's pixel at (px, py) as 0xRRGGBB, read from the screen.
inline uint32_t PixelAt(Display* x, Window w, int px, int py) {
    XImage* image = XGetImage(x, w, px, py, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0xFFFFFFFF;
    unsigned long p = XGetPixel(image, 0, 0);
    auto channel = [&](unsigned long mask) {
        int shift = 0;
        while (mask && !(mask & 1)) mask >>= 1, ++shift;
        return uint32_t(((p >> shift) & mask) * 255 / (mask ? mask : 1));
    };
    uint32_t rgb = channel(image->red_mask) << 16 | channel(image->green_mask) << 8 |
                   channel(image->blue_mask);
    XDestroyImage(image);
    return rgb;
}

// A connection to the test's own X server; null when the server did not start. A window that
// goes away while it is looked at gives an X error: the calls then fail and are tried again
// instead of Xlib ending the test program.
inline Display* Connect(const Xvfb& server) {
    if (server.display().empty()) return nullptr;
    Display* x = XOpenDisplay(server.display().c_str());
    if (x) XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    return x;
}

}  // namespace programs
