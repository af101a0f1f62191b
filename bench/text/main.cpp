// Text benchmark (`bash bench/run text`): the library started headless on the software device,
// then each part of the benchmark in turn.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench/text/glyph_sheets.h"
#include "bench/text/vertical_page.h"
#include "library/core/vesk.h"
#include "platform/win/win_test.h"

namespace {

constexpr int W = 640, H = 480;
bool g_ok = false;

}  // namespace

namespace Vesk {
bool PreMain() {
    return true;
}
bool UserInit() {
    SetTitle(("bench-text-" + std::to_string(getpid())).c_str());
    SetScreenInfo(0, 0, W, H, true);
    SetUseFlags(0);
    EnableCursor();
    SetFrameRate(0);
    return true;
}
void Main(int, char**) {
    if (Start()) g_ok = TextBench::GlyphSheets() && TextBench::VerticalPage();
    Finalize();
}
bool MessageProc(uint32_t, win::WPARAM, win::LPARAM) {
    return true;
}
bool AcceleratorProc(win::MSG*) {
    return false;
}
}  // namespace Vesk

void ScreenRefresh() {}

int main(int argc, char** argv) {
    win::test::Reset();  // headless, real clock
    Vesk::Boot(win::GetModuleHandle(nullptr), argc, argv);
    if (!g_ok) {
        std::fprintf(stderr, "the text benchmark could not run\n");
        return 1;
    }
    return 0;
}
