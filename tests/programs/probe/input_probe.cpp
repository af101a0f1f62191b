// A small program of the tests: the library started with the test engine's callbacks in a real
// window, telling on standard error what the input module reads each frame ("key 30 down",
// "mouse 200 100"), so that a test can send input from outside and see what arrives. The title
// comes from QV_PROBE_TITLE; the window is 320 x 240.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "library/core/vesk.h"
#include "library/core/vesk_input.h"
#include "tests/library/core/engine_stub.h"

int main(int argc, char** argv) {
    engine_stub::Hooks& hooks = engine_stub::Reset();
    const char* asked = std::getenv("QV_PROBE_TITLE");
    const std::string title = asked && *asked ? asked : "input-probe";
    hooks.userInit = [title] {
        Vesk::SetTitle(title.c_str());
        Vesk::SetScreenInfo(0, 0, 320, 240, true);
        Vesk::SetUseFlags(Vesk::USE_INPUT);
        Vesk::EnableCursor();
        Vesk::SetFrameRate(60);
        return true;
    };
    hooks.main = [](int, char**) {
        if (Vesk::Start()) {
            bool down[VeskInput::kKeyCount] = {};
            VESKMOUSEDATA last;
            bool first = true;
            while (Vesk::MessageLoop(true)) {
                for (int code = 0; code < VeskInput::kKeyCount; ++code) {
                    bool now = VeskInput::IsKeyDown(uint32_t(code));
                    if (now != down[code])
                        std::fprintf(stderr, "key %d %s\n", code, now ? "down" : "up");
                    down[code] = now;
                }
                VESKMOUSEDATA m;
                VeskInput::GetMouseData(&m);
                if (first || m.x != last.x || m.y != last.y)
                    std::fprintf(stderr, "mouse %d %d\n", m.x, m.y);
                last = m;
                if (first) std::fprintf(stderr, "ready %s\n", win::BackendName());
                first = false;
            }
        }
        Vesk::Finalize();
    };
    return static_cast<int>(Vesk::Boot(win::GetModuleHandle(nullptr), argc, argv));
}
