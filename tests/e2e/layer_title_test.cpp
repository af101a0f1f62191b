// Layers in a whole title: pictures from files shown 1:1 come back pixel for pixel through
// save_screen, layers stack by depth, and released layers leave no leftover report.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <vector>

#include "bmp_files.h"
#include "platform/d3d/d3d_test_hooks.h"
#include "title_fixture.h"

namespace {

using bmp_files::Pixel;
using bmp_files::ReadBmp;
using bmp_files::WriteBmp;

uint32_t Background(int x, int y) {
    return static_cast<uint32_t>((x * 7) & 0xFF) << 16 |
           static_cast<uint32_t>((y * 5) & 0xFF) << 8 | static_cast<uint32_t>((x ^ y) & 0xFF);
}
uint32_t Character(int x, int y) {
    return 0x800000u | static_cast<uint32_t>(x * 6) << 8 | static_cast<uint32_t>(y * 9);
}

constexpr int kCharX = 101, kCharY = 57, kCharW = 37, kCharH = 23;

}  // namespace

// A 640 x 480 background at (0, 0) and a 37 x 23 character at an odd offset, each shown 1:1:
// every screenshot pixel is the file's. A red fill layer under the background shows nowhere,
// and moved over it by a depth change covers its rectangle.
TEST_F(Title, LayersFromFilesReproduceTheirPixelsAndStackByDepth) {
    WriteBmp(dir_ + "/bg.bmp", 640, 480, Background);
    WriteBmp(dir_ + "/ch.bmp", kCharW, kCharH, Character);
    std::string shot1 = dir_ + "/layers1.bmp", shot2 = dir_ + "/layers2.bmp";
    unlink(shot1.c_str());
    unlink(shot2.c_str());
    std::string script =
        "create_window\n"
        "layer \"red\", 0, 20, 10\n"
        "layer_color_fill \"red\", 255, 0, 0\n"
        "layer_show \"red\", 5, 6, 0, 0\n"
        "layer \"bg\", 1, \"" +
        std::string("bg.bmp") +
        "\"\n"
        "layer_show \"bg\", 0, 0, 0, 0\n"
        "layer \"ch\", 10, \"" +
        std::string("ch.bmp") +
        "\"\n"
        "layer_show \"ch\", 101, 57, 0, 0\n"
        "save_screen \"" +
        std::string("layers1.bmp") +
        "\", \"bmp\"\n"
        "layer_change_depth \"red\", 20\n"
        "save_screen \"" +
        std::string("layers2.bmp") +
        "\", \"bmp\"\n"
        "layer_release \"red\", \"bg\", \"ch\"\n"
        "end\n";
    Run(script);
    EXPECT_EQ(log_, MainRun("スクリプトの実行を終了します\n"));  // no error, no leftover

    for (int pass = 0; pass < 2; ++pass) {
        int w = 0, h = 0;
        std::vector<uint32_t> px;
        ASSERT_TRUE(ReadBmp(pass == 0 ? shot1 : shot2, w, h, px));
        ASSERT_EQ(w, 640);
        ASSERT_EQ(h, 480);
        int mismatches = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                uint32_t want = Background(x, y);
                if (x >= kCharX && x < kCharX + kCharW && y >= kCharY && y < kCharY + kCharH)
                    want = Character(x - kCharX, y - kCharY);
                if (pass == 1 && x >= 5 && x < 25 && y >= 6 && y < 16) want = 0xFF0000u;
                if (px[static_cast<size_t>(y) * w + x] != want && mismatches++ < 5)
                    ADD_FAILURE() << "pass " << pass << " (" << x << ", " << y << ") " << std::hex
                                  << px[static_cast<size_t>(y) * w + x] << " != " << want;
            }
        }
        EXPECT_EQ(mismatches, 0) << "pass " << pass;
    }
    for (const std::string& f : {shot1, shot2, dir_ + "/bg.bmp"}) unlink(f.c_str());
    unlink((dir_ + "/ch.bmp").c_str());
}

