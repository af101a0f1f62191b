// Screen transitions in whole titles: the window keeps the old picture from the capture until a
// transition starts, no command is read while the pictures move, reset in the middle of a held
// capture leaves a title that shows its frames again, and a device lost in the middle of pixel
// effects or a transition gives back the pictures they stood at.
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/d3d/d3d_test_hooks.h"
#include "tests/e2e/bmp_files.h"
#include "tests/e2e/title_fixture.h"

namespace {

constexpr int64_t kTicksPerFrame = 10'000'000 / 60;

class EffectTitle : public Title {
  protected:
    // Boots the title and ends it with a close at `closeAtFrame` (-1: it ends by itself); the
    // last frame the window showed is kept.
    void RunUntil(const std::string& script, int64_t closeAtFrame) {
        Run(script, [closeAtFrame] {
            if (closeAtFrame >= 0) PostAtFrame(closeAtFrame, win::WM_CLOSE, 0, 0);
        });
        shown_ = win::test::LastFrame();
    }
    uint32_t Shown(int x, int y) const {
        return shown_.pixels[static_cast<size_t>(y) * shown_.width + x] & 0xFFFFFF;
    }
    win::test::Frame shown_;
};

const char kPrologue[] =
    "window_size 64, 48\n"
    "create_window\n"
    "screen_clear_color 0, 200, 0\n"
    "wait 100\n"
    "screen_start_effect\n"
    "screen_clear_color 200, 0, 0\n";

// After the capture the red frames are drawn but not shown; the fade then shows them, and the
// line after it waits until the fade's second has passed.
TEST_F(EffectTitle, CaptureKeepsTheOldPictureAndTheFadeHoldsTheScript) {
    RunUntil(std::string(kPrologue) + "wait 500\nend\n", 20);  // inside the red wait
    ASSERT_EQ(shown_.width, 64);
    EXPECT_EQ(Shown(10, 10), 0x00C800u);

    RunUntil(std::string(kPrologue) +
                 "screen_fade 1000\n"
                 "end\n",
             -1);
    EXPECT_EQ(log_, MainRun("スクリプトの実行を終了します\n"));
    EXPECT_GE(frames_, 6 + 60);
    EXPECT_EQ(Shown(10, 10), 0xC80000u);
}

// A reset while the capture holds the window's picture: the title starts over and shows its
// frames again (black, the clear colour after a reset) instead of the picture held before it.
TEST_F(EffectTitle, ResetDuringAHeldCaptureShowsFramesAgain) {
    RunUntil(
        "window_size 64, 48\n"
        "create_window\n"
        "wait 500\n"
        "screen_clear_color 0, 200, 0\n"
        "wait 50\n"
        "screen_start_effect\n"
        "screen_clear_color 200, 0, 0\n"
        "wait 50\n"
        "reset\n",
        55);  // inside the first wait of the second run
    ASSERT_EQ(shown_.width, 64);
    EXPECT_EQ(Shown(10, 10), 0x000000u);
    EXPECT_EQ(log_.find("エラー"), std::string::npos) << log_;
}

// A device lost in the middle of a scene whose layers carry pixel effects, finished or still
// running, or in the middle of a screen transition: the frames after the reset are those of the
// same title run without the loss, pixel for pixel. Finished effects stay at their end, running
// ones and the transition go on from the frame they had reached.
TEST_F(EffectTitle, DeviceLossGivesBackEffectsAndTransitionsAsTheyStood) {
    bmp_files::WriteBmp(dir_ + "/bg.bmp", 64, 48, [](int x, int y) {
        return static_cast<uint32_t>(x * 4) << 16 | static_cast<uint32_t>(y * 5) << 8 |
               static_cast<uint32_t>((x ^ y) * 4);
    });
    // The mapping picture: red rises along the diagonal.
    bmp_files::WriteBmp(dir_ + "/map.bmp", 64, 48,
                        [](int x, int y) { return static_cast<uint32_t>((x + y) * 2) << 16; });
    struct Case {
        const char* name;
        const char* lines;
    };
    const Case cases[] = {
        {"colour-reversed copy",
         "copy_layer \"night\", \"bg\", 1\nlayer_color_reverse \"night\", 0\n"
         "layer_show \"night\", 20, 10, 0, 0\n"},
        {"alpha masks from a layer and a file",
         "layer \"m\", 1, 64, 48\nlayer_color_fill \"m\", 100, 0, 0\n"
         "copy_layer \"a\", \"bg\", 2\nlayer_color_fill \"a\", 0, 0, 255\n"
         "layer_alpha_mask \"a\", \"m\"\nlayer_show \"a\", 8, 4, 0, 0\n"
         "copy_layer \"b\", \"bg\", 3\nlayer_alpha_mask \"b\", \"map.bmp\"\n"
         "layer_show \"b\", 30, 20, 0, 0\n"},
        {"finished mosaic, blur and mapping",
         "copy_layer \"mo\", \"bg\", 1\nlayer_mosaic \"mo\", 0, 0, 40, 30, 4, 4, 100\n"
         "copy_layer \"bl\", \"bg\", 2\nlayer_blur \"bl\", 0, 0, 0, 0, 5, 100\n"
         "layer_show \"bl\", 40, 0, 0, 0\n"
         "copy_layer \"mp\", \"bg\", 3\nlayer_mapping \"mp\", \"map.bmp\", 0, 0, 0, 0, 200, 100\n"
         "layer_show \"mo\", 0, 0, 0, 0\nlayer_show \"mp\", 10, 30, 0, 0\n"},
        {"running colour reversal, mosaic, blur and mapping",
         "copy_layer \"cr\", \"bg\", 1\nlayer_color_reverse \"cr\", 0, 0, 30, 48, 3000\n"
         "copy_layer \"mo\", \"bg\", 2\nlayer_mosaic \"mo\", 0, 0, 0, 0, 12, 12, 3000\n"
         "copy_layer \"bl\", \"bg\", 3\nlayer_blur \"bl\", 0, 0, 0, 0, 9, 3000\n"
         "copy_layer \"mp\", \"bg\", 4\nlayer_mapping \"mp\", \"map.bmp\", 0, 0, 0, 0, 3000, 1000\n"
         "layer_show \"cr\", 0, 0, 0, 0\nlayer_show \"mo\", 34, 0, 0, 0\n"
         "layer_show \"bl\", 0, 26, 0, 0\nlayer_show \"mp\", 34, 26, 0, 0\n"},
        {"fade", "screen_start_effect\nlayer_hide \"bg\"\nscreen_fade 3000\n"},
        {"circle", "screen_start_effect\nlayer_hide \"bg\"\nscreen_circle_in 32, 24, 3000\n"},
        {"wave", "screen_start_effect\nlayer_hide \"bg\"\nscreen_wave_out 10, 20, 0, 3000\n"},
        {"mosaic", "screen_start_effect\nlayer_hide \"bg\"\nscreen_mosaic_in 8, 8, 3000\n"},
        {"blur", "screen_start_effect\nlayer_hide \"bg\"\nscreen_blur_out 7, 3000\n"},
        {"mapping", "screen_start_effect\nlayer_hide \"bg\"\nscreen_mapping \"map.bmp\", 3000\n"},
    };
    constexpr int kLoseAt = 40, kClose = 60;  // presents, frames
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string script = std::string(
                                       "window_size 64, 48\n"
                                       "create_window\n"
                                       "screen_clear_color 0, 0, 120\n"
                                       "layer \"bg\", 0, \"bg.bmp\"\n"
                                       "layer_show \"bg\", 0, 0, 0, 0\n") +
                                   c.lines + "wait 5000\nend\n";
        win::test::Frame shown[2];
        bool lost = false;
        for (int pass = 0; pass < 2; ++pass) {
            int presents = 0;
            d3d::GetTestHooks().loseAtPresent = [&] {
                return pass == 1 && ++presents == kLoseAt && (lost = true);
            };
            RunUntil(script, kClose);
            d3d::ResetTestHooks();
            EXPECT_EQ(log_.find("エラー"), std::string::npos) << log_;
            shown[pass] = shown_;
        }
        EXPECT_TRUE(lost);
        ASSERT_EQ(shown[0].pixels.size(), 64u * 48u);
        ASSERT_EQ(shown[1].pixels.size(), shown[0].pixels.size());
        int mismatches = 0;
        for (size_t i = 0; i < shown[0].pixels.size(); ++i) {
            uint32_t want = shown[0].pixels[i] & 0xFFFFFF, got = shown[1].pixels[i] & 0xFFFFFF;
            if (want != got && mismatches++ < 3)
                ADD_FAILURE() << "(" << i % 64 << ", " << i / 64 << ") " << std::hex << got
                              << " != " << want;
        }
        EXPECT_EQ(mismatches, 0);
    }
    unlink((dir_ + "/bg.bmp").c_str());
    unlink((dir_ + "/map.bmp").c_str());
}

}  // namespace
