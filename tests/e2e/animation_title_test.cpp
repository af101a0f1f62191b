// Animations in a whole title: the frames a strip shows, update by update, through save_screen;
// release and reset leave nothing behind; bad input gives its error with file and line.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bmp_files.h"
#include "title_fixture.h"

namespace {

using bmp_files::ReadBmp;
using bmp_files::WriteBmp;

// A strip of three 20 x 10 frames side by side, each with colours of its own.
uint32_t Strip(int x, int y) {
    return static_cast<uint32_t>((x / 20) * 80 + 40) << 16 |
           static_cast<uint32_t>((x % 20) * 12) << 8 | static_cast<uint32_t>(y * 20);
}

constexpr int kAnimX = 100, kAnimY = 50, kFrameW = 20, kFrameH = 10;

// The screenshot's mismatches against frame `frame` of the strip at the animation's place on a
// black screen (frame -1: all black).
int Mismatches(const std::string& shot, int frame) {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    if (!ReadBmp(shot, w, h, px) || w != 640 || h != 480) return -1;
    int bad = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint32_t want = 0;
            if (frame >= 0 && x >= kAnimX && x < kAnimX + kFrameW && y >= kAnimY &&
                y < kAnimY + kFrameH)
                want = Strip(frame * kFrameW + x - kAnimX, y - kAnimY);
            if (px[static_cast<size_t>(y) * w + x] != want) ++bad;
        }
    }
    return bad;
}

}  // namespace

// Frames of 0, 34 and 17 ms at 60 a second stay 1, 3 and 2 updates (frame 0 of the first pass
// only until the first update); two passes, then the last frame stays. Each screenshot shows
// the frame drawn one update before. Releasing the animation takes its picture off the screen,
// and nothing is left over at the end.
TEST_F(Title, AnimationFramesAndPassesOnTheScreen) {
    WriteBmp(dir_ + "/strip.bmp", 3 * kFrameW, kFrameH, Strip);
    const std::vector<int> frames = {0, 1, 1, 1, 2, 2, 0, 1, 1, 1, 2, 2, 2, 2};
    std::string script =
        "create_window\n"
        "value st\n"
        "string ss\n"
        "animation \"a\", \"strip.bmp\", 5, 100, 50, 20, 10, 0, 0, 0, 20, 0, 34, 40, 0, 17\n"
        "animation_play \"a\", 2\n";
    for (size_t j = 0; j < frames.size(); ++j)
        script += "save_screen \"an" + std::to_string(j) + ".bmp\", \"bmp\"\n";
    script +=
        "animation_state \"a\", st\n"
        "animation_state \"a\", ss\n"
        "calc 1 / (st == 0 && ss == \"stop\")\n"
        "animation_release \"a\"\n"
        "save_screen \"an_gone.bmp\", \"bmp\"\n"
        "variable_release \"st\", \"ss\"\n"
        "end\n";
    Run(script);
    EXPECT_EQ(log_, MainRun("スクリプトの実行を終了します\n"));
    for (size_t j = 0; j < frames.size(); ++j) {
        std::string shot = dir_ + "/an" + std::to_string(j) + ".bmp";
        EXPECT_EQ(Mismatches(shot, frames[j]), 0) << "after " << j << " updates";
        unlink(shot.c_str());
    }
    EXPECT_EQ(Mismatches(dir_ + "/an_gone.bmp", -1), 0);
    unlink((dir_ + "/an_gone.bmp").c_str());
    unlink((dir_ + "/strip.bmp").c_str());
}

// An animation plays endlessly until stopped; its state reads "play" meanwhile, and a stop with
// a second parameter halts it at once.
TEST_F(Title, AnimationStateAndStops) {
    Run("create_window\n"
        "value st\n"
        "string ss\n"
        "layer \"L\", 0, 20, 10\n"
        "animation \"a\", \"L\", 0, 0, 20, 10, 0, 0, 0, 0, 0, 0\n"
        "animation_play \"a\", 0\n"
        "wait 100\n"
        "animation_state \"a\", st\n"
        "animation_state \"a\", ss\n"
        "calc 1 / (st == 1 && ss == \"play\")\n"
        "animation_stop \"a\", 0\n"
        "animation_state \"a\", st\n"
        "calc 1 / (st == 0)\n"
        "animation_pause \"a\"\n"
        "animation_state \"a\", st\n"
        "calc 1 / (st == 1)\n"
        "animation_release \"a\"\n"
        "layer_release \"L\"\n"
        "variable_release \"st\", \"ss\"\n"
        "end\n");
    EXPECT_EQ(log_, MainRun("スクリプトの実行を終了します\n"));
}

