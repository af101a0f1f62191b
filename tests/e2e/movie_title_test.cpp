// Movies in a whole title: a movie made by ffmpeg beside the program, played with a count,
// paused and resumed, seeked, measured and released by the movie commands; the errors of the
// commands; and no decoder thread left at the end of the run.
#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/dshow/dshow_test.h"
#include "platform/win/win_test.h"
#include "tests/e2e/title_cases.h"
#include "tests/e2e/title_fixture.h"
#include "tests/platform/movie_fixture.h"
#include "tests/support/patience.h"

namespace mv = movie_fixture;

namespace {

class MovieTitle : public Title {
  protected:
    void SetUp() override {
        Title::SetUp();
        ASSERT_TRUE(mv::MakeMovie(dir_ + "/m.avi", 30, "-c:v mjpeg -q:v 2", "-c:a pcm_s16le"));
    }
    void TearDown() override {
        for (const char* f : {"/m.avi", "/m.mkv", "/m.AVI", "/m.mp4", "/bad.mpg", "/silent.mpg",
                              "/h264.avi", "/mp4.mov"})
            std::filesystem::remove(dir_ + f);
        EXPECT_EQ(dshow::test::LiveVideoDecoders(), 0u);
        EXPECT_EQ(dshow::test::LiveDecoders(), 0u);
        Title::TearDown();
    }
    bool Clean() { return log_.find("エラー") == std::string::npos; }
    // The record of the test's run n (from 0) as the development engine kept it (the release
    // engine's run of it is compared with that one).
    static title_cases::Record Kept(int n) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        title_cases::Record r;
        EXPECT_TRUE(title_cases::Load(std::string(QV_E2E_CASES_DIR "/") + info->test_suite_name() +
                                          "." + info->name() + "/" + std::to_string(n),
                                      r));
        return r;
    }
    // Each frame, the wall-time hang guard: a movie that never ends closes the title with a
    // failure instead of hanging the test. Started by the title's `prepare`.
    struct EndGuard {
        programs::Patience patience;
        void Check() {
            if (!patience.Left()) {
                ADD_FAILURE() << "the movie did not end";
                win::test::UserClose();
                return;
            }
            win::test::RunAt(win::test::ClockNow() + kFrameTicks, [this] { Check(); });
        }
    };
};

// The state through open, play, pause and resume; the length and a seek in milliseconds; a play
// count of 2 lasts two passes (at least two seconds of frames) and ends in "stop".
TEST_F(MovieTitle, PlayTwicePauseResumeSeekAndRelease) {
    Run("value s, len, pos\n"
        "string t\n"
        "create_window\n"
        "movie \"m\", \"m.avi\"\n"
        "movie_state t, \"m\"\n"
        "calc 1 / (t == \"stop\")\n"
        "movie_length \"m\", len\n"
        "calc 1 / (len > 950)\n"
        "calc 1 / (len < 1050)\n"
        "movie_set_position \"m\", 500\n"
        "movie_get_position \"m\", pos\n"
        "calc 1 / (pos == 500)\n"
        "movie_volume \"m\", 50\n"
        "movie_pan \"m\", -30, 100\n"
        "movie_speed \"m\", 100\n"
        "movie_play \"m\", 2\n"
        "movie_state s, \"m\"\n"
        "calc 1 / (s == 1)\n"
        "movie_pause \"m\"\n"
        "movie_state t, \"m\"\n"
        "calc 1 / (t == \"pause\")\n"
        "movie_play \"m\", 2\n"
        "loop 1\n"
        "movie_state s, \"m\"\n"
        "if s == 0\n"
        "loop_exit\n"
        "endif\n"
        "loop_end\n"
        "movie_release \"m\"\n"
        "movie \"m\", \"m.avi\", 0, 0, 320, 240\n"
        "movie_release \"m\"\n"
        "variable_release s, len, pos, t\n"
        "end\n");
    EXPECT_TRUE(Clean()) << log_;
    EXPECT_NE(log_.find("スクリプトの実行を終了します"), std::string::npos) << log_;
    EXPECT_GE(frames_, 120);
}

// A movie left at the end is released with its notice, and its threads end with the run.
TEST_F(MovieTitle, LeftoverMovieIsReleasedAtTheEnd) {
    Run("create_window\n"
        "movie \"m\", \"m.avi\"\n"
        "movie_play \"m\", 0\n"
        "wait 10\n"
        "end\n");
    EXPECT_NE(log_.find("解放されずに残ったムービー \"m\" を自動解放しました"), std::string::npos)
        << log_;
}

