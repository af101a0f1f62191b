// The tooltip's layout: its text broken into lines for the maximum width, and the box placed in
// the owner's client area.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/win/win.h"

namespace win::ToolTipLayout {

// Around the text: the border, then this much of the back colour on each side.
constexpr int kBorder = 1;
constexpr int kPadX = 3;
constexpr int kPadY = 2;
// The arrow pointer's height below its hot spot: a tip at the pointer starts that far down.
constexpr int kPointerHeight = 20;

// The lines of a Shift-JIS text: broken at '\n' ("\r\n" too), then wherever the next piece would
// pass `maxWidth` (negative: no limit), before a word or between double-byte characters; the
// spaces at a break are dropped. A word wider than the limit keeps its own line whole.
std::vector<std::string> Wrap(const std::string& text, int maxWidth,
                              const std::function<int(const std::string&)>& width);

// The box around a text of textWidth x textHeight in a client area of clientWidth x
// clientHeight: at `at` (client coordinates), or below-right of the pointer at `at` when
// `atPointer` (above it when the box does not fit below, so it never covers the pointer), moved
// left/up to stay inside, never left of 0 or above 0.
RECT Place(int clientWidth, int clientHeight, POINT at, bool atPointer, int textWidth,
           int textHeight);

// A balloon tip (TTS_BALLOON): the box with rounded corners, and a stem from the box to the tip
// point: `at`, or just below the pointer at `at` when `atPointer`. The box hangs kStem below the
// tip, or kStem above it when it does not fit below; it starts kStemInset left of the tip.
constexpr int kCorner = 4;
constexpr int kStem = 10;
constexpr int kStemInset = 10;
constexpr int kStemWidth = 10;
struct Balloon {
    RECT box;
    POINT tip;
    bool below = true;  // the box lies below the tip
};
Balloon PlaceBalloon(int clientWidth, int clientHeight, POINT at, bool atPointer, int textWidth,
                     int textHeight);

}  // namespace win::ToolTipLayout
