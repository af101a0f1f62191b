// A started device on a small headless window with the texture, sprite and font modules, the
// fake glyph source of the test host (fixed advances, boxes for glyphs) and a "0text" with its
// layers, as the main phase has them. Tests set text, run typewriter frames and draw.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/display/text.h"
#include "engine/display/text_log.h"
#include "engine/widgets/input.h"
#include "library/core/vesk.h"
#include "library/core/vesk3d.h"
#include "library/core/vesk_app.h"
#include "library/core/vesk_font.h"
#include "library/core/vesk_font_sprite2d.h"
#include "library/core/vesk_simple.h"
#include "library/core/vesk_sprite2d.h"
#include "library/core/vesk_texture.h"
#include "platform/gdi/gdi_test.h"
#include "platform/win/win_test.h"
#include "tests/engine/script/script_run_fixture.h"

class TextDevice : public ScriptRun {
  public:
    static constexpr int W = 160, H = 120;

  protected:
    static constexpr const char* kClass = "qv_text_device_test";

    void SetUp() override {
        ScriptRun::SetUp();
        win::test::Reset();
        win::test::UseVirtualClock();
        Vesk::App() = Vesk::Application{};
        Vesk::SetTitle(kClass);
        Vesk::SetScreenInfo(0, 0, W, H, true);
        Vesk::SetFrameRate(60);
        ASSERT_TRUE(Vesk::Init());
        window_ = Vesk::GetWindowHandle();
        ASSERT_TRUE(Vesk3D::Initialize());
        ASSERT_TRUE(Vesk3D::Start(window_, true));
        ASSERT_TRUE(VeskTexture::Initialize());
        ASSERT_TRUE(VeskSimple::Initialize());
        ASSERT_TRUE(VeskSprite2D::Initialize());
        gdi::test::UseFakeGlyphs();
        ASSERT_TRUE(VeskFont::Initialize());
        ASSERT_TRUE(VeskFontSprite2D::Initialize());
        QVSystem::State().width = W;
        QVSystem::State().height = H;
        QVText::InitDefaultStyle();
        QVInput::Init();
        QVTextLog::Data() = QVTextLog::State{};
        ASSERT_TRUE(QVText::Create("0text", 1000, true, true, &text_)) << Log();
        Vesk3D::SetBlendMode(1);  // alpha blending, as the main phase draws
    }
    void TearDown() override {
        QVText::ReleaseAll(false);
        QVText::ReleaseDefaultFont();
        QVLayer::ReleaseAll(false);
        QVTextLog::Data() = QVTextLog::State{};
        VeskFontSprite2D::Finalize();
        VeskFont::Finalize();
        gdi::test::UseRealGlyphs();
        VeskSprite2D::Finalize();
        VeskSimple::Finalize();
        VeskTexture::Finalize();
        Vesk3D::Finalize();
        Vesk::App().started = true;
        Vesk::Finalize();
        if (win::IsWindow(window_)) win::DestroyWindow(window_);
        win::UnregisterClass(kClass, nullptr);
        win::test::Reset();
        ScriptRun::TearDown();
    }

    // The main font of "0text" made again at this size (the fake source's advances: half the
    // size for a single byte, the size for a double byte).
    void FontSize(int32_t size) { ASSERT_TRUE(text_->font.CreateFont("fake", size, 0, 0)); }

    // Glyph x, y of each character as "x,y x,y ...".
    std::string Places() const {
        std::string out;
        for (const QVTextChar& c : text_->chars) {
            if (!out.empty()) out += ' ';
            out += std::to_string(int(c.glyph->position.x)) + "," +
                   std::to_string(int(c.glyph->position.y));
        }
        return out;
    }

    // The back buffer's colours (alpha dropped).
    static std::vector<uint32_t> Frame() {
        std::vector<uint32_t> out(W * H, 0);
        void* bits = nullptr;
        int pitch = 0, w = 0, h = 0;
        d3d::Format f = 0;
        EXPECT_TRUE(Vesk3D::LockBackBuffer(&bits, &pitch, &f, &w, &h));
        if (!bits) return out;
        for (int y = 0; y < H && y < h; ++y)
            for (int x = 0; x < W && x < w; ++x) {
                uint32_t v;
                std::memcpy(&v, static_cast<uint8_t*>(bits) + y * pitch + x * 4, 4);
                out[y * W + x] = v & 0xFFFFFF;
            }
        Vesk3D::UnlockBackBuffer();
        return out;
    }

    // One frame of the engine's text part: the typewriter, then clear and the layers' draw.
    void DrawFrame() {
        QVText::Execute();
        Vesk3D::Clear(d3d::CLEAR_TARGET, 0xFF000000u, 1.0f, 0, nullptr);
        QVLayer::Draw();
    }

    QVTextLayer* text_ = nullptr;
    win::HWND window_ = nullptr;
};
