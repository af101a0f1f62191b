// Movie graphs on the test host: the picture shown in the video window's rectangle over the
// presented frame is the one the graph's clock (the sound's position on the virtual clock) has
// reached; a jump drops the passed pictures and the next ones are on time again; seek, pause and
// the end; the sound's volume and balance in the pulled samples; and bad movies fail without a
// decoder thread left behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dshow/dshow.h"
#include "platform/dshow/dshow_test.h"
#include "platform/dsound/dsound_test.h"
#include "platform/win/win_test.h"
#include "tests/platform/media_fixture.h"
#include "tests/platform/movie_fixture.h"

using namespace dshow;
namespace fs = std::filesystem;
namespace mf = media_fixture;
namespace mv = movie_fixture;

namespace {

constexpr uint32_t kBackground = 0xFF204060u;
constexpr int64_t kTicks = 44100;  // one tick per output frame at 44.1 kHz

win::LRESULT Quiet(win::HWND, uint32_t, win::WPARAM, win::LPARAM) {
    return 0;
}

struct Movie {
    GraphBuilder* graph = nullptr;
    MediaControl* control = nullptr;
    MediaSeeking* seeking = nullptr;
    MediaEventEx* events = nullptr;
    VideoWindow* window = nullptr;
    BasicAudio* audio = nullptr;
    ~Movie() { Reset(); }
    void Reset() {
        for (Unknown* u :
             std::initializer_list<Unknown*>{audio, window, events, seeking, control, graph})
            if (u) u->Release();
        graph = nullptr;
        control = nullptr;
        seeking = nullptr;
        events = nullptr;
        window = nullptr;
        audio = nullptr;
    }
    HRESULT Open(const fs::path& path) {
        Reset();
        EXPECT_EQ(CreateFilterGraph(&graph), S_OK);
        return TakeInterfaces(graph->RenderFile(path.c_str()));
    }
    // The bytes stay the caller's while the graph reads them.
    HRESULT OpenMemory(const std::string& bytes, SubType subtype) {
        Reset();
        EXPECT_EQ(CreateFilterGraph(&graph), S_OK);
        return TakeInterfaces(
            graph->RenderMemory(bytes.data(), bytes.size(), MediaType{MajorType::Stream, subtype}));
    }
    HRESULT TakeInterfaces(HRESULT hr) {
        if (Failed(hr)) return hr;
        EXPECT_EQ(graph->QueryInterface(Interface::MediaControl, (void**)&control), S_OK);
        EXPECT_EQ(graph->QueryInterface(Interface::MediaSeeking, (void**)&seeking), S_OK);
        EXPECT_EQ(graph->QueryInterface(Interface::MediaEventEx, (void**)&events), S_OK);
        EXPECT_EQ(graph->QueryInterface(Interface::VideoWindow, (void**)&window), S_OK);
        EXPECT_EQ(graph->QueryInterface(Interface::BasicAudio, (void**)&audio), S_OK);
        return hr;
    }
    // Runs the graph and waits until its sound is queued, so that the clock moved from here on
    // finds the sound there to play.
    void Run() {
        ASSERT_EQ(control->Run(), S_OK);
        Cue();
    }
    // The window as the movie module places it.
    void Place(win::HWND owner, int x, int y, int w, int h) {
        ASSERT_EQ(window->put_Owner(owner), S_OK);
        ASSERT_EQ(window->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS), S_OK);
        ASSERT_EQ(window->SetWindowPosition(x, y, w, h), S_OK);
        ASSERT_EQ(window->SetWindowForeground(1), S_OK);
        ASSERT_EQ(window->put_Visible(1), S_OK);
    }
    void Cue() {
        FilterState s;
        EXPECT_EQ(control->GetState(10000, &s), S_OK);
        test::WaitVideoCued(graph);
    }
    REFERENCE_TIME Position() {
        REFERENCE_TIME p = -1;
        EXPECT_EQ(seeking->GetCurrentPosition(&p), S_OK);
        return p;
    }
    void Seek(REFERENCE_TIME to) {
        EXPECT_EQ(seeking->SetPositions(&to, AM_SEEKING_AbsolutePositioning, nullptr, 0), S_OK);
        Cue();
    }
    bool WaitComplete() {
        int32_t code;
        intptr_t p1, p2;
        while (Succeeded(events->GetEvent(&code, &p1, &p2, 5000)))
            if (code == EC_COMPLETE) return true;
        return false;
    }
    uint64_t Shown() {
        uint64_t s = 0, d = 0;
        EXPECT_TRUE(test::VideoCounts(graph, &s, &d));
        return s;
    }
    uint64_t Dropped() {
        uint64_t s = 0, d = 0;
        EXPECT_TRUE(test::VideoCounts(graph, &s, &d));
        return d;
    }
};