// The usual wait for the end, a loop until movie_state reads 0, comes out for a movie without
// sound and for one whose last pictures are stamped past its declared length; also while the
// screen is not updated, and the last picture shows once it is again. The frames run on the
// virtual clock, faster than the decoders on a busy machine, so the loop has no count: a
// wall-time hang guard closes the title instead.
TEST_F(MovieTitle, LoopUntilTheStateIsZeroEnds) {
    ASSERT_TRUE(mv::MakeMovie(dir_ + "/silent.mpg", 30, "-c:v mpeg1video -bf 2 -f mpeg", ""));
    ASSERT_TRUE(mv::MakeMovie(dir_ + "/h264.avi", 30, "-c:v libx264 -bf 3 -pix_fmt yuv420p",
                              "-c:a pcm_s16le"));
    // An MP4 file is refused by its ending and plays when renamed .mov.
    ASSERT_TRUE(mv::MakeMovie(dir_ + "/mp4.mov", 30, "-c:v libx264 -bf 3 -pix_fmt yuv420p -f mp4",
                              "-c:a aac"));
    struct Case {
        const char* file;
        bool stopUpdate;
    } const cases[] = {
        {"silent.mpg", false}, {"h264.avi", false},  {"mp4.mov", false},
        {"m.avi", true},       {"silent.mpg", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.stopUpdate ? ", screen not updated" : ""));
        EndGuard guard;
        Run(std::string("value s\n"
                        "create_window\n"
                        "movie \"m\", \"") +
                c.file + "\"\n" + (c.stopUpdate ? "stop_screen_update\n" : "") +
                "movie_play \"m\", 1\n"
                "s = 1\n"
                "loop s > 0\n"
                "wait 16\n"
                "movie_state s, \"m\"\n"
                "loop_end\n"
                "start_screen_update\n"
                "wait 100\n"
                "end\n",
            [&] { At(1, [&guard] { guard.Check(); }); });
        EXPECT_TRUE(Clean()) << log_;
        EXPECT_NE(log_.find("スクリプトの実行を終了します"), std::string::npos) << log_;
        const win::test::Frame f = win::test::LastFrame();
        ASSERT_GT(f.pixels.size(), 0u);
        EXPECT_EQ(mv::FrameOf(f.pixels[5 * size_t(f.width) + 5]), 29);
    }
}

// On the virtual clock a movie shows the same pictures at the same times in every run however
// slow its decoder threads are: the same title played three times while other threads keep
// every processor busy gives the same pictures and the same positions. (The release engine's
// runs of it are each compared with the development engine's by the differential runner.)
TEST_F(MovieTitle, SamePicturesInEveryRunOnABusyMachine) {
    ASSERT_TRUE(mv::MakeMovie(dir_ + "/silent.mpg", 30, "-c:v mpeg1video -bf 2 -f mpeg", ""));
    std::atomic<bool> busy{true};
    std::vector<std::thread> load;
    for (unsigned n = std::max(2u, std::thread::hardware_concurrency()); n > 0; --n)
        load.emplace_back([&busy] {
            while (busy.load(std::memory_order_relaxed)) {
            }
        });
    int runs = 0;
    for (const char* file : {"m.avi", "silent.mpg"}) {
        SCOPED_TRACE(file);
        std::vector<title_cases::Record> kept;
        for (int run = 0; run < 3; ++run) {
            EndGuard guard;
            Run(std::string("value s, p1, p2\n"
                            "create_window\n"
                            "movie \"m\", \"") +
                    file +
                    "\"\n"
                    "movie_play \"m\"\n"
                    "wait 250\n"
                    "movie_get_position \"m\", p1\n"
                    "wait 400\n"
                    "movie_get_position \"m\", p2\n"
                    "s = 1\n"
                    "loop s > 0\n"
                    "wait 16\n"
                    "movie_state s, \"m\"\n"
                    "loop_end\n"
                    "end\n",
                [&] { At(1, [&guard] { guard.Check(); }); });
            EXPECT_TRUE(Clean()) << log_;
            kept.push_back(Kept(runs++));
        }
        EXPECT_GT(kept[0].frames.size(), 20u) << "the movie's pictures were shown";
        for (int run = 1; run < 3; ++run) {
            EXPECT_EQ(kept[run].frames, kept[0].frames) << "run " << run;
            EXPECT_EQ(kept[run].variables, kept[0].variables) << "run " << run;
        }
    }
    busy = false;
    for (std::thread& t : load) t.join();
}