// reset releases every animation with its picture: the second run makes the same names again
// without a complaint.
TEST_F(Title, ResetLeavesNoAnimationBehind) {
    WriteBmp(dir_ + "/strip.bmp", 3 * kFrameW, kFrameH, Strip);
    Run("create_window\n"
        "layer \"L\", 0, 20, 10\n"
        "animation \"b\", \"L\", 0, 0, 20, 10, 0, 0, 0\n"
        "animation \"a\", \"strip.bmp\", 5, 100, 50, 20, 10, 0, 0, 0, 20, 0, 0\n"
        "animation_play \"a\", 0\n"
        "wait 100\n"
        "reset\n",
        [] { PostAtFrame(30, win::WM_CLOSE, 0, 0); });
    EXPECT_EQ(log_.find("エラー"), std::string::npos) << log_;
    // The second run's objects are left at the close and reported, the internal layer not.
    for (const char* left : {"アニメーション \"a\"", "アニメーション \"b\"", "レイヤー \"L\""})
        EXPECT_NE(log_.find(left), std::string::npos) << left << log_;
    EXPECT_EQ(log_.find("\"#"), std::string::npos) << log_;
    unlink((dir_ + "/strip.bmp").c_str());
}

// Bad input gives the command's error with file and line and stops the script.
TEST_F(Title, AnimationCommandsReportBadInput) {
    const std::string withA =
        "layer \"L\", 0, 20, 10\nanimation \"a\", \"L\", 0, 0, 20, 10, 0, 0, 0\n";
    struct Case {
        std::string lines;
        const char* message;
        const char* command;
    } cases[] = {
        {"animation \"a\", \"L\", 0, 0, 20, 10, 0, 0\n",
         "コマンドパラメータの指定数が間違っています\n", "animation"},
        {"animation \"1a\", \"L\", 0, 0, 20, 10, 0, 0, 0\n", "\"1a\" は名前に使用できません\n",
         "animation"},
        {"animation \"a\", \"nope\", 0, 0, 20, 10, 0, 0, 0\n", "レイヤー \"nope\" は未定義です\n",
         "animation"},
        {withA + "animation \"a\", \"L\", 0, 0, 20, 10, 0, 0, 0\n",
         "アニメーション \"a\" は既に定義されています\n", "animation"},
        {"animation \"a\", \"none.bmp\", 0, 0, 0, 20, 10, 0, 0, 0\n",
         "\"a\" 指定した名前が間違っている可能性があります\n間違っていない場合は内部エラーです\n",
         "animation"},
        {"animation_ex \"a\", \"L\", 0, 0, 20, 10, 0, 0, 20, 10, 0\n",
         "コマンドパラメータの指定数が間違っています\n", "animation_ex"},
        {"animation_play \"nope\", 1\n", "アニメーション \"nope\" は未定義です\n",
         "animation_play"},
        {withA + "animation_play \"a\", -1\n",
         "再生回数に指定する数値は 0 以上でなければなりません\n", "animation_play"},
        {withA + "animation_play \"a\", 1, -5\n",
         "時間に指定する数値は 0 以上でなければなりません\n", "animation_play"},
        {withA + "animation_set_cut \"a\", 0, 0, 1, 1, 0, 0, 1, 1\n",
         "アニメーション \"a\" に設定しようとした範囲の数が元の数と異なります\n",
         "animation_set_cut"},
        {withA + "animation_set_past \"a\", 0, 0, 1\n",
         "コマンドパラメータの指定数が間違っています\n", "animation_set_past"},
        {withA + "animation_stop \"a\", 1, 2\n", "コマンドパラメータの指定数が間違っています\n",
         "animation_stop"},
        {withA + "animation_set_position \"a\", 0, 0, 1, 1, -1\n",
         "時間に指定する数値は 0 以上でなければなりません\n", "animation_set_position"},
        {withA + "animation_release \"a\", \"nope\"\n", "アニメーション \"nope\" は未定義です\n",
         "animation_release"},
        {"set_mouse_pointer \"nothing\"\n",
         "\"nothing\" レイヤーでもアニメーションでもありません\n", "set_mouse_pointer"},
    };
    for (const Case& c : cases) {
        int line = 1 + static_cast<int>(std::count(c.lines.begin(), c.lines.end(), '\n'));
        Run("create_window\n" + c.lines + "end\n");
        std::string want = Error(line, c.message) +
                           Error(line, std::string(c.command) + " コマンドの実行に失敗しました\n");
        EXPECT_NE(log_.find(Crlf(want)), std::string::npos) << c.lines << log_;
    }
}

