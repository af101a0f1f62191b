// A player who switches to full screen and back, whose device is lost, or who saves and loads,
// sees the same picture at every moment of every kind of scene, and the title runs on: each
// scene is played twice, once untouched and once disturbed, and the window's pictures before,
// between and after are compared pixel for pixel.
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/media/save_load.h"
#include "library/core/vesk3d.h"
#include "platform/d3d/d3d_test_hooks.h"
#include "tests/e2e/bmp_files.h"
#include "tests/e2e/picture_scenes.h"
#include "tests/e2e/title_fixture.h"

namespace {

using bmp_files::ReadBmp;

// The frames at which the window's picture is taken, the disturbances and the close.
constexpr int64_t kShotBefore = 40, kShotBetween = 46, kLoss = 50, kShotAfter = 56, kClose = 70;

// The first few differing pixels, as failures; the count of them.
int Compare(const win::test::Frame& want, const win::test::Frame& got, const char* when) {
    if (want.pixels.size() != got.pixels.size() || want.pixels.empty()) {
        ADD_FAILURE() << when << ": " << got.width << " x " << got.height << " against "
                      << want.width << " x " << want.height;
        return 1;
    }
    int mismatches = 0;
    for (size_t i = 0; i < want.pixels.size(); ++i) {
        uint32_t a = want.pixels[i] & 0xFFFFFF, b = got.pixels[i] & 0xFFFFFF;
        if (a != b && mismatches++ < 3)
            ADD_FAILURE() << when << " (" << i % want.width << ", " << i / want.width << ") "
                          << std::hex << b << " != " << a;
    }
    return mismatches;
}

class PictureKeep : public Title {
  protected:
    void SetUp() override {
        Title::SetUp();
        picture_scenes::WriteFiles(dir_);
    }
    void TearDown() override {
        picture_scenes::RemoveFiles(dir_);
        Title::TearDown();
    }

    // Plays a scene twice, untouched and with `first` run just after the first picture and
    // `second` between the last two: the pictures are the same, nothing is reported, the logs
    // are the same and the title lasts until the close.
    void PlayTwice(const picture_scenes::Scene& scene, const std::function<void()>& first,
                   const std::function<void()>& second) {
        struct {
            win::test::Frame before, between, after;
        } shots[2];
        std::string logs[2];
        for (int pass = 0; pass < 2; ++pass) {
            auto& s = shots[pass];
            const bool disturb = pass == 1;
            d3d::ResetTestHooks();
            Run(picture_scenes::Script(scene), [&] {
                if (scene.input) scene.input();
                At(kShotBefore, [&s, disturb, &first] {
                    s.before = win::test::LastFrame();
                    if (disturb) first();
                });
                At(kShotBetween, [&s] { s.between = win::test::LastFrame(); });
                if (disturb) At(kLoss, second);
                At(kShotAfter, [&s] { s.after = win::test::LastFrame(); });
                At(kClose, [] { win::test::UserClose(); });
            });
            EXPECT_GE(frames_, kClose) << "the title ended early";
            EXPECT_EQ(log_.find("エラー"), std::string::npos) << log_;
            logs[pass] = log_;
        }
        EXPECT_EQ(logs[1], logs[0]);
        EXPECT_EQ(Compare(shots[0].before, shots[1].before, "before"), 0);
        EXPECT_EQ(Compare(shots[0].between, shots[1].between, "after the first"), 0);
        EXPECT_EQ(Compare(shots[0].after, shots[1].after, "after the second"), 0);
    }
};

// Every scene: full screen and back (the first disturbance) and a lost device (the second) show
// the same pictures as the untouched run.
TEST_F(PictureKeep, ModeChangesAndALostDeviceLeaveEveryScenePixelForPixel) {
    for (const picture_scenes::Scene& scene : picture_scenes::Scenes()) {
        SCOPED_TRACE(scene.name);
        PlayTwice(
            scene,
            [] {
                Vesk::ChangeScreenMode();
                Vesk::ChangeScreenMode();
            },
            [] { d3d::ForceDeviceLoss(Vesk3D::GetDevice()); });
        EXPECT_EQ(d3d::GetTestHooks().resetCalls, 3u);  // of the disturbed run
        d3d::ResetTestHooks();
    }
}

// Every scene whose state a save holds whole: a save and its load, twice, show the same
// pictures as the untouched run. (A pixel effect or a transition running at a save is complete
// after its load, so the scenes that run one are left out.)
TEST_F(PictureKeep, SaveAndLoadLeaveEveryScenePixelForPixel) {
    const std::string path = dir_ + "/keep.dat";
    auto saveAndLoad = [&path] {
        ASSERT_TRUE(QVSaveLoad::Save(path));
        ASSERT_TRUE(QVSaveLoad::Load(path));
    };
    for (const picture_scenes::Scene& scene : picture_scenes::Scenes()) {
        if (scene.notSaved) continue;
        SCOPED_TRACE(scene.name);
        PlayTwice(scene, saveAndLoad, saveAndLoad);
    }
    unlink(path.c_str());
}

// Text on screen, then full screen and back through the script's own command: the clear colour
// set afterwards fills the screen around the text (once every later frame was black).
TEST_F(PictureKeep, TextThenWindowModeKeepsLaterFramesDrawn) {
    const std::string shot = dir_ + "/after_mode.bmp";
    unlink(shot.c_str());
    Run("create_window\n"
        "text_speed 0\n"
        "text \"あ\"\n"
        "wait 100\n"
        "window_mode \"full_screen\"\n"
        "wait 100\n"
        "window_mode \"window\"\n"
        "wait 100\n"
        "screen_clear_color 255, 0, 0\n"
        "wait 100\n"
        "save_screen \"after_mode.bmp\", \"bmp\"\n"
        "end\n");
    EXPECT_EQ(log_, MainRun("スクリプトの実行を終了します\n"));
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(ReadBmp(shot, w, h, px));
    ASSERT_EQ(px.size(), 640u * 480u);
    EXPECT_EQ(px[static_cast<size_t>(400) * w + 600], 0xFF0000u);
    // The text's glyph is still drawn where it was.
    int inked = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) inked += px[static_cast<size_t>(y) * w + x] != 0xFF0000u;
    EXPECT_GT(inked, 10);
    unlink(shot.c_str());
}

}  // namespace
