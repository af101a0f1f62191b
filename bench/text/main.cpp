// Text benchmark (`bash bench/run text`): the library's device, texture, sprite and font modules
// started headless on the software device, then each part of the benchmark in turn.
#include <cstdio>

#include "bench/text/glyph_sheets.h"
#include "bench/text/vertical_page.h"
#include "library/core/vesk.h"
#include "library/core/vesk3d.h"
#include "library/core/vesk_app.h"
#include "library/core/vesk_font.h"
#include "library/core/vesk_font_sprite2d.h"
#include "library/core/vesk_simple.h"
#include "library/core/vesk_sprite2d.h"
#include "library/core/vesk_texture.h"
#include "platform/win/win_test.h"

int main() {
    win::test::Reset();  // headless, real clock
    Vesk::App() = Vesk::Application{};
    Vesk::SetTitle("bench-text");
    Vesk::SetScreenInfo(0, 0, 640, 480, true);
    Vesk::SetFrameRate(60);
    bool ok = Vesk::Init() && Vesk3D::Initialize() &&
              Vesk3D::Start(Vesk::GetWindowHandle(), true) && VeskTexture::Initialize() &&
              VeskSimple::Initialize() && VeskSprite2D::Initialize() && VeskFont::Initialize() &&
              VeskFontSprite2D::Initialize() && TextBench::GlyphSheets() && TextBench::TextPage() &&
              TextBench::VerticalPage();
    VeskFontSprite2D::Finalize();
    VeskFont::Finalize();
    VeskSprite2D::Finalize();
    VeskSimple::Finalize();
    VeskTexture::Finalize();
    Vesk3D::Finalize();
    Vesk::App().started = true;
    Vesk::Finalize();
    if (!ok) {
        std::fprintf(stderr, "the text benchmark could not run\n");
        return 1;
    }
    return 0;
}