// The global colour key cuts its colour out of pictures loaded while it is in use, black
// included (a key of 0 is still a key when the flag is set); without the flag nothing is cut.
TEST_F(Title, ColourKeyCutsItsColourOutBlackIncluded) {
    struct Case {
        const char* name;
        uint32_t key;  // 0xRRGGBB
        bool use;
    };
    const Case cases[] = {
        {"black", 0x000000, true},
        {"green", 0x00FF00, true},
        {"black_unused", 0x000000, false},
    };
    WriteBmp(dir_ + "/bg.bmp", 640, 480, Background);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The character's left half is the key colour, its right half its own colours.
        const Pixel ch = [&](int x, int y) { return x < kCharW / 2 ? c.key : Character(x, y); };
        WriteBmp(dir_ + "/ch.bmp", kCharW, kCharH, ch);
        const std::string shot = dir_ + "/keyed.bmp";
        unlink(shot.c_str());
        char keyLine[64];
        std::snprintf(keyLine, sizeof keyLine, "layer_color_key %u, %u, %u\n", c.key >> 16,
                      (c.key >> 8) & 0xFF, c.key & 0xFF);
        Run(std::string("create_window\n") + keyLine + (c.use ? "layer_use_color_key\n" : "") +
            "layer \"bg\", 0, \"bg.bmp\"\n"
            "layer \"ch\", 10, \"ch.bmp\"\n"
            "layer_unused_color_key\n"
            "layer_show \"bg\", 0, 0, 0, 0\n"
            "layer_show \"ch\", 101, 57, 0, 0\n"
            "save_screen \"keyed.bmp\", \"bmp\"\n"
            "layer_release \"bg\", \"ch\"\n"
            "end\n");
        EXPECT_EQ(log_, MainRun("スクリプトの実行を終了します\n"));
        int w = 0, h = 0;
        std::vector<uint32_t> px;
        ASSERT_TRUE(ReadBmp(shot, w, h, px));
        int mismatches = 0;
        for (int y = kCharY; y < kCharY + kCharH; ++y) {
            for (int x = kCharX; x < kCharX + kCharW; ++x) {
                const bool cut = c.use && x - kCharX < kCharW / 2;
                const uint32_t want = cut ? Background(x, y) : ch(x - kCharX, y - kCharY);
                if (px[static_cast<size_t>(y) * w + x] != want && mismatches++ < 3)
                    ADD_FAILURE() << "(" << x << ", " << y << ") " << std::hex
                                  << px[static_cast<size_t>(y) * w + x] << " != " << want;
            }
        }
        EXPECT_EQ(mismatches, 0);
        unlink(shot.c_str());
    }
    unlink((dir_ + "/bg.bmp").c_str());
    unlink((dir_ + "/ch.bmp").c_str());
}

// Bad input gives the command's error with file and line and stops the script.
TEST_F(Title, LayerCommandsReportBadInput) {
    struct Case {
        const char* lines;
        const char* message;
        const char* command;
    } cases[] = {
        {"layer \"a\", 0\nlayer \"a\", 1\n", "レイヤー \"a\" は既に定義されています\n", "layer"},
        {"layer_show \"nope\", \"center\"\n", "レイヤー \"nope\" は未定義です\n", "layer_show"},
        {"layer \"a\", -1\n", "深さに指定する数値は 0 以上でなければなりません\n", "layer"},
        {"layer \"a\", 0\nlayer_alpha \"a\", 256\n",
         "不透明度に指定する数値は 0 以上 255 以下でなければなりません\n", "layer_alpha"},
        {"layer \"a\", 0\nlayer_hide \"a\", -5\n",
         "時間に指定する数値は 0 以上でなければなりません\n", "layer_hide"},
        {"layer_use_color_key 1\n", "コマンドパラメータの指定数が間違っています\n",
         "layer_use_color_key"},
    };
    for (const Case& c : cases) {
        std::string lines = c.lines;
        int line = 1 + static_cast<int>(std::count(lines.begin(), lines.end(), '\n'));
        Run("create_window\n" + lines + "layer_release \"a\"\nend\n");
        std::string want = Error(line, c.message) +
                           Error(line, std::string(c.command) + " コマンドの実行に失敗しました\n");
        EXPECT_NE(log_.find(Crlf(want)), std::string::npos) << c.lines << log_;
    }
}