// Each bad command reports its text and stops the script.
TEST_F(MovieTitle, CommandErrorsReportTheirTexts) {
    struct Case {
        const char* lines;
        const char* text;
    } const cases[] = {
        {"movie \"m\", \"m.avi\", 0\n", "コマンドパラメータの指定数が間違っています"},
        {"movie \"m\", \"none.avi\"\n", "none.avi\" が見つかりませんでした"},
        {"movie \"m\", \"bad.mpg\"\n",
         "bad.mpg\" "
         "指定した名前が間違っている可能性があります\n間違っていない場合は内部エラーです\n"
         "原因 : 音声や動画の形式として読めません (FFmpeg : "},
        // A name of another ending (capitals too) names it and the accepted ones.
        {"movie \"m\", \"m.mkv\"\n",
         "m.mkv\" 指定した名前が間違っている可能性があります\n間違っていない場合は内部エラーです\n"
         "原因 : 拡張子 \"mkv\" のムービーは使えません。使える拡張子は avi mpg mpeg mpv dat mov "
         "wmv です (大文字と小文字を区別します)\n"},
        {"movie \"m\", \"m.AVI\"\n", "原因 : 拡張子 \"AVI\" のムービーは使えません。"},
        {"movie \"m\", \"m.mp4\"\n", "原因 : 拡張子 \"mp4\" のムービーは使えません。"},
        {"movie \"m\", \"m.avi\"\nmovie \"m\", \"m.avi\"\n",
         "ムービー \"m\" は既に定義されています"},
        {"movie_play \"x\"\n", "ムービー \"x\" は未定義です"},
        {"movie \"m\", \"m.avi\"\nmovie_play \"m\", -1\n",
         "再生回数に指定する数値は 0 以上でなければなりません"},
        {"movie \"m\", \"m.avi\"\nmovie_speed \"m\", -5\n",
         "再生スピードに指定する数値は 0 以上でなければなりません"},
        {"movie \"m\", \"m.avi\"\nmovie_pause \"m\"\n", "movie_pause コマンドの実行に失敗しました"},
        {"movie \"m\", \"m.avi\"\nmovie_stop \"m\"\n", "movie_stop コマンドの実行に失敗しました"},
        {"movie \"m\", \"m.avi\"\nstring t\nmovie_length \"m\", t\n",
         "文字列型変数 \"t\" に数値を代入しようとしました"},
        {"movie \"m\", \"m.avi\"\nmovie_release \"m\", \"x\"\n",
         "movie_release コマンドの実行に失敗しました"},
        {"movie \"m\", \"m.avi\", 700, 0, 10, 10\n",
         "指定した名前が間違っている可能性があります\n間違っていない場合は内部エラーです\n"
         "原因 : ムービーの表示範囲がウィンドウの外にあります\n"},
        {"movie \"m\", \"m.avi\", 0, 0, 0, 10\n",
         "指定した名前が間違っている可能性があります\n間違っていない場合は内部エラーです\n"
         "原因 : ムービーの表示範囲の幅 0、高さ 10 は 1 以上でなければなりません\n"},
        {"movie \"m\", \"m.avi\", 0, 0, 10, -1\n",
         "原因 : ムービーの表示範囲の幅 10、高さ -1 は 1 以上でなければなりません\n"},
    };
    for (const char* other : {"/m.mkv", "/m.AVI", "/m.mp4"})
        std::filesystem::copy_file(dir_ + "/m.avi", dir_ + other,
                                   std::filesystem::copy_options::overwrite_existing);
    std::ofstream(dir_ + "/bad.mpg", std::ios::binary) << std::string(3000, 'x');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        Run(std::string("create_window\n") + c.lines + "end\n");
        EXPECT_NE(log_.find(Crlf(c.text)), std::string::npos) << log_;
        EXPECT_EQ(log_.find("スクリプトの実行を終了します"), std::string::npos) << log_;
        EXPECT_EQ(dshow::test::LiveVideoDecoders(), 0u);
    }
}

}  // namespace