namespace {

// The screenshot's pixels (empty when it cannot be read).
std::vector<uint32_t> Shot(const std::string& path) {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    if (!ReadBmp(path, w, h, px) || w != 640 || h != 480) px.clear();
    return px;
}

// Whether the rectangle of the screenshot is all black.
bool Black(const std::vector<uint32_t>& px, int x0, int y0, int w, int h) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            if (px[static_cast<size_t>(y) * 640 + x] != 0) return false;
    return true;
}

// The lines after a save: each screenshot named after the pass (0 before the load, 1 after it),
// then `load` once.
std::string SaveThenLoad(const std::string& save, const std::string& after) {
    return "save \"" + save + "\"\n" + after +
           "if loaded == 1\n"
           "end\n"
           "endif\n"
           "loaded = 1\n"
           "load \"" +
           save + "\"\n";
}
std::string ShotLine(const std::string& name) {
    return "text_string \"" + name + "%v.bmp\", loaded, f\nsave_screen f, \"bmp\"\n";
}

}  // namespace

// Saved while they play and loaded: an animation made from a file and one over a layer of the
// script's are drawn and moved as before the save; releasing the first takes its picture off
// the screen, releasing the layer takes the second's. Each screenshot after the load is the
// one taken without it.
TEST_F(Title, AnimationsAfterALoadAreDrawnMovedAndReleasedAsBefore) {
    WriteBmp(dir_ + "/strip.bmp", 3 * kFrameW, kFrameH, Strip);
    const std::string after = ShotLine("drawn") +
                              "animation_set_position \"a\", 100, 200, 20, 10\n"
                              "wait 50\n" +
                              ShotLine("moved") +
                              "animation_release \"a\"\n"
                              "wait 50\n" +
                              ShotLine("released") +
                              "layer_release \"L\"\n"
                              "wait 50\n" +
                              ShotLine("layer") + "animation_release \"b\"\n";
    Run("global_value loaded\n"
        "string f\n"
        "create_window\n"
        "layer \"L\", 0, \"strip.bmp\"\n"
        "animation \"a\", \"strip.bmp\", 5, 100, 50, 20, 10, 0, 0, 34, 20, 0, 34, 40, 0, 34\n"
        "animation \"b\", \"L\", 300, 50, 20, 10, 0, 0, 34, 40, 0, 34\n"
        "animation_play \"a\", 0\n"
        "animation_play \"b\", 0\n"
        "wait 100\n" +
        SaveThenLoad("anim.dat", after));
    EXPECT_EQ(log_.find("エラー"), std::string::npos) << log_;
    for (const char* name : {"drawn", "moved", "released", "layer"}) {
        SCOPED_TRACE(name);
        const std::vector<uint32_t> before = Shot(dir_ + "/" + name + "0.bmp");
        const std::vector<uint32_t> loaded = Shot(dir_ + "/" + name + "1.bmp");
        ASSERT_FALSE(before.empty());
        EXPECT_TRUE(loaded == before) << "the picture after the load differs";
        const std::string n = name;
        // a at its place, then moved; b until its layer goes.
        EXPECT_EQ(Black(loaded, 100, 50, 20, 10), n != "drawn");
        EXPECT_EQ(Black(loaded, 100, 200, 20, 10), n != "moved");
        EXPECT_EQ(Black(loaded, 300, 50, 20, 10), n == "layer");
    }
}
