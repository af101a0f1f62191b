// Screen transitions drawn frame by frame on a 64 x 48 screen: the old screen is one colour,
// the new one a pattern; each transition's first, middle and last frames against pictures made
// here, the hold on command reading while the pictures move, two transitions in a row, and a
// transition cut short by the release that reset does.
#include <cmath>

#include "tests/engine/display/device_fixture.h"

namespace {

constexpr uint32_t kOld = 0x2040C0u;

uint32_t New(int x, int y) {
    return static_cast<uint32_t>(x * 4) << 16 | static_cast<uint32_t>(y * 5) << 8 |
           static_cast<uint32_t>((x + y) * 2);
}

class Transitions : public DeviceTest {
  protected:
    // The old screen drawn and captured, then the new layer in its place, drawn once (so the
    // back buffer holds the new screen for an in-transition's capture).
    void Prepare() {
        QVLayer::ReleaseAll(false);
        QVLayerHandle old = Layer("old", W, H, [](int, int) { return 0xFF000000u | kOld; });
        old->second->alpha = 255;
        DrawFrame();
        ASSERT_TRUE(QVLayer::StartScreenEffect());
        QVLayer::Delete(old, false, true);
        QVLayerHandle fresh =
            Layer("new", W, H, [](int x, int y) { return 0xFF000000u | New(x, y); });
        fresh->second->alpha = 255;
        DrawFrame();
    }
    static void DrawFrame() {
        Vesk3D::Clear(d3d::CLEAR_TARGET, 0xFF000000u, 1.0f, 0, nullptr);
        QVLayer::Draw();
    }
    // One frame of the engine: execute, draw; whether commands may be read.
    static bool Step() {
        bool mayRead = false;
        EXPECT_TRUE(QVLayer::Execute(mayRead));
        DrawFrame();
        return mayRead;
    }
    static void Steps(int n) {
        for (int k = 0; k < n; ++k) Step();
    }
    static int Check(const PixelFn& want, const char* what, int tolerance = 0) {
        return Mismatches(Frame(), W, H, want, tolerance, what);
    }
    // Runs frames until commands may be read again; how many frames that took.
    static int Finish() {
        int frames = 1;
        while (!Step() && frames < 1000) ++frames;
        return frames;
    }
};

// Blends the way a picture at `alpha` goes over the frame.
uint32_t Over(uint32_t src, uint32_t dst, int alpha) {
    uint32_t out = 0;
    for (int s = 0; s < 24; s += 8) {
        int a = static_cast<int>((src >> s) & 0xFF), b = static_cast<int>((dst >> s) & 0xFF);
        out |= static_cast<uint32_t>((a * alpha + b * (255 - alpha)) / 255) << s;
    }
    return out;
}

// The capture keeps the window's picture (nothing is presented) until the fade, which then
// dissolves the old screen over 6 frames, 42.5 of alpha a frame; the fade keeps its hold, so
// commands are read once it has stopped moving although its picture stays.
TEST_F(Transitions, FadeDissolvesTheOldScreen) {
    Prepare();
    EXPECT_FALSE(QVSystem::State().present);
    ASSERT_TRUE(QVLayer::ScreenFade(100));
    EXPECT_TRUE(QVSystem::State().present);
    DrawFrame();
    EXPECT_EQ(Check([](int, int) { return kOld; }, "first"), 0);
    EXPECT_FALSE(Step());
    EXPECT_FALSE(Step());
    EXPECT_FALSE(Step());  // alpha 127.5, drawn as 127
    EXPECT_EQ(Check([](int x, int y) { return Over(kOld, New(x, y), 127); }, "middle", 1), 0);
    Steps(3);
    EXPECT_EQ(Check(New, "last"), 0);
    EXPECT_TRUE(Step());
    EXPECT_TRUE(QVLayer::State().beforeScreen);  // held: screen_stop_effect ends it
    ASSERT_TRUE(QVLayer::StopScreenEffect());
    EXPECT_FALSE(QVLayer::State().beforeScreen);
}

// Out: a hole opens in the old screen from the centre up to half the render texture's diagonal
// (45 for 64 x 64), 7.5 a frame. In: the new screen's hole closes from that radius to nothing.
TEST_F(Transitions, CirclesOpenAndClose) {
    for (bool in : {false, true}) {
        Prepare();
        ASSERT_TRUE(in ? QVLayer::ScreenCircleIn(32, 24, 0, 0, 0, 0, 100, false)
                       : QVLayer::ScreenCircleOut(32, 24, 0, 0, 0, 0, 100, false));
        auto at = [in](double radius) {
            return [in, radius](int x, int y) {
                double dx = (32.0 - x) / radius, dy = (24.0 - y) / radius;
                bool hole = radius > 0 && dx * dx + dy * dy <= 1.0;
                return hole == in ? kOld : New(x, y);
            };
        };
        DrawFrame();
        EXPECT_EQ(Check(at(in ? 45 : 0), "first"), 0) << in;
        Steps(3);
        EXPECT_EQ(Check(at(22.5), "middle"), 0) << in;
        Steps(3);
        EXPECT_EQ(Check(at(in ? 0 : 45), "last"), 0) << in;
        EXPECT_TRUE(Step());  // the end: both pictures go
        EXPECT_FALSE(QVLayer::State().beforeScreen || QVLayer::State().afterScreen);
        EXPECT_EQ(Check(New, "after"), 0);
    }
}

// The new screen's mosaic settles from 8 x 8 blocks to single pixels; the old one's blur rises
// from nothing to 5 (the inside of the picture, where no edge darkens it).
TEST_F(Transitions, MosaicInAndBlurOut) {
    Prepare();
    ASSERT_TRUE(QVLayer::ScreenMosaicIn(8, 8, 100));
    auto blocks = [](int size) {
        return [size](int x, int y) {
            return New(std::min(x / size * size + size / 4, W - 1),
                       std::min(y / size * size + size / 4, H - 1));
        };
    };
    DrawFrame();
    EXPECT_EQ(Check(blocks(8), "first"), 0);
    float size = 8.0f;
    const float step = static_cast<float>(-7 / (100 / 1000.0 * 60));
    for (int k = 0; k < 3; ++k) size += step;
    Steps(3);
    EXPECT_EQ(Check(blocks(static_cast<int>(size)), "middle"), 0);
    EXPECT_EQ(Finish(), 4);
    EXPECT_EQ(Check(New, "last"), 0);

    Prepare();
    ASSERT_TRUE(QVLayer::ScreenBlurOut(5, 100));
    DrawFrame();
    EXPECT_EQ(Check([](int, int) { return kOld; }, "first"), 0);
    Steps(3);  // strength 3.5: the inside is still the old colour, the corners show the new
    std::vector<uint32_t> f = Frame();
    EXPECT_EQ(f[24 * W + 32], kOld);
    EXPECT_NE(f[0], kOld);
    EXPECT_EQ(Finish(), 2);  // strength 5 in the 5th frame, and the end
    EXPECT_EQ(Check(New, "last"), 0);
}

// Wave out: the old screen's rows swing sideways, uncovering the new screen at their edges; at
// 3 frames of 6 the amplitude is 3 and the wave length 6 rows.
TEST_F(Transitions, WaveOutSwingsTheRows) {
    Prepare();
    const int32_t still[3] = {0, 0, 0}, end[3] = {6, 12, 0};
    ASSERT_TRUE(QVLayer::ScreenWaveOut(still, end, 100, false));
    DrawFrame();
    EXPECT_EQ(Check([](int, int) { return kOld; }, "first"), 0);
    Steps(3);
    auto swung = [](int x, int y) {
        int64_t units = static_cast<int64_t>(60.0 * y * 65535.0 / 360.0) & 0xFFFF;
        int shift = static_cast<int>(3.0 * std::sin(units * 2.0 * M_PI / 65536.0));
        bool uncovered = shift > 0 ? x < shift : x >= W + shift;
        return uncovered ? New(x, y) : kOld;
    };
    EXPECT_EQ(Check(swung, "middle"), 0);
    EXPECT_EQ(Finish(), 4);
    EXPECT_EQ(Check(New, "last"), 0);
}

// The mapping picture's red orders the old screen's vanishing: left columns first, the level
// rising 42.5 a frame.
TEST_F(Transitions, MappingVanishesInTheMappingOrder) {
    Prepare();
    Layer("map", W, H, [](int x, int) { return 0xFF000000u | uint32_t(x * 4) << 16; });
    ASSERT_TRUE(QVLayer::ScreenMapping("map", 100, 0));
    auto level = [](int l) { return [l](int x, int y) { return x * 4 <= l ? New(x, y) : kOld; }; };
    DrawFrame();
    EXPECT_EQ(Check(level(0), "first"), 0);
    Steps(3);
    EXPECT_EQ(Check(level(127), "middle"), 0);
    Steps(3);
    EXPECT_EQ(Check(level(255), "last"), 0);
    EXPECT_GT(Finish(), 0);
    EXPECT_FALSE(QVLayer::State().beforeScreen);
    EXPECT_EQ(QVLayer::State().history.back().kind, kHistScreenMapping);
    EXPECT_EQ(QVLayer::State().history.back().firstName, "map");
}

// Commands are held while a picture moves; two transitions one after the other each capture
// their own screen, and each end takes its capture record out of the history.
TEST_F(Transitions, TwoTransitionsInARow) {
    Prepare();
    ASSERT_TRUE(QVLayer::ScreenCircleOut(32, 24, 0, 0, 0, 0, 100, true));
    EXPECT_EQ(Finish(), 7);
    // The second: the pattern is now the old screen; it fades away over a plain new one.
    ASSERT_TRUE(QVLayer::StartScreenEffect());
    QVLayerHandle h;
    ASSERT_TRUE(QVLayer::Search("new", h));
    QVLayer::ColorFill(h, nullptr, 0xFF000000u | kOld, true);
    DrawFrame();
    ASSERT_TRUE(QVLayer::ScreenMosaicOut(4, 4, 50));
    DrawFrame();
    EXPECT_EQ(Check(New, "second first"), 0);
    EXPECT_EQ(Finish(), 4);
    EXPECT_EQ(Check([](int, int) { return kOld; }, "second last"), 0);
    std::vector<uint32_t> kinds;
    for (const auto& r : QVLayer::State().history)
        if (r.kind >= kHistScreenStart) kinds.push_back(r.kind);
    EXPECT_EQ(kinds, (std::vector<uint32_t>{kHistCircleOut, kHistMosaicOut}));
}

// Any transition under the effect-off switch, or with no time, is over in the next frame.
TEST_F(Transitions, EffectOffSwitchEndsEachTransitionInOneFrame) {
    const int32_t wave[3] = {5, 10, 0}, still[3] = {0, 0, 0};
    for (int k = 0; k < 7; ++k) {
        QVSystem::State().effectsOff = k % 2 == 0;
        int time = k % 2 == 0 ? 1000 : 0;
        Prepare();
        bool ok = false;
        switch (k) {
            case 0:
                ok = QVLayer::ScreenCircleIn(10, 10, 0, 0, 0, 0, time, true);
                break;
            case 1:
                ok = QVLayer::ScreenCircleOut(10, 10, 0, 0, 0, 0, time, true);
                break;
            case 2:
                ok = QVLayer::ScreenWaveIn(wave, still, time, true);
                break;
            case 3:
                ok = QVLayer::ScreenMosaicOut(6, 6, time);
                break;
            case 4:
                ok = QVLayer::ScreenBlurIn(4, time);
                break;
            case 5:
                ok = QVLayer::ScreenMapping("new", time, 0);
                break;
            default:
                ok = QVLayer::ScreenBlurOut(4, time);
                break;
        }
        ASSERT_TRUE(ok) << k;
        EXPECT_TRUE(Step()) << k;
        EXPECT_FALSE(QVLayer::State().beforeScreen || QVLayer::State().afterScreen) << k;
        EXPECT_EQ(Check(New, "end"), 0) << k;
    }
}

// Ended at once by the effect-off switch, the fade still records the time it was given, as the
// other transitions do.
TEST_F(Transitions, FadeRecordsTheTimeGiven) {
    QVSystem::State().effectsOff = true;
    Prepare();
    ASSERT_TRUE(QVLayer::ScreenFade(500));
    QVSystem::State().effectsOff = false;
    const QVLayerHistoryRecord& r = QVLayer::State().history.back();
    EXPECT_EQ(r.kind, kHistScreenFade);
    EXPECT_EQ(r.values[0], 500);
}

// Sizes at and beyond their limits (negative or zero blocks, strengths and wave lengths, huge
// amplitudes and radii) neither hang nor read outside the pictures, and every transition ends.
TEST_F(Transitions, OutOfRangeValuesStillEnd) {
    const int32_t negative[3] = {-7, -13, -2}, huge[3] = {1 << 30, 3, 1 << 30},
                  still[3] = {0, 0, 0};
    for (int k = 0; k < 8; ++k) {
        Prepare();
        bool ok = false;
        switch (k) {
            case 0:
                ok = QVLayer::ScreenMosaicIn(-5, -5, 100);
                break;
            case 1:
                ok = QVLayer::ScreenMosaicOut(0, 0, 100);
                break;
            case 2:
                ok = QVLayer::ScreenBlurIn(-3, 100);
                break;
            case 3:
                ok = QVLayer::ScreenBlurOut(0, 100);
                break;
            case 4:
                ok = QVLayer::ScreenWaveOut(still, negative, 100, true);
                break;
            case 5:
                ok = QVLayer::ScreenWaveIn(huge, still, 100, false);
                break;
            case 6:
                ok = QVLayer::ScreenCircleOut(-100, 9999, 0, 0, 1 << 30, 1, 100, false);
                break;
            default:
                ok = QVLayer::ScreenMosaicOut(100000, 3, 100);
                break;
        }
        ASSERT_TRUE(ok) << k;
        EXPECT_LE(Finish(), 10) << k;
        EXPECT_FALSE(QVLayer::State().beforeScreen || QVLayer::State().afterScreen) << k;
    }
}

// What reset does to a transition half-way: both pictures and the history go, and the next
// frame reads commands again.
TEST_F(Transitions, ReleaseCutsATransitionShort) {
    Prepare();
    ASSERT_TRUE(QVLayer::ScreenCircleIn(32, 24, 0, 0, 0, 0, 1000, false));
    EXPECT_FALSE(Step());
    QVLayer::ReleaseAll(false);
    QVLayer::ResetForBegin();
    EXPECT_FALSE(QVLayer::State().beforeScreen || QVLayer::State().afterScreen);
    EXPECT_TRUE(QVLayer::State().history.empty());
    EXPECT_TRUE(Step());
}

}  // namespace
