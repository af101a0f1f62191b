// The pixel-effect layer commands and the screen transition commands read from a script: their
// parameter errors, their warnings, and what a good line starts.
#include "tests/engine/display/command_fixture.h"

namespace {

class EffectCommands : public CommandTest {
  protected:
    void SetUp() override {
        CommandTest::SetUp();
        Layer("p", 16, 12, [](int x, int y) { return 0xFF000000u | uint32_t(x * 9 + y); });
        QVLayer::State().history.clear();
    }
};

struct LineError {
    const char* line;
    const char* message;
};

// Each line fails with its message, then the failed command's notice.
const LineError kLineErrors[] = {
    {"layer_mosaic \"p\", 0, 0, 0, 0, 0, 4",
     "最終的なブロック高さまたは幅に指定する数値は 1 以上でなければなりません\n"},
    {"layer_mosaic \"p\", 0, 0, 0, 0, 4, -3, 100",
     "最終的なブロック高さまたは幅に指定する数値は 1 以上でなければなりません\n"},
    {"layer_mosaic \"p\", 0, 0, 0, 0, 4, 4, -1",
     "時間に指定する数値は 0 以上でなければなりません\n"},
    {"layer_blur \"p\", 0, 0, 0, 0, 0",
     "最終的なサイズに指定する数値は 1 以上でなければなりません\n"},
    {"layer_horizontal_quake \"p\", 5, -1, 2, 100",
     "最小揺れサイズに指定する数値は 0 以上でなければなりません\n"},
    {"layer_random_quake \"p\", 5, 1, 0, 100",
     "振動回数に指定する数値は 1 以上でなければなりません\n"},
    {"layer_vertical_quake \"p\", 5, 1, 100", "コマンドパラメータの指定数が間違っています\n"},
    {"layer_color_reverse \"p\"", "コマンドパラメータの指定数が間違っています\n"},
    {"layer_color_reverse \"gone\", 100", "レイヤー \"gone\" は未定義です\n"},
    {"layer_alpha_mask \"p\"", "コマンドパラメータの指定数が間違っています\n"},
    {"layer_mapping \"p\", \"map\", 0, 0, 0, 0", "コマンドパラメータの指定数が間違っています\n"},
    {"layer_stop_blur \"gone\"", "レイヤー \"gone\" は未定義です\n"},
    {"screen_stop_effect 1", "コマンドパラメータの指定数が間違っています\n"},
    {"screen_start_effect 1", "コマンドパラメータの指定数が間違っています\n"},
    {"screen_fade -1", "時間に指定する数値は 0 以上でなければなりません\n"},
    {"screen_circle_in 1, 2", "コマンドパラメータの指定数が間違っています\n"},
    {"screen_circle_fade_out 1, 2, 3, 4", "コマンドパラメータの指定数が間違っています\n"},
    {"screen_wave_in 1, 2, 3", "コマンドパラメータの指定数が間違っています\n"},
    {"screen_mosaic_out 4, 4", "コマンドパラメータの指定数が間違っています\n"},
    {"screen_blur_in 4, -5", "時間に指定する数値は 0 以上でなければなりません\n"},
    {"screen_mapping \"m\"", "コマンドパラメータの指定数が間違っています\n"},
};

TEST_F(EffectCommands, BadParametersFailWithTheirMessages) {
    for (const LineError& e : kLineErrors) {
        Mark();
        EXPECT_EQ(RunLine(e.line), kCmdError) << e.line;
        std::string keyword(e.line, std::string(e.line).find(' '));
        EXPECT_EQ(Log(), std::string("エラー : t 1 行目 ") + e.message + "エラー : t 1 行目 " +
                             keyword + " コマンドの実行に失敗しました\n")
            << e.line;
    }
    EXPECT_FALSE(QVLayer::State().layers.at("p")->IsMoving());
}

// A layer released before the effect names no layer; a missing mask or mapping file is
// reported as missing; stopping what does not run only warns.
TEST_F(EffectCommands, ReleasedLayersMissingFilesAndIdleStops) {
    ASSERT_EQ(RunLine("layer_release \"p\""), kCmdDone);
    Mark();
    EXPECT_EQ(RunLine("layer_blur \"p\", 0, 0, 0, 0, 3"), kCmdError);
    EXPECT_NE(Log().find("レイヤー \"p\" は未定義です\n"), std::string::npos) << Log();
    Layer("p", 16, 12, [](int, int) { return 0xFF102030u; });
    for (const char* line : {"layer_alpha_mask \"p\", \"no_such_mask.png\"",
                             "layer_mapping \"p\", \"no_such_map.png\", 0, 0, 0, 0, 100",
                             "screen_mapping \"no_such_map.png\", 100"}) {
        Mark();
        if (std::string(line).rfind("screen", 0) == 0) {
            ASSERT_TRUE(QVLayer::StartScreenEffect());
        }
        EXPECT_EQ(RunLine(line), kCmdError) << line;
        EXPECT_NE(Log().find("が見つかりませんでした"), std::string::npos) << Log();
    }
    QVLayer::StopScreenEffect();
    struct Stop {
        const char* line;
        const char* warning;
    } stops[] = {
        {"layer_stop_mosaic \"p\"", "停止しようとしたレイヤーでモザイク処理は実行していません\n"},
        {"layer_stop_blur \"p\"", "停止しようとしたレイヤーでぼかし処理は実行していません\n"},
        {"layer_stop_mapping \"p\"",
         "停止しようとしたレイヤーでマッピング処理は実行していません\n"},
    };
    for (const Stop& s : stops) {
        Mark();
        EXPECT_EQ(RunLine(s.line), kCmdDone) << s.line;
        EXPECT_EQ(Log(), std::string("警告 : t 1 行目 ") + s.warning) << s.line;
    }
    Mark();
    EXPECT_EQ(RunLine("layer_stop_quake \"p\""), kCmdDone);
    EXPECT_EQ(Log(), "");
}

// Good lines start their effects with the values they were given, and record them.
TEST_F(EffectCommands, GoodLinesStartAndRecordTheirEffects) {
    QVLayerHandle p;
    ASSERT_TRUE(QVLayer::Search("p", p));
    QVTexture& t = *p->second;
    ASSERT_EQ(RunLine("layer_mosaic \"p\", 1, 2, 8, 6, 4, 3, 1000"), kCmdDone);
    ASSERT_TRUE(t.mosaic);
    EXPECT_EQ(t.mosaic->rect.left, 1);
    EXPECT_EQ(t.mosaic->rect.bottom, 8);
    EXPECT_FLOAT_EQ(t.mosaic->stepW, 4.0f / 60);
    const auto& m = QVLayer::State().history.back();
    EXPECT_EQ(m.kind, kHistMosaic);
    EXPECT_EQ(std::vector<int>(m.secondRect, m.secondRect + 4), (std::vector<int>{4, 3, 1000, 0}));
    ASSERT_EQ(RunLine("layer_stop_mosaic \"p\""), kCmdDone);
    EXPECT_FALSE(t.mosaic);

    ASSERT_EQ(RunLine("layer_blur \"p\", 0, 0, 0, 0, 5, 1000"), kCmdDone);
    ASSERT_TRUE(t.blur);
    EXPECT_EQ(t.blur->frames, 47u);  // 4 / (5 / 60 as f32), truncated
    ASSERT_EQ(RunLine("layer_stop_blur \"p\""), kCmdDone);

    ASSERT_EQ(RunLine("layer_color_reverse \"p\", 0, 0, 4, 4, 500"), kCmdDone);
    ASSERT_TRUE(t.colorReverse);
    EXPECT_EQ(t.colorReverse->total, 30u);

    t.position = VESKRECT{10, 20, 16, 12};
    ASSERT_EQ(RunLine("layer_horizontal_quake \"p\", 10, 10, 2, 1000"), kCmdDone);
    ASSERT_TRUE(t.quake);
    EXPECT_EQ(t.quake->half, 15u);
    ASSERT_EQ(RunLine("layer_stop_quake \"p\""), kCmdDone);
    EXPECT_FALSE(t.quake);
    EXPECT_FLOAT_EQ(t.position.x, 10);
    // The short form quakes endlessly, a pass lasting its time.
    ASSERT_EQ(RunLine("layer_random_quake \"p\", 4, 500"), kCmdDone);
    ASSERT_TRUE(t.quake);
    EXPECT_EQ(t.quake->passes, kEndlessQuake);
    EXPECT_EQ(t.quake->half, 15u);
    for (int k = 0; k < 500; ++k) t.Execute();
    EXPECT_TRUE(t.quake);
    ASSERT_EQ(RunLine("layer_stop_quake \"p\""), kCmdDone);
    // Under invalid_effect a quake does not start at all.
    QVSystem::State().effectsOff = true;
    ASSERT_EQ(RunLine("layer_vertical_quake \"p\", 4, 500"), kCmdDone);
    EXPECT_FALSE(t.quake);
    QVSystem::State().effectsOff = false;

    Layer("mask", 16, 12, [](int x, int) { return 0xFF000000u | uint32_t(x) << 16; });
    ASSERT_EQ(RunLine("layer_alpha_mask \"p\", \"mask\""), kCmdDone);
    EXPECT_EQ(t.maskName, "");  // a mask layer is given with an empty name
    ASSERT_EQ(RunLine("layer_mapping \"p\", \"mask\", 0, 0, 0, 0, 1000, 500"), kCmdDone);
    ASSERT_TRUE(t.mapping);
    EXPECT_EQ(t.mapping->alphaStep, 8u);  // trunc(255 / 30)
    ASSERT_EQ(RunLine("layer_stop_mapping \"p\""), kCmdDone);
    EXPECT_FALSE(t.mapping);
}

// A mapping made from a layer names that layer in its record, so releasing the source keeps the
// records that made it and adds a release record: the history can still make the mapping again.
TEST_F(EffectCommands, AMappingKeepsItsSourceLayersRecords) {
    QVLayerHandle src = Layer("src", 16, 12, [](int x, int) { return 0xFF000000u | x << 20; });
    const uint32_t id = QVLayer::GetID(src);
    ASSERT_EQ(RunLine("layer_mapping \"p\", \"src\", 0, 0, 0, 0, 1000"), kCmdDone);
    ASSERT_EQ(RunLine("layer_release \"src\""), kCmdDone);
    std::vector<std::pair<uint32_t, uint32_t>> kinds;
    for (const auto& r : QVLayer::State().history)
        kinds.emplace_back(r.kind, r.kind == kHistMapping ? r.firstId : r.secondId);
    EXPECT_EQ(kinds, (std::vector<std::pair<uint32_t, uint32_t>>{
                         {kHistEmpty, id}, {kHistMapping, id}, {kHistRelease, id}}));
}

// screen_stop_effect runs inline: it ends a held capture and takes only the latest capture
// record out of the history; without a transition it only does that.
TEST_F(EffectCommands, ScreenStopEffectEndsTheTransition) {
    ASSERT_EQ(RunLine("screen_start_effect"), kCmdDone);
    ASSERT_EQ(RunLine("screen_start_effect"), kCmdDone);
    ASSERT_TRUE(QVLayer::State().beforeScreen);
    EXPECT_FALSE(QVSystem::State().present);
    ASSERT_EQ(RunLine("screen_fade 1000"), kCmdDone);
    EXPECT_TRUE(QVSystem::State().present);
    EXPECT_TRUE(QVLayer::State().holdScreenEffect);
    ASSERT_EQ(RunLine("screen_stop_effect"), kCmdDone);
    EXPECT_FALSE(QVLayer::State().beforeScreen);
    std::vector<uint32_t> kinds;
    for (const auto& r : QVLayer::State().history) kinds.push_back(r.kind);
    EXPECT_EQ(kinds, (std::vector<uint32_t>{kHistScreenStart, kHistScreenFade}));
    ASSERT_EQ(RunLine("screen_stop_effect"), kCmdDone);
    ASSERT_EQ(RunLine("screen_stop_effect"), kCmdDone);
    kinds.clear();
    for (const auto& r : QVLayer::State().history) kinds.push_back(r.kind);
    EXPECT_EQ(kinds, (std::vector<uint32_t>{kHistScreenFade}));
}

}  // namespace
