// Layer commands read from a script: the saved copy, placement by word, the read-backs, the
// timed moves with their stops, the copy of the screen, and what a rectangle layer shows.
#include <cmath>
#include <string>
#include <vector>

#include "engine/script/variable.h"
#include "tests/engine/display/command_fixture.h"

namespace {

class LayerCommands : public CommandTest {
  protected:
    void SetUp() override {
        CommandTest::SetUp();
        p_ = Layer("p", 16, 12, [](int x, int y) { return 0xFF000000u | uint32_t(x * 9 + y); });
        ASSERT_EQ(RunLine("value v"), kCmdDone);
    }
    void TearDown() override {
        QVVariable::Delete("v");
        CommandTest::TearDown();
    }
    double V() {
        QVVariable* v = nullptr;
        EXPECT_TRUE(QVVariable::Search("v", &v));
        return v && v->IsNumber() ? *v->Number() : NAN;
    }
    // Runs `line` and reads v back.
    double Get(const std::string& line) {
        EXPECT_EQ(RunLine(line), kCmdDone) << line << "\n" << Log();
        return V();
    }
    QVTexture& P() { return *p_->second; }
    QVLayerHandle p_;
};

std::vector<uint32_t> Solid(uint32_t argb) {
    return std::vector<uint32_t>(16 * 12, argb);
}

// layer_save keeps the picture as it is now and layer_reset gives it back once; without a save
// the first change kept the picture from before it; with nothing kept layer_reset leaves the
// picture alone.
TEST_F(LayerCommands, SaveAndResetGiveBackTheKeptPicture) {
    const std::vector<uint32_t> original = Pixels(P().image);
    ASSERT_EQ(RunLine("layer_color_fill \"p\", 0, 0, 255"), kCmdDone);
    ASSERT_EQ(RunLine("layer_color_fill \"p\", 255, 0, 0"), kCmdDone);
    ASSERT_EQ(RunLine("layer_reset \"p\""), kCmdDone);
    EXPECT_EQ(Pixels(P().image), original);

    ASSERT_EQ(RunLine("layer_color_fill \"p\", 0, 0, 255"), kCmdDone);
    ASSERT_EQ(RunLine("layer_save \"p\""), kCmdDone);
    ASSERT_EQ(RunLine("layer_mosaic \"p\", 0, 0, 0, 0, 4, 4, 0"), kCmdDone);
    ASSERT_EQ(RunLine("layer_color_fill \"p\", 255, 0, 0, 8, 8, 4, 4"), kCmdDone);
    ASSERT_EQ(RunLine("layer_reset \"p\""), kCmdDone);
    EXPECT_EQ(Pixels(P().image), Solid(0xFF0000FFu));

    ASSERT_EQ(RunLine("layer_reset \"p\""), kCmdDone);
    EXPECT_EQ(Pixels(P().image), Solid(0xFF0000FFu));
    Mark();
    EXPECT_EQ(RunLine("layer_save \"gone\""), kCmdError);
    EXPECT_NE(Log().find("レイヤー \"gone\" は未定義です\n"), std::string::npos) << Log();
}

// The place words centre the picture vertically and put it in the middle, at the left or at the
// right edge, at its image size; a size of 0 is the image size too. A rectangle layer's size is
// its rectangle's, not that of the picture it shares.
TEST_F(LayerCommands, ShowPlacesByWordAndSizesByTheImage) {
    ASSERT_EQ(RunLine("rect_layer \"r\", \"p\", 1, 2, 3, 5, 4"), kCmdDone) << Log();
    struct Case {
        const char* line;
        const char* layer;
        VESKRECT want;
    } cases[] = {
        {"layer_show \"p\", \"center\"", "p", {(W - 16) / 2, (H - 12) / 2, 16, 12}},
        {"layer_show \"p\", \"left\"", "p", {0, (H - 12) / 2, 16, 12}},
        {"layer_show \"p\", \"right\", 0", "p", {W - 16, (H - 12) / 2, 16, 12}},
        {"layer_show \"p\", 3, 4, 0, 0", "p", {3, 4, 16, 12}},
        {"layer_show \"p\", 3, 4, 20, 0", "p", {3, 4, 20, 12}},
        {"layer_show \"r\", 7, 8, 0, 0", "r", {7, 8, 5, 4}},
        {"layer_show \"r\", \"right\"", "r", {W - 5, (H - 4) / 2, 5, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_EQ(RunLine(c.line), kCmdDone) << Log();
        QVLayerHandle h;
        ASSERT_TRUE(QVLayer::Search(c.layer, h));
        const VESKRECT& got = h->second->position;
        EXPECT_EQ(std::vector<float>({got.x, got.y, got.w, got.h}),
                  std::vector<float>({c.want.x, c.want.y, c.want.w, c.want.h}));
        EXPECT_EQ(h->second->alpha, 255.0);
    }
    // The rectangle layer shows its own rectangle of the shared picture.
    const VESKRECT& cut = QVLayer::Search("r", p_) ? p_->second->cut : VESKRECT{};
    EXPECT_EQ(std::vector<float>({cut.x, cut.y, cut.w, cut.h}), std::vector<float>({2, 3, 5, 4}));
    Mark();
    EXPECT_EQ(RunLine("layer_show \"r\", \"top\""), kCmdError);
    EXPECT_NE(Log().find("\"top\" 不明な識別子です\n"), std::string::npos) << Log();
}

// The read-backs give what was set: the angle in whole degrees as turned (a quarter turn reads
// 90, not 89; a turn of more units than 32 bits hold is reduced like any other), the position and
// the cut.
TEST_F(LayerCommands, ReadBacksGiveWhatWasSet) {
    struct Turn {
        int degrees;
        int reads;
    } turns[] = {{90, 90}, {1, 1},     {45, 45},   {359, 359},
                 {360, 0}, {-90, -90}, {181, 181}, {20000000, 255}};
    for (const Turn& t : turns) {
        SCOPED_TRACE(t.degrees);
        P().angle = 0;
        ASSERT_EQ(RunLine("layer_rotate \"p\", " + std::to_string(t.degrees)), kCmdDone);
        P().Execute();
        EXPECT_EQ(Get("layer_get_angle v, \"p\""), t.reads);
    }
    ASSERT_EQ(RunLine("layer_show \"p\", 3, 4, 20, 10"), kCmdDone);
    ASSERT_EQ(RunLine("layer_move_cut \"p\", 1, 2, 6, 5"), kCmdDone);
    struct Read {
        const char* what;
        double want;
    } reads[] = {{"position_x", 3}, {"position_y", 4}, {"position_w", 20}, {"position_h", 10},
                 {"cut_x", 1},      {"cut_y", 2},      {"cut_w", 6},       {"cut_h", 5}};
    for (const Read& r : reads)
        EXPECT_EQ(Get(std::string("layer_get_") + r.what + " v, \"p\""), r.want) << r.what;
}

// Timed moves step every frame and land on their targets; a stop leaves the value where it had
// got to; a looping rotation passes its amount and turns on until it is stopped.
TEST_F(LayerCommands, TimedMovesLandOrStopWhereTheyStand) {
    QVTexture& t = P();
    ASSERT_EQ(RunLine("layer_move_cut \"p\", 4, 0, 8, 12, 100"), kCmdDone);  // 6 frames
    t.Execute();
    EXPECT_FLOAT_EQ(t.cut.x, 4.0f / 6);
    EXPECT_FLOAT_EQ(t.cut.w, 16.0f - 8.0f / 6);
    for (int k = 0; k < 10; ++k) t.Execute();
    EXPECT_EQ(std::vector<float>({t.cut.x, t.cut.y, t.cut.w, t.cut.h}),
              std::vector<float>({4, 0, 8, 12}));
    EXPECT_FALSE(t.cutMove);

    struct Stop {
        const char* start;
        const char* stop;
        float VESKRECT::*field;  // of the cut or the position, as the move says
        bool cut;
    } stops[] = {
        {"layer_move_cut \"p\", 10, 0, 8, 12, 1000", "layer_stop_cut \"p\"", &VESKRECT::x, true},
        {"layer_move_position \"p\", 60, 0, 16, 12, 1000", "layer_stop_position \"p\"",
         &VESKRECT::x, false},
    };
    for (const Stop& s : stops) {
        SCOPED_TRACE(s.stop);
        ASSERT_EQ(RunLine(s.start), kCmdDone);
        for (int k = 0; k < 3; ++k) t.Execute();
        const float at = (s.cut ? t.cut : t.position).*s.field;
        ASSERT_EQ(RunLine(s.stop), kCmdDone);
        for (int k = 0; k < 3; ++k) t.Execute();
        EXPECT_EQ((s.cut ? t.cut : t.position).*s.field, at);
    }

    t.angle = 0;
    ASSERT_EQ(RunLine("layer_loop_rotate \"p\", 90, 100"), kCmdDone);
    for (int k = 0; k < 12; ++k) t.Execute();  // twice the time of the amount
    EXPECT_EQ(Get("layer_get_angle v, \"p\""), 180);
    EXPECT_TRUE(t.rotate);
    ASSERT_EQ(RunLine("layer_stop_rotate \"p\""), kCmdDone);
    t.Execute();
    EXPECT_EQ(Get("layer_get_angle v, \"p\""), 180);
}

// screen_copy_layer takes the screen as last drawn: a new layer of the screen's size with the
// layers' pixels where they were drawn.
TEST_F(LayerCommands, ScreenCopyTakesTheDrawnScreen) {
    ASSERT_EQ(RunLine("layer_color_fill \"p\", 255, 0, 0"), kCmdDone);
    ASSERT_EQ(RunLine("layer_show \"p\", 10, 20, 0, 0"), kCmdDone);
    ASSERT_TRUE(Vesk3D::Clear(d3d::CLEAR_TARGET, 0xFF000040u, 1.0f, 0, nullptr));
    QVLayer::Draw();
    ASSERT_EQ(RunLine("screen_copy_layer \"shot\", 5"), kCmdDone) << Log();
    QVLayerHandle shot;
    ASSERT_TRUE(QVLayer::Search("shot", shot));
    EXPECT_EQ(shot->second->imageWidth, W);
    EXPECT_EQ(shot->second->imageHeight, H);
    const std::vector<uint32_t> px = Pixels(shot->second->image);
    EXPECT_EQ(Mismatches(
                  px, W, H,
                  [](int x, int y) {
                      bool in = x >= 10 && x < 26 && y >= 20 && y < 32;
                      return in ? 0xFFFF0000u : 0xFF000040u;
                  },
                  0, "screen copy"),
              0);
    EXPECT_EQ(shot->second->alpha, 0.0);  // made hidden, as every new layer
}

// Two timed pixel effects on one layer: the second brings the first to its end at once, says so,
// and runs to its own end from that picture; neither stands still.
TEST_F(LayerCommands, ASecondPixelEffectFinishesTheFirst) {
    ASSERT_EQ(RunLine("layer_color_reverse \"p\", 600"), kCmdDone);
    P().Execute();
    Mark();
    ASSERT_EQ(RunLine("layer_mosaic \"p\", 0, 0, 0, 0, 4, 4, 300"), kCmdDone);
    EXPECT_NE(Log().find("警告 : t 1 行目 "), std::string::npos) << Log();
    EXPECT_FALSE(P().colorReverse);
    ASSERT_TRUE(P().mosaic);
    for (int k = 0; k < 30 && P().mosaic; ++k) P().Execute();
    EXPECT_FALSE(P().mosaic);
    // The reversed picture in blocks of 4: each block the reversal of its top-left quarter pixel.
    const std::vector<uint32_t> px = Pixels(P().image);
    EXPECT_EQ(Mismatches(
                  px, 16, 12,
                  [](int x, int y) {
                      int sx = x / 4 * 4 + 1, sy = y / 4 * 4 + 1;
                      return 0xFF000000u | (0xFFFFFFu - uint32_t(sx * 9 + sy));
                  },
                  0, "reversed mosaic"),
              0);
}

}  // namespace
