// A started device on a 64 x 48 back buffer with the library's textures and quad path, for
// engine tests that make textures, run their effects frame by frame and read pixels back.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/display/layer.h"
#include "engine/display/texture.h"
#include "engine/script/reporters.h"
#include "engine/script/system.h"
#include "library/core/vesk.h"
#include "library/core/vesk3d.h"
#include "library/core/vesk_app.h"
#include "library/core/vesk_simple.h"
#include "library/core/vesk_texture.h"
#include "platform/d3d/d3d_test_hooks.h"
#include "platform/win/win_test.h"

using PixelFn = std::function<uint32_t(int x, int y)>;

// Runs each test against a real start-up sequence: the simulated platform first, then the
// application and its window, the device, and last the texture and quad libraries. Tests then work
// in a loop: Layer creates a texture and Fill writes it, the engine changes or draws it, and
// Pixels or Frame copies the result out as packed rows for Mismatches to compare with a per-pixel
// function. The application, system and layer state is global, so a derived fixture calls this
// SetUp before its own work and this TearDown after it.
class DeviceTest : public ::testing::Test {
  protected:
    static constexpr int W = 64, H = 48;

    // A failed ASSERT leaves only this function; googletest then skips the test body but still
    // calls TearDown, which may meet a half-started device.
    void SetUp() override {
        win::test::Reset();
        win::test::UseVirtualClock(10'000'000, 100);
        Vesk::App() = Vesk::Application{};
        Vesk::SetTitle("engine-display-device-test");
        Vesk::SetScreenInfo(0, 0, W, H, true);
        Vesk::SetFrameRate(60);
        ASSERT_TRUE(Vesk::Init());
        window_ = Vesk::GetWindowHandle();
        d3d::ResetTestHooks();
        win::test::AnswerMessageBoxes(0);
        ASSERT_TRUE(Vesk3D::Initialize());
        ASSERT_TRUE(Vesk3D::Start(window_, true));
        ASSERT_TRUE(VeskTexture::Initialize());
        ASSERT_TRUE(VeskSimple::Initialize());
        Vesk3D::SetBlendMode(1);
        auto& s = QVSystem::State();
        s.width = W;
        s.height = H;
        // Effect times become frame counts through this rate: 1000 ms is 60 frames, 500 ms is 30.
        s.frameRate = 60;
        s.effectsOff = false;
        s.present = true;
        GetReportFlags() = QVReportFlags{};
    }
    void TearDown() override {
        // Layers hold library textures, so they go before VeskTexture is finalized.
        QVLayer::ReleaseAll(false);
        QVLayer::ResetForBegin();
        QVSystem::State().effectsOff = false;
        QVSystem::State().present = true;
        VeskSimple::Finalize();
        VeskTexture::Finalize();
        Vesk3D::Finalize();
        d3d::ResetTestHooks();
        Vesk::App().started = true;
        Vesk::Finalize();
        // The window has to be gone before its class can be unregistered.
        if (win::IsWindow(window_)) win::DestroyWindow(window_);
        win::UnregisterClass(Vesk::App().name, nullptr);
        win::test::Reset();
    }

    // Writes the pixels of a library texture (A8R8G8B8, rows width x 4 apart).
    static void Fill(VTEXTURE t, const PixelFn& pixel) {
        void* bits = nullptr;
        int32_t pitch = 0, w = 0, h = 0;
        d3d::Format f = 0;
        // ASSERT needs a void function, and a failure here returns to the caller, which carries
        // on.
        ASSERT_TRUE(VeskTexture::Lock(t, &bits, &pitch, &f, &w, &h, nullptr));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t v = pixel(x, y);
                // Rows start pitch bytes apart, which may exceed w * 4, so the offset cannot be
                // taken from the width.
                std::memcpy(static_cast<uint8_t*>(bits) + y * pitch + x * 4, &v, 4);
            }
        VeskTexture::Unlock(t, true);
    }

    static std::vector<uint32_t> Pixels(VTEXTURE t) {
        void* bits = nullptr;
        int32_t pitch = 0, w = 0, h = 0;
        d3d::Format f = 0;
        std::vector<uint32_t> out;
        // A failed lock gives an empty vector, not a failure report.
        if (!VeskTexture::Lock(t, &bits, &pitch, &f, &w, &h, nullptr)) return out;
        out.resize(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            std::memcpy(&out[static_cast<size_t>(y) * w], static_cast<uint8_t*>(bits) + y * pitch,
                        static_cast<size_t>(w) * 4);
        VeskTexture::Unlock(t, false);
        return out;
    }

    // An empty layer of w x h holding the given pixels.
    static QVLayerHandle Layer(const char* name, int w, int h, const PixelFn& pixel) {
        QVLayerHandle handle;
        EXPECT_TRUE(QVLayer::CreateFromFile(handle, name, nullptr, 0, nullptr, w, h));
        Fill(handle->second->image, pixel);
        return handle;
    }

    // The back buffer's colours (alpha dropped), rows packed.
    static std::vector<uint32_t> Frame() {
        // Sized and zeroed up front, so a failed lock still returns W * H black pixels that can be
        // indexed.
        std::vector<uint32_t> out(static_cast<size_t>(W) * H, 0);
        void* bits = nullptr;
        int pitch = 0, w = 0, h = 0;
        d3d::Format f = 0;
        EXPECT_TRUE(Vesk3D::LockBackBuffer(&bits, &pitch, &f, &w, &h));
        if (!bits) return out;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                uint32_t v;
                std::memcpy(&v, static_cast<uint8_t*>(bits) + y * pitch + x * 4, 4);
                // Mismatches compares the top byte too, so expectations for a frame must leave it
                // zero: 0x000040, not 0xFF000040.
                out[static_cast<size_t>(y) * W + x] = v & 0xFFFFFF;
            }
        Vesk3D::UnlockBackBuffer();
        return out;
    }

    // Counts the pixels that differ from the expectation by more than `tolerance` in a channel
    // and reports the first few.
    static int Mismatches(const std::vector<uint32_t>& got, int w, int h, const PixelFn& want,
                          int tolerance, const char* what) {
        // The caller must pass at least w * h pixels, as the size is not checked.
        int bad = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t g = got[static_cast<size_t>(y) * w + x], e = want(x, y);
                bool off = false;
                for (int c = 0; c < 32; c += 8) {
                    // Signed, so a darker pixel gives a negative difference instead of wrapping:
                    // 0x10 against 0x13 is -3, off at tolerance 2.
                    int d = static_cast<int>((g >> c) & 0xFF) - static_cast<int>((e >> c) & 0xFF);
                    off |= d > tolerance || d < -tolerance;
                }
                // The count rises only for pixels that are off; with ten of them, four are
                // reported and 10 is returned.
                if (off && bad++ < 4)
                    ADD_FAILURE() << what << " (" << x << ", " << y << ") " << std::hex << g
                                  << " != " << e;
            }
        return bad;
    }

    win::HWND window_ = nullptr;
};