// A rectangle layer shares its source's picture: releasing the source first leaves the picture
// for the rectangle layer, which still draws it whole.
TEST_F(Title, RectLayerKeepsItsPictureAfterTheSourceGoes) {
    WriteBmp(dir_ + "/bg.bmp", 640, 480, Background);
    std::string shot = dir_ + "/layers3.bmp";
    unlink(shot.c_str());
    Run("create_window\n"
        "layer \"src\", 0, \"bg.bmp\"\n"
        "rect_layer \"r\", \"src\", 1, 0, 0, 640, 480\n"
        "layer_release \"src\"\n"
        "layer_show \"r\", 0, 0, 0, 0\n"
        "save_screen \"layers3.bmp\", \"bmp\"\n"
        "layer_release \"r\"\n"
        "end\n");
    EXPECT_EQ(log_, MainRun("スクリプトの実行を終了します\n"));
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(ReadBmp(shot, w, h, px));
    ASSERT_EQ(w * h, 640 * 480);
    int mismatches = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (px[static_cast<size_t>(y) * w + x] != Background(x, y)) ++mismatches;
    EXPECT_EQ(mismatches, 0);
    for (const std::string& f : {shot, dir_ + "/bg.bmp"}) unlink(f.c_str());
}

// A device lost in the middle of a scene: after the reset every picture comes back, empty
// layers with their fills, rectangle and copy layers, file layers with fills on them and an
// animation, so the screen is the same pixel for pixel.
TEST_F(Title, DeviceLossGivesBackTheSamePicture) {
    WriteBmp(dir_ + "/bg.bmp", 640, 480, Background);
    WriteBmp(dir_ + "/ch.bmp", kCharW, kCharH, Character);
    const std::string shotA = dir_ + "/lossA.bmp", shotB = dir_ + "/lossB.bmp";
    unlink(shotA.c_str());
    unlink(shotB.c_str());
    // The device is lost at the first Present after picture A was taken.
    bool lost = false;
    d3d::GetTestHooks().loseAtPresent = [&] {
        if (lost || access(shotA.c_str(), F_OK) != 0) return false;
        return lost = true;
    };
    Run("create_window\n"
        "layer \"bg\", 0, \"bg.bmp\"\n"
        "layer_show \"bg\", 0, 0, 0, 0\n"
        "layer \"box\", 5, 40, 30\n"
        "layer_color_fill \"box\", 0, 200, 100\n"
        "layer_color_fill \"box\", 255, 0, 0, 128, 5, 5, 10, 10\n"
        "layer_show \"box\", 300, 200, 0, 0\n"
        "rect_layer \"half\", \"box\", 6, 0, 0, 20, 15\n"
        "layer_show \"half\", 400, 100, 20, 15\n"
        "copy_layer \"copy\", \"box\", 7, 10, 10, 20, 20\n"
        "layer_show \"copy\", 500, 300, 0, 0\n"
        "layer \"ch\", 10, \"ch.bmp\"\n"
        "layer_color_fill \"ch\", 0, 0, 255, 3, 3, 4, 4\n"
        "layer_show \"ch\", 101, 57, 0, 0\n"
        "animation \"a\", \"ch.bmp\", 12, 200, 300, 10, 10, 0, 0, 0, 10, 0, 0\n"
        "animation_play \"a\", 0\n"
        "save_screen \"lossA.bmp\", \"bmp\"\n"
        "no_operation\n"
        "save_screen \"lossB.bmp\", \"bmp\"\n"
        "animation_release \"a\"\n"
        "layer_release \"bg\", \"box\", \"half\", \"copy\", \"ch\"\n"
        "end\n");
    d3d::ResetTestHooks();
    EXPECT_TRUE(lost);
    EXPECT_EQ(log_, MainRun("スクリプトの実行を終了します\n"));
    int wa = 0, ha = 0, wb = 0, hb = 0;
    std::vector<uint32_t> a, b;
    ASSERT_TRUE(ReadBmp(shotA, wa, ha, a));
    ASSERT_TRUE(ReadBmp(shotB, wb, hb, b));
    ASSERT_EQ(wa * ha, 640 * 480);
    EXPECT_EQ(a[static_cast<size_t>(201) * 640 + 301], 0x00C864u);  // the box is there
    int mismatches = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] != b[i] && mismatches++ < 5)
            ADD_FAILURE() << "(" << i % 640 << ", " << i / 640 << ") " << std::hex << b[i]
                          << " != " << a[i];
    }
    EXPECT_EQ(mismatches, 0);
    for (const std::string& f : {shotA, shotB, dir_ + "/bg.bmp", dir_ + "/ch.bmp"})
        unlink(f.c_str());
}
