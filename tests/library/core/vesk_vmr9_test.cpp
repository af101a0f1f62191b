// The movie module: its log lines, sharing by name, the failures of creation with their texts,
// the video window at its rectangle over the presented frame, play, pause, stop and the end of
// the movie clearing the playing flag, positions on the virtual clock, and none handles.
#include "library/core/vesk_vmr9.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/core/vesk.h"
#include "library/core/vesk_app.h"
#include "platform/dshow/dshow_test.h"
#include "platform/dsound/dsound_test.h"
#include "platform/win/win_test.h"
#include "tests/library/core/file_fixture.h"
#include "tests/platform/media_fixture.h"
#include "tests/platform/movie_fixture.h"

namespace mf = media_fixture;
namespace mv = movie_fixture;
namespace fs = std::filesystem;

namespace {

constexpr int64_t kTicks = 44100;

class VeskVMR9Test : public FileTest {
  protected:
    void SetUp() override {
        FileTest::SetUp();
        win::test::Reset();
        win::test::UseVirtualClock(kTicks, 0);
        log_ = (dir_ / "log.html").string();
        Vesk::SetLogFileName(log_.c_str());
        ASSERT_TRUE(Vesk::LogOpen("QuorvelD"));
        win::WNDCLASS wc;
        wc.procedure = win::DefWindowProc;
        wc.className = "qv-movie";
        ASSERT_NE(win::RegisterClass(wc), 0);
        Vesk::App().window = win::CreateWindowEx(0, wc.className, "t", 0x80CA0000, 0, 0, 64, 48,
                                                 nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(Vesk::App().window, nullptr);
        ASSERT_TRUE(VeskVMR9::Initialize());
        ASSERT_TRUE(mv::MakeMovie(dir_ / "m.avi", 30, "-c:v mjpeg -q:v 2", "-c:a pcm_s16le"));
        scene_.assign(64 * 48, 0xFF102030u);
    }
    void TearDown() override {
        VeskVMR9::Finalize();
        EXPECT_EQ(dshow::test::LiveDecoders(), 0u);
        EXPECT_EQ(dshow::test::LiveVideoDecoders(), 0u);
        EXPECT_EQ(dsound::test::LiveBuffers(), 0u);
        Vesk::LogClose();
        Vesk::SetLogFileName("");
        Vesk::App().window = nullptr;
        win::test::Reset();
        FileTest::TearDown();
    }
    std::string Log() {
        std::ifstream in(log_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The frame shown at (x, y) after the scene is presented.
    int ShownAt(int x, int y) {
        EXPECT_TRUE(win::PresentFrame(Vesk::App().window, scene_.data(), 64, 48, 64 * 4));
        const win::test::Frame f = win::test::LastFrame();
        return mv::FrameOf(f.pixels[size_t(y) * 64 + size_t(x)]);
    }
    uint32_t PixelAt(int x, int y) {
        EXPECT_TRUE(win::PresentFrame(Vesk::App().window, scene_.data(), 64, 48, 64 * 4));
        return win::test::LastFrame().pixels[size_t(y) * 64 + size_t(x)];
    }
    void Step(VMOVIE m, int64_t ticks) {
        win::test::AdvanceClock(ticks);
        VeskVMR9::test::WaitCued(m);
    }
    std::string log_;
    std::vector<uint32_t> scene_;
};

TEST_F(VeskVMR9Test, StartAndEndLogTheirTitles) {
    ASSERT_NE(VeskVMR9::CreateFromFile("m.avi", 0, 0, 64, 48), VMOVIE_NONE);
    VeskVMR9::Finalize();
    EXPECT_EQ(dshow::test::LiveVideoDecoders(), 0u);
    const std::string log = Log();
    size_t at = 0;
    for (const char* line :
         {"VeskVMR9クラスの初期化", "VMR9用メモリ確保", "VeskVMR9::CreateFromFile",
          " : m.avi : ", "[ No.0 ] : ", "Success!", "VeskVMR9クラスの解放"}) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line;
        at = found;
    }
}

// The same name shares the movie and makes no second window; the last release ends its threads
// and takes the picture off the screen.
TEST_F(VeskVMR9Test, TheSameNameSharesTheMovieUntilTheLastRelease) {
    const VMOVIE a = VeskVMR9::CreateFromFile("m.avi", 0, 0, 32, 24);
    ASSERT_NE(a, VMOVIE_NONE);
    EXPECT_EQ(VeskVMR9::CreateFromFile("M.AVI", 10, 10, 5, 5), a);
    EXPECT_EQ(VeskVMR9::test::RefCount(a), 2u);
    EXPECT_NE(Log().find("[ No.0 ] : Already Existed : "), std::string::npos);
    int x, y, w, h;
    ASSERT_TRUE(VeskVMR9::test::WindowRect(a, &x, &y, &w, &h));
    EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({0, 0, 32, 24}));
    EXPECT_EQ(dshow::test::LiveVideoDecoders(), 1u);
    VeskVMR9::test::WaitCued(a);
    EXPECT_EQ(ShownAt(5, 5), 0);  // the first picture while stopped
    VeskVMR9::Release(a);
    EXPECT_EQ(dshow::test::LiveVideoDecoders(), 1u);
    VeskVMR9::Release(a);
    EXPECT_EQ(dshow::test::LiveVideoDecoders(), 0u);
    EXPECT_EQ(dshow::test::LiveDecoders(), 0u);
    EXPECT_EQ(PixelAt(5, 5), 0xFF102030u);
    EXPECT_NE(Log().find("VeskVMR9::Release"), std::string::npos);
}

// Each failing creation logs its text in red and gives none, with no thread left; a sixth movie
// finds no free entry.
TEST_F(VeskVMR9Test, MoviesThatCannotPlayFailWithTheirText) {
    Write("sound.wav", mf::SineWave(4410, 0.5f));
    std::string noise(5000, '\0');
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 131 + 7) % 253);
    Write("noise.mpg", noise);
    std::ifstream in(dir_ / "m.avi", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Write("cut.avi", bytes.substr(0, 200));
    struct Case {
        const char* name;
        int x, y, w, h;
        const char* text;
    } const cases[] = {
        {"missing.avi", 0, 0, 64, 48, "ファイル読み込みに失敗"},
        {"noise.mpg", 0, 0, 64, 48, "ファイル読み込みに失敗"},
        {"cut.avi", 0, 0, 64, 48, "ファイル読み込みに失敗"},
        {"sound.wav", 0, 0, 64, 48, "所有者ウィンドウの設定に失敗"},
        {"m.avi", 64, 0, 10, 10, "描画位置の設定に失敗"},
        {"m.avi", 0, 0, 0, 10, "描画位置の設定に失敗"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = Log().size();
        EXPECT_EQ(VeskVMR9::CreateFromFile(c.name, c.x, c.y, c.w, c.h), VMOVIE_NONE);
        const std::string added = Log().substr(before);
        EXPECT_NE(added.find(c.text), std::string::npos) << added;
        EXPECT_EQ(added.find("Success!"), std::string::npos);
        EXPECT_EQ(dshow::test::LiveDecoders(), 0u);
        EXPECT_EQ(dshow::test::LiveVideoDecoders(), 0u);
    }
    for (uint32_t i = 0; i < VeskVMR9::kTableSize; ++i) {
        const std::string name = "m" + std::to_string(i) + ".avi";
        fs::copy_file(dir_ / "m.avi", dir_ / name);
        ASSERT_EQ(VeskVMR9::CreateFromFile(name.c_str(), 0, 0, 64, 48), i);
    }
    EXPECT_EQ(VeskVMR9::CreateFromFile("m.avi", 0, 0, 64, 48), VMOVIE_NONE);
    EXPECT_NE(Log().find("空きオブジェクトが見つかりませんでした"), std::string::npos);
}

// Play from the start; Pause holds the position and Play resumes there; the end clears the
// playing flag and leaves the last picture; Play then starts again from the beginning; Stop
// rewinds.
TEST_F(VeskVMR9Test, PlayPauseStopAndTheEnd) {
    const VMOVIE m = VeskVMR9::CreateFromFile("m.avi", 0, 0, 64, 48);
    ASSERT_NE(m, VMOVIE_NONE);
    EXPECT_NEAR(double(VeskVMR9::GetTotalTime(m)), 10'000'000.0, 100'000.0);
    EXPECT_FALSE(VeskVMR9::IsPlay(m));
    ASSERT_TRUE(VeskVMR9::Play(m));
    VeskVMR9::test::WaitCued(m);
    EXPECT_TRUE(VeskVMR9::IsPlay(m));
    Step(m, kTicks / 10);
    EXPECT_EQ(VeskVMR9::GetPlayPosition(m), 1'000'000);
    EXPECT_EQ(ShownAt(5, 5), 3);
    ASSERT_TRUE(VeskVMR9::Pause(m));
    Step(m, kTicks / 2);
    EXPECT_EQ(VeskVMR9::GetPlayPosition(m), 1'000'000);
    EXPECT_TRUE(VeskVMR9::IsPlay(m));
    ASSERT_TRUE(VeskVMR9::Play(m));  // resumes
    VeskVMR9::test::WaitCued(m);
    Step(m, kTicks / 10);
    EXPECT_EQ(VeskVMR9::GetPlayPosition(m), 2'000'000);
    EXPECT_EQ(ShownAt(5, 5), 6);
    VeskVMR9::SetPlayPosition(m, 9'000'000);
    VeskVMR9::test::WaitCued(m);
    EXPECT_EQ(ShownAt(5, 5), 27);
    for (int i = 0; i < 200 && VeskVMR9::IsPlay(m); ++i) {
        Step(m, kTicks / 60);
        ShownAt(5, 5);
        usleep(2000);
    }
    EXPECT_FALSE(VeskVMR9::IsPlay(m));
    EXPECT_EQ(ShownAt(5, 5), 29);
    uint64_t shown = 0, dropped = 0;
    ASSERT_TRUE(VeskVMR9::test::PictureCounts(m, &shown, &dropped));
    EXPECT_GT(shown, 0u);
    ASSERT_TRUE(VeskVMR9::Play(m));  // from the start again
    VeskVMR9::test::WaitCued(m);
    EXPECT_EQ(VeskVMR9::GetPlayPosition(m), 0);
    EXPECT_EQ(ShownAt(5, 5), 0);
    Step(m, kTicks / 10);
    ASSERT_TRUE(VeskVMR9::Stop(m));
    EXPECT_FALSE(VeskVMR9::IsPlay(m));
    EXPECT_EQ(VeskVMR9::GetPlayPosition(m), 0);
}

TEST_F(VeskVMR9Test, NoneIsHandled) {
    EXPECT_FALSE(VeskVMR9::IsPlay(VMOVIE_NONE));
    EXPECT_EQ(VeskVMR9::GetTotalTime(VMOVIE_NONE), -1);
    EXPECT_EQ(VeskVMR9::GetPlayPosition(VMOVIE_NONE), 0);
    EXPECT_FALSE(VeskVMR9::Play(VMOVIE_NONE));
    EXPECT_FALSE(VeskVMR9::Stop(VMOVIE_NONE));
    EXPECT_FALSE(VeskVMR9::Pause(VMOVIE_NONE));
    VeskVMR9::SetVolume(VMOVIE_NONE, 50);
    VeskVMR9::SetPan(VMOVIE_NONE, 50);
    VeskVMR9::SetSpeed(VMOVIE_NONE, 50);
    VeskVMR9::SetPlayPosition(VMOVIE_NONE, 5);
    VeskVMR9::Release(VMOVIE_NONE);
}

}  // namespace

namespace {

// Created from a block: logged under its own name, never shared, shown at its rectangle and
// played like the file; releasing it takes the picture off before the caller frees the block;
// the failures log their texts.
TEST_F(VeskVMR9Test, BlocksMakeMoviesOfTheirOwn) {
    std::ifstream in(dir_ / "m.avi", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto create = [&](const std::string& b, int x, int y, int w, int h) {
        return VeskVMR9::CreateFromMemory(b.data(), uint32_t(b.size()), x, y, w, h,
                                          dshow::MajorType::Stream, dshow::SubType::Avi);
    };
    const VMOVIE a = create(bytes, 0, 0, 32, 24);
    ASSERT_NE(a, VMOVIE_NONE);
    const VMOVIE b = create(bytes, 16, 12, 16, 12);
    ASSERT_NE(b, VMOVIE_NONE);
    EXPECT_NE(a, b);
    EXPECT_STREQ(VeskVMR9::test::PathOf(a), "CreateFromMemory");
    EXPECT_EQ(VeskVMR9::test::RefCount(a), 1u);
    const std::string log = Log();
    size_t at = 0;
    for (const char* line : {"VeskVMR9::CreateFromMemory", "[ No.0 ] : ", "Success!"}) {
        at = log.find(line, at);
        ASSERT_NE(at, std::string::npos) << line;
    }
    VeskVMR9::Release(b);
    ASSERT_TRUE(VeskVMR9::Play(a));
    VeskVMR9::test::WaitCued(a);
    Step(a, kTicks / 10);
    EXPECT_EQ(ShownAt(5, 5), 3);
    EXPECT_EQ(PixelAt(40, 30), 0xFF102030u);
    VeskVMR9::Release(a);
    EXPECT_EQ(dshow::test::LiveVideoDecoders(), 0u);
    EXPECT_EQ(PixelAt(5, 5), 0xFF102030u);

    const struct {
        std::string bytes;
        int x, w;
        const char* text;
    } bad[] = {
        {bytes.substr(0, 200), 0, 64, "レンダリングに失敗"},
        {mf::SineWave(4410, 0.5f), 0, 64, "所有者ウィンドウの設定に失敗"},
        {bytes, 64, 10, "描画位置の設定に失敗"},
    };
    for (const auto& c : bad) {
        const size_t before = Log().size();
        EXPECT_EQ(create(c.bytes, c.x, 0, c.w, 10), VMOVIE_NONE);
        EXPECT_NE(Log().find(c.text, before), std::string::npos);
        EXPECT_EQ(dshow::test::LiveVideoDecoders(), 0u);
        EXPECT_EQ(dshow::test::LiveDecoders(), 0u);
    }
}

}  // namespace