class DshowMovieTest : public ::testing::Test {
  protected:
    void SetUp() override {
        win::test::Reset();
        win::test::UseVirtualClock(kTicks, 0);
        ASSERT_FALSE(dir_.path().empty());
        win::WNDCLASS wc;
        wc.procedure = Quiet;
        wc.className = "qv-movie-test";
        win::RegisterClass(wc);
        window_ = win::CreateWindowEx(0, wc.className, "t", 0x80CA0000, 0, 0, mv::kWidth,
                                      mv::kHeight, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        background_.assign(size_t(mv::kWidth) * mv::kHeight, kBackground);
    }
    void TearDown() override {
        EXPECT_EQ(test::LiveDecoders(), 0u);
        EXPECT_EQ(test::LiveVideoDecoders(), 0u);
        EXPECT_EQ(dsound::test::LiveBuffers(), 0u);
        win::test::Reset();
    }
    fs::path MakeAvi(int frames = 30, bool sound = true) {
        const fs::path p = dir_.path() / (sound ? "m.avi" : "silent.avi");
        EXPECT_TRUE(mv::MakeMovie(p, frames, "-c:v mjpeg -q:v 2", sound ? "-c:a pcm_s16le" : ""));
        return p;
    }
    // The program presents its scene; the movie's picture is drawn over it.
    win::test::Frame Present() {
        EXPECT_TRUE(win::PresentFrame(window_, background_.data(), mv::kWidth, mv::kHeight,
                                      mv::kWidth * 4));
        return win::test::LastFrame();
    }
    static uint32_t At(const win::test::Frame& f, int x, int y) {
        return f.pixels[size_t(y) * size_t(f.width) + size_t(x)];
    }
    // The frame due at the graph's position: the last whose time it has reached.
    static int Due(REFERENCE_TIME position) {
        int k = 0;
        while (std::llround((k + 1) * 10'000'000.0 / mv::kRate) <= position) ++k;
        return k;
    }

    mf::TempDir dir_;
    win::HWND window_ = nullptr;
    std::vector<uint32_t> background_;
};

// Frame by frame at 60 a second: the rectangle shows the frame the clock has reached, scaled to
// the window's size, and the scene around it stays; no picture is dropped.
TEST_F(DshowMovieTest, PicturesFollowTheClockInTheWindowRectangle) {
    Movie m;
    ASSERT_EQ(m.Open(MakeAvi()), S_OK);
    m.Place(window_, 16, 12, 32, 24);
    m.Cue();
    win::test::Frame f = Present();  // stopped at 0: the first picture
    EXPECT_EQ(mv::FrameOf(At(f, 32, 24)), 0);
    EXPECT_EQ(At(f, 15, 24), kBackground);
    EXPECT_EQ(At(f, 48, 24), kBackground);
    EXPECT_EQ(At(f, 32, 11), kBackground);
    EXPECT_EQ(At(f, 32, 36), kBackground);
    EXPECT_NE(mv::FrameOf(At(f, 16, 12)), -1);
    EXPECT_NE(mv::FrameOf(At(f, 47, 35)), -1);

    m.Run();
    for (int step = 1; step <= 50; ++step) {
        win::test::AdvanceClock(kTicks / 60);
        m.Cue();
        const REFERENCE_TIME at = m.Position();
        f = Present();
        ASSERT_EQ(mv::FrameOf(At(f, 32, 24)), Due(at)) << "step " << step << " at " << at;
    }
    EXPECT_EQ(m.Dropped(), 0u);
    EXPECT_EQ(m.Shown(), 26u);  // frames 0 .. 25
}

// Between the program's presents the window shows its next pictures over the last frame.
TEST_F(DshowMovieTest, RefreshShowsTheNextPictureOverTheKeptFrame) {
    Movie m;
    ASSERT_EQ(m.Open(MakeAvi()), S_OK);
    m.Place(window_, 0, 0, mv::kWidth, mv::kHeight / 2);
    m.Cue();
    Present();
    const uint64_t presents = win::test::LastFrame().count;
    EXPECT_FALSE(win::RefreshOverlays(window_));  // nothing new yet
    m.Run();
    win::test::AdvanceClock(kTicks / 10);
    m.Cue();
    ASSERT_TRUE(win::RefreshOverlays(window_));
    const win::test::Frame f = win::test::LastFrame();
    EXPECT_EQ(f.count, presents + 1);
    EXPECT_EQ(mv::FrameOf(At(f, 10, 10)), 3);
    EXPECT_EQ(At(f, 10, 40), kBackground);
}

// A late look at the clock shows the frame due then: the passed ones are dropped and counted,
// and the following frames come on time (the lateness is not carried on).
TEST_F(DshowMovieTest, LatePicturesAreDroppedNotAccumulated) {
    Movie m;
    ASSERT_EQ(m.Open(MakeAvi()), S_OK);
    m.Place(window_, 0, 0, mv::kWidth, mv::kHeight);
    m.Cue();
    Present();
    m.Run();
    win::test::AdvanceClock(kTicks / 5);  // 0.2 s: frame 6 is due
    m.Cue();
    EXPECT_EQ(mv::FrameOf(At(Present(), 5, 5)), 6);
    EXPECT_EQ(m.Dropped(), 5u) << m.Position();  // 1 .. 5
    win::test::AdvanceClock(kTicks / 30);
    m.Cue();
    EXPECT_EQ(mv::FrameOf(At(Present(), 5, 5)), 7);
    EXPECT_EQ(m.Dropped(), 5u);
}

// Seek shows the frame at the new position; a paused graph's clock and picture stand still.
TEST_F(DshowMovieTest, SeekAndPauseHoldThePicture) {
    Movie m;
    ASSERT_EQ(m.Open(MakeAvi()), S_OK);
    m.Place(window_, 0, 0, mv::kWidth, mv::kHeight);
    m.Seek(5'000'000);
    EXPECT_EQ(m.Position(), 5'000'000);
    EXPECT_EQ(mv::FrameOf(At(Present(), 5, 5)), 15);
    m.Run();
    win::test::AdvanceClock(kTicks / 10);
    m.Cue();
    EXPECT_EQ(mv::FrameOf(At(Present(), 5, 5)), 18) << m.Position();
    ASSERT_EQ(m.control->Pause(), S_OK);
    const REFERENCE_TIME paused = m.Position();
    win::test::AdvanceClock(kTicks / 2);
    m.Cue();
    EXPECT_EQ(m.Position(), paused);
    EXPECT_EQ(mv::FrameOf(At(Present(), 5, 5)), 18);
    m.Run();
    win::test::AdvanceClock(kTicks / 10);
    m.Cue();
    EXPECT_EQ(mv::FrameOf(At(Present(), 5, 5)), 21);
}

// The end: the last picture stays and the graph reports the end once; a movie without sound
// runs on silence as long as its pictures. A movie placed but not yet run has its pictures and
// its sound queued (without sound, silence as far as the pictures reach, told by the picture
// decoder as it goes), and then its decoder thread sleeps until it is run; at its end it sleeps
// again.
TEST_F(DshowMovieTest, TheEndIsReportedWithOrWithoutSound) {
    for (bool sound : {true, false}) {
        SCOPED_TRACE(sound ? "with sound" : "without sound");
        Movie m;
        ASSERT_EQ(m.Open(MakeAvi(15, sound)), S_OK);
        REFERENCE_TIME length = 0;
        ASSERT_EQ(m.seeking->GetDuration(&length), S_OK);
        EXPECT_NEAR(double(length), 5'000'000.0, 100'000.0);
        m.Place(window_, 0, 0, mv::kWidth, mv::kHeight);
        m.Cue();
        EXPECT_TRUE(mf::DecoderSleeps(m.graph)) << "stopped";
        m.Run();
        for (int i = 0; i < 40; ++i) {
            win::test::AdvanceClock(kTicks / 60);
            m.Cue();
            Present();
        }
        EXPECT_TRUE(m.WaitComplete());
        EXPECT_TRUE(mf::DecoderSleeps(m.graph)) << "at its end";
        EXPECT_EQ(mv::FrameOf(At(Present(), 5, 5)), 14);
        m.Reset();
        EXPECT_EQ(test::LiveVideoDecoders(), 0u);
    }
}

// Movies as common tools export them, each of 30 pictures (one second): whatever length the file
// declares and however its pictures are stamped (an AVI of H.264 with B-frames has no
// presentation times, an MPEG-1 elementary stream declares a length guessed from its bit rate,
// an MPEG-1 program stream declares less than its pictures last, an old program stream carries
// no times at all), every picture is shown when the clock reaches it, the last one stays, the
// end is reported, and the length is then the pictures' own.
TEST_F(DshowMovieTest, CommonFormatsShowEveryPictureOnTimeAndEnd) {
    // `late`: how many pictures behind the clock may be shown; the muxers of MPEG with sound and
    // of ASF start the pictures some milliseconds after the sound. `withoutTimes`: the stream is
    // wrapped into a program stream whose packets carry no times, and its length is known from
    // the start and it is sought from there.
    struct Case {
        const char* name;
        const char* video;
        const char* audio;
        int late;
        bool withoutTimes = false;
    } const cases[] = {
        {"h264.avi", "-c:v libx264 -bf 3 -pix_fmt yuv420p", "-c:a pcm_s16le", 0},
        {"h264.mp4", "-c:v libx264 -bf 3 -pix_fmt yuv420p", "-c:a aac", 0},
        {"silent.mpg", "-c:v mpeg1video -bf 2 -f mpeg", "", 0},
        {"sound.mpg", "-c:v mpeg1video -bf 2 -f mpeg", "-c:a mp2", 1},
        {"stream.mpv", "-c:v mpeg1video -f mpeg1video", "", 0},
        {"m.wmv", "-c:v wmv2", "-c:a wmav2", 2},
        {"untimed.mpg", "-c:v mpeg1video -f mpeg1video", "", 0, true},
    };
    auto play = [&](const Case& c) {
        const fs::path path = dir_.path() / c.name;
        if (c.withoutTimes) {
            const fs::path es = dir_.path() / "untimed.mpv";
            ASSERT_TRUE(mv::MakeMovie(es, 30, c.video, c.audio)) << "ffmpeg could not make it";
            ASSERT_TRUE(mv::WrapWithoutTimes(es, path));
        } else {
            ASSERT_TRUE(mv::MakeMovie(path, 30, c.video, c.audio)) << "ffmpeg could not make it";
        }
        Movie m;
        ASSERT_EQ(m.Open(path), S_OK);
        if (c.withoutTimes) {
            REFERENCE_TIME length = 0;
            ASSERT_EQ(m.seeking->GetDuration(&length), S_OK);
            EXPECT_NEAR(double(length), 10'000'000.0, 400'000.0);
            m.Place(window_, 0, 0, mv::kWidth, mv::kHeight);
            m.Seek(5'000'000);
            EXPECT_EQ(mv::FrameOf(At(Present(), 5, 5)), 15);
        }
        m.Place(window_, 0, 0, mv::kWidth, mv::kHeight);
        m.Seek(0);  // as the movie module does before it runs the graph
        m.Run();
        bool complete = false;
        int last = -1;
        // One second of pictures, and two more on the clock for the end to be met.
        for (int step = 0; step < 180 && !complete; ++step) {
            win::test::AdvanceClock(kTicks / 60);
            m.Cue();
            const REFERENCE_TIME at = m.Position();
            const int shown = mv::FrameOf(At(Present(), 5, 5));
            ASSERT_GE(shown, last) << "step " << step;
            if (at < 9'500'000) {
                ASSERT_LE(shown, Due(at)) << "step " << step << " at " << at;
                ASSERT_GE(shown, Due(at) - c.late) << "step " << step << " at " << at;
            }
            last = shown;
            int32_t code;
            intptr_t p1, p2;
            while (Succeeded(m.events->GetEvent(&code, &p1, &p2, 0)))
                complete = complete || code == EC_COMPLETE;
        }
        EXPECT_TRUE(complete || m.WaitComplete());
        EXPECT_EQ(last, 29);
        REFERENCE_TIME length = 0;
        ASSERT_EQ(m.seeking->GetDuration(&length), S_OK);
        EXPECT_NEAR(double(length), 10'000'000.0, 600'000.0);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        play(c);
    }
}

// A movie held in memory shows the pictures of its file, present by present, from the start and
// after a seek into its middle; its sound and pictures read the one block apart.
TEST_F(DshowMovieTest, MoviesInMemoryShowThePicturesOfTheFile) {
    struct Case {
        const char* name;
        const char* video;
        const char* audio;
        SubType subtype;
    } const cases[] = {
        {"m.avi", "-c:v mjpeg -q:v 2", "-c:a pcm_s16le", SubType::Avi},
        {"sound.mpg", "-c:v mpeg1video -bf 2 -f mpeg", "-c:a mp2", SubType::MPEG1System},
        {"stream.mpv", "-c:v mpeg1video -f mpeg1video", "", SubType::MPEG1Video},
        {"m.mov", "-c:v mjpeg -q:v 2", "-c:a pcm_s16le", SubType::QTMovie},
        {"m.wmv", "-c:v wmv2", "-c:a wmav2", SubType::Avi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir_.path() / c.name;
        ASSERT_TRUE(mv::MakeMovie(path, 30, c.video, c.audio)) << "ffmpeg could not make it";
        const std::string bytes = mf::ReadFile(path);
        std::vector<std::vector<uint32_t>> shown[2];
        for (int memory = 0; memory < 2; ++memory) {
            Movie m;
            ASSERT_EQ(memory ? m.OpenMemory(bytes, c.subtype) : m.Open(path), S_OK);
            m.Place(window_, 0, 0, mv::kWidth, mv::kHeight);
            m.Seek(0);
            m.Run();
            for (int step = 0; step < 40; ++step) {
                if (step == 20) m.Seek(6'000'000);
                win::test::AdvanceClock(kTicks / 30);
                m.Cue();
                shown[memory].push_back(Present().pixels);
            }
        }
        ASSERT_EQ(shown[1].size(), shown[0].size());
        size_t pictures = 0;  // an ASF's pictures start a little after its sound
        for (size_t i = 0; i < shown[0].size(); ++i) {
            if (mv::FrameOf(shown[0][i][5 * mv::kWidth + 5]) != -1) ++pictures;
            ASSERT_EQ(shown[1][i], shown[0][i]) << "present " << i;
        }
        EXPECT_GE(pictures, shown[0].size() - 2);
    }
}

// The sound of a movie goes through the mixer with the graph's volume and balance.
TEST_F(DshowMovieTest, VolumeAndBalanceReachTheMixer) {
    Movie m;
    ASSERT_EQ(m.Open(MakeAvi()), S_OK);
    m.Cue();
    m.Run();
    auto peaks = [&] {
        m.Cue();
        std::vector<float> out(4000 * 2);
        EXPECT_TRUE(dsound::test::PullFrames(out.data(), 4000));
        float l = 0, r = 0;
        for (size_t i = 0; i < out.size(); i += 2) {
            l = std::max(l, std::fabs(out[i]));
            r = std::max(r, std::fabs(out[i + 1]));
        }
        return std::pair<float, float>(l, r);
    };
    auto [l0, r0] = peaks();
    EXPECT_GT(l0, 0.05f);
    EXPECT_NEAR(l0, r0, 0.01f);
    ASSERT_EQ(m.audio->put_Balance(-10000), S_OK);  // all left
    auto [l1, r1] = peaks();
    EXPECT_NEAR(l1, l0, 0.01f);
    EXPECT_EQ(r1, 0.0f);
    ASSERT_EQ(m.audio->put_Balance(0), S_OK);
    ASSERT_EQ(m.audio->put_Volume(-2000), S_OK);  // 20 dB down: a tenth
    auto [l2, r2] = peaks();
    EXPECT_NEAR(l2, l0 / 10.0f, 0.01f);
    EXPECT_NEAR(r2, r0 / 10.0f, 0.01f);
}

// Bad movies: each fails to render (or, without pictures, has no window to own), and no decoder
// thread is left.
TEST_F(DshowMovieTest, BadMoviesFailWithoutAThreadLeft) {
    const fs::path good = MakeAvi();
    std::ifstream in(good, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 4000u);
    // The video codec's tag made one that no decoder knows.
    std::string unknown = bytes;
    for (size_t at = unknown.find("MJPG"); at != std::string::npos; at = unknown.find("MJPG", at))
        unknown.replace(at, 4, "QQQQ");
    for (size_t at = unknown.find("mjpg"); at != std::string::npos; at = unknown.find("mjpg", at))
        unknown.replace(at, 4, "qqqq");
    std::string garbage(20000, '\0');
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = char((i * 7919) >> 3);
    const fs::path silentUnknown = dir_.path() / "silent.avi";
    ASSERT_TRUE(mv::MakeMovie(silentUnknown, 10, "-c:v mjpeg -q:v 2", ""));
    std::ifstream in2(silentUnknown, std::ios::binary);
    std::string noCodec((std::istreambuf_iterator<char>(in2)), std::istreambuf_iterator<char>());
    for (size_t at = noCodec.find("MJPG"); at != std::string::npos; at = noCodec.find("MJPG", at))
        noCodec.replace(at, 4, "QQQQ");
    mf::WriteFile(dir_.path() / "garbage.avi", garbage);
    mf::WriteFile(dir_.path() / "cut.avi", bytes.substr(0, 300));
    mf::WriteFile(dir_.path() / "nocodec.avi", noCodec);
    mf::WriteFile(dir_.path() / "sound.wav", mf::SineWave(4410, 0.5f));
    struct Case {
        const char* name;
        bool renders;
    } cases[] = {
        {"missing.avi", false}, {"garbage.avi", false}, {"cut.avi", false},
        {"nocodec.avi", false}, {"sound.wav", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Movie m;
        const HRESULT hr = m.Open(dir_.path() / c.name);
        EXPECT_EQ(Succeeded(hr), c.renders);
        if (Succeeded(hr)) {
            EXPECT_EQ(m.window->put_Owner(window_), E_NOINTERFACE);
        }
        m.Reset();
        EXPECT_EQ(test::LiveDecoders(), 0u);
        EXPECT_EQ(test::LiveVideoDecoders(), 0u);
    }
    // Sound that plays beside pictures no decoder knows: the sound alone, with no window.
    Movie m;
    mf::WriteFile(dir_.path() / "unknown.avi", unknown);
    ASSERT_EQ(m.Open(dir_.path() / "unknown.avi"), S_OK);
    EXPECT_EQ(m.window->put_Owner(window_), E_NOINTERFACE);
}

// The rectangle must lie at least partly in the owner's client area; the style must keep the
// window a child.
TEST_F(DshowMovieTest, RectangleOutsideTheWindowIsRefused) {
    Movie m;
    ASSERT_EQ(m.Open(MakeAvi(5)), S_OK);
    EXPECT_EQ(m.window->SetWindowPosition(0, 0, 10, 10), E_FAIL);  // no owner yet
    ASSERT_EQ(m.window->put_Owner(window_), S_OK);
    EXPECT_EQ(m.window->put_WindowStyle(0), E_INVALIDARG);
    const int32_t bad[][4] = {{64, 0, 10, 10},  {0, 48, 10, 10}, {-10, 0, 10, 10},
                              {0, -10, 10, 10}, {0, 0, 0, 10},   {0, 0, 10, -1}};
    for (const auto& r : bad)
        EXPECT_EQ(m.window->SetWindowPosition(r[0], r[1], r[2], r[3]), E_INVALIDARG)
            << r[0] << "," << r[1] << "," << r[2] << "," << r[3];
    EXPECT_EQ(m.window->SetWindowPosition(-5, -5, 10, 10), S_OK);  // partly inside
}

}  // namespace
