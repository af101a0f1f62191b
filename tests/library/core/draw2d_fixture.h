// A started device on a 64 x 48 back buffer with the quad path and the four 2D primitive
// modules, for tests that draw and compare the frame pixel by pixel.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "library/core/vesk.h"
#include "library/core/vesk3d.h"
#include "library/core/vesk_app.h"
#include "library/core/vesk_line2d.h"
#include "library/core/vesk_point2d.h"
#include "library/core/vesk_primitive2d.h"
#include "library/core/vesk_simple.h"
#include "library/core/vesk_sprite2d.h"
#include "library/core/vesk_texture.h"
#include "platform/d3d/d3d_test_hooks.h"
#include "platform/win/win_test.h"
#include "tests/library/core/engine_stub.h"

class Draw2DTest : public ::testing::Test {
  protected:
    static constexpr int W = 64, H = 48;
    static constexpr uint32_t kBlack = 0x000000;

    void SetUp() override {
        win::test::Reset();
        win::test::UseVirtualClock(10'000'000, 100);
        engine_stub::Reset();
        Vesk::App() = Vesk::Application{};
        Vesk::SetTitle(engine_stub::UniqueTitle().c_str());
        Vesk::SetScreenInfo(0, 0, W, H, true);
        Vesk::SetFrameRate(60);
        Vesk::EnableCursor();
        ASSERT_TRUE(Vesk::Init());
        window_ = Vesk::GetWindowHandle();
        d3d::ResetTestHooks();
        win::test::AnswerMessageBoxes(0);
        ASSERT_TRUE(Vesk3D::Initialize());
        ASSERT_TRUE(Vesk3D::Start(window_, true));
        ASSERT_TRUE(VeskTexture::Initialize());
        ASSERT_TRUE(VeskSimple::Initialize());
        ASSERT_TRUE(VeskPoint2D::Initialize());
        ASSERT_TRUE(VeskLine2D::Initialize());
        ASSERT_TRUE(VeskPrimitive2D::Initialize());
        ASSERT_TRUE(VeskSprite2D::Initialize());
        Vesk3D::SetBlendMode(0);  // copy: the frame shows exactly what was drawn last
        ClearFrame();
    }
    void TearDown() override {
        VeskSprite2D::Finalize();
        VeskPrimitive2D::Finalize();
        VeskLine2D::Finalize();
        VeskPoint2D::Finalize();
        VeskSimple::Finalize();
        VeskTexture::Finalize();
        Vesk3D::Finalize();
        d3d::ResetTestHooks();
        Vesk::App().started = true;
        Vesk::Finalize();
        if (win::IsWindow(window_)) win::DestroyWindow(window_);
        win::UnregisterClass(Vesk::App().name, nullptr);
        win::test::Reset();
    }

    static void ClearFrame() {
        ASSERT_TRUE(Vesk3D::Clear(d3d::CLEAR_TARGET, 0xFF000000u | kBlack, 1.0f, 0, nullptr));
    }

    // The back buffer's colours (alpha dropped).
    static std::vector<uint32_t> Frame() {
        std::vector<uint32_t> out(W * H, 0);
        void* bits = nullptr;
        int pitch = 0, w = 0, h = 0;
        d3d::Format f = 0;
        EXPECT_TRUE(Vesk3D::LockBackBuffer(&bits, &pitch, &f, &w, &h));
        if (!bits || w != W || h != H) return out;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                uint32_t v;
                std::memcpy(&v, static_cast<uint8_t*>(bits) + y * pitch + x * 4, 4);
                out[y * W + x] = v & 0xFFFFFF;
            }
        Vesk3D::UnlockBackBuffer();
        return out;
    }

    // The frame against the colour the expectation gives each pixel; on a mismatch, a map of
    // the wrong pixels.
    static void ExpectFrame(const std::function<uint32_t(int x, int y)>& expected,
                            const char* what) {
        std::vector<uint32_t> frame = Frame();
        int wrong = 0;
        std::string map;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                bool bad = frame[y * W + x] != expected(x, y);
                wrong += bad;
                map += bad ? 'X' : (frame[y * W + x] == kBlack ? '.' : 'o');
            }
            map += '\n';
        }
        EXPECT_EQ(wrong, 0) << what << "\n" << map;
    }

    static VESKVERTEX2D V(float x, float y, uint32_t colour, float z = 0.0f) {
        VESKVERTEX2D v;
        std::memset(&v, 0, sizeof v);
        v.x = x;
        v.y = y;
        v.z = z;
        v.rhw = 1.0f;
        v.diffuse = colour;
        return v;
    }

    // A w x h A8R8G8B8 texture whose texel (x, y) is the colour the function gives.
    static VTEXTURE MakeTexture(uint32_t w, uint32_t h,
                                const std::function<uint32_t(int x, int y)>& texel) {
        VTEXTURE t = VeskTexture::Create(w, h, 12);
        EXPECT_NE(t, nullptr);
        void* bits = nullptr;
        int32_t pitch = 0;
        if (!t || !VeskTexture::Lock(t, &bits, &pitch, nullptr, nullptr, nullptr, nullptr))
            return t;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                uint32_t v = texel(int(x), int(y));
                std::memcpy(static_cast<uint8_t*>(bits) + y * pitch + x * 4, &v, 4);
            }
        VeskTexture::Unlock(t, true);
        return t;
    }

    win::HWND window_ = nullptr;
};
