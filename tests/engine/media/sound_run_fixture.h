// The sound commands' harness: small scripts run against the real sound module, the sound
// library module and the null audio device on the virtual clock (one tick is one sample frame at
// 44.1 kHz, a frame of the engine 735 of them), in a private folder that is the sound path.
#pragma once
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/media/sound.h"
#include "library/core/vesk_app.h"
#include "library/core/vesk_file.h"
#include "library/core/vesk_media.h"
#include "platform/dshow/dshow_test.h"
#include "platform/dsound/dsound.h"
#include "platform/dsound/dsound_test.h"
#include "platform/win/win_test.h"
#include "shared/path_resolver.h"
#include "tests/engine/script/script_run_fixture.h"
#include "tests/support/sound_files.h"
#include "tests/support/temp_folder.h"

inline constexpr int64_t kTicksPerFrame = 44100 / 60;
inline constexpr float kAmplitude = 0.5f;
// 0.25 s: 15 engine frames.
inline constexpr uint32_t kShortFrames = 44100 / 4;

// The main window's procedure as far as sounds need it: the media graphs' end messages.
inline win::LRESULT SoundWindowProc(win::HWND window, uint32_t message, win::WPARAM wParam,
                                    win::LPARAM lParam) {
    if (message == VeskMedia::kGraphEventMessage) VeskMedia::OnGraphEvent();
    return win::DefWindowProc(window, message, wParam, lParam);
}

class SoundRun : public ScriptRun {
  protected:
    void SetUp() override {
        win::test::Reset();
        ScriptRun::SetUp();
        oldCwd_ = std::filesystem::current_path();
        dir_ = MakeTempFolder("qv_sound_");
        ASSERT_FALSE(dir_.empty());
        std::filesystem::current_path(dir_);
        ASSERT_TRUE(QVPath::ToEnginePath(dir_, &engineDir_));
        std::snprintf(Vesk::App().baseDirectory, sizeof Vesk::App().baseDirectory, "%s",
                      engineDir_.c_str());
        QVSystem::State().soundPath = engineDir_ + "\\";
        ASSERT_TRUE(VeskFile::Initialize());
        win::test::UseVirtualClock(44100, 0);
        VeskSound::test::SetModulePath(QV_ORSEL_MODULE);
        ASSERT_TRUE(VeskSound::Initialize());
        ASSERT_TRUE(VeskSound::test::ModuleStarted());
        win::WNDCLASS wc;
        wc.procedure = SoundWindowProc;
        wc.className = "qv-sound";
        ASSERT_NE(win::RegisterClass(wc), 0);
        Vesk::App().window = win::CreateWindowEx(0, wc.className, "t", 0x80CA0000, 0, 0, 64, 48,
                                                 nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(Vesk::App().window, nullptr);
        ASSERT_TRUE(VeskMedia::Initialize());
        Write("short.ogg", EncodeOgg(kShortFrames, kAmplitude));
        Write("long.ogg", EncodeOgg(44100 * 4, kAmplitude));
        // Variables the scripts read states and numbers into.
        ASSERT_EQ(RunAll("value n\nstring s\nend\n"), kCmdEnd) << Log();
    }
    void TearDown() override {
        ScriptRun::TearDown();
        VeskMedia::Finalize();
        EXPECT_EQ(dshow::test::LiveDecoders(), 0u);
        VeskSound::Finalize();
        VeskSound::test::SetModulePath(nullptr);
        EXPECT_EQ(dsound::test::LiveBuffers(), 0u);
        VeskFile::Finalize();
        Vesk::App().baseDirectory[0] = 0;
        Vesk::App().window = nullptr;
        win::test::Reset();
        std::filesystem::current_path(oldCwd_);
        std::filesystem::remove_all(dir_);
    }

    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
    }

    // Runs `lines` as a script to its end; false (and the log) when a command failed.
    bool Run(const std::string& lines) { return RunAll(lines + "end\n") == kCmdEnd; }

    // `n` engine frames: the time passes on the device, then the sounds' frame step. The sound
    // library's sounds are let decode ahead first, as they would in the time of a frame.
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            VeskSound::test::WaitCued();
            win::test::AdvanceClock(kTicksPerFrame);
            QVSound::Execute();
        }
    }

    // Waits (up to 10 s) for a media graph's end message and lets the window procedure take it.
    static bool DispatchGraphEvent() {
        win::MSG m;
        for (int i = 0; i < 10000; ++i) {
            if (win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE)) {
                win::DispatchMessage(&m);
                if (m.message == VeskMedia::kGraphEventMessage) return true;
                continue;
            }
            usleep(1000);
        }
        return false;
    }
    // Waits (up to 10 s) until a media graph's end message is in the queue, and leaves it there.
    static bool WaitGraphEvent() {
        win::MSG m;
        for (int i = 0; i < 10000; ++i) {
            if (win::PeekMessage(&m, nullptr, VeskMedia::kGraphEventMessage,
                                 VeskMedia::kGraphEventMessage, win::PM_NOREMOVE))
                return true;
            usleep(1000);
        }
        return false;
    }
    // Waits until the media graph of sound `name` has decoded ahead what it can.
    static void Cued(const char* name) { VeskMedia::test::WaitCued(Sound(name).media); }

    // The state word of sound `name`.
    std::string State(const char* name) {
        EXPECT_TRUE(Run(std::string("sound_state \"") + name + "\", s\n")) << Log();
        return Text("s");
    }

    static QVSound& Sound(const char* name) {
        QVSoundEntry e;
        EXPECT_TRUE(SearchSound(name, e)) << name;
        return e->second;
    }

    // The root mean square of each channel over the next 100 frames (one period of the
    // test tone), as a fraction of the tone's own.
    static std::pair<double, double> Level() {
        VeskSound::test::WaitCued();
        std::vector<float> out(200);
        EXPECT_TRUE(dsound::test::PullFrames(out.data(), 100));
        double left = 0, right = 0;
        for (int i = 0; i < 100; ++i) {
            left += double(out[2 * i]) * out[2 * i];
            right += double(out[2 * i + 1]) * out[2 * i + 1];
        }
        const double full = kAmplitude / std::sqrt(2.0);
        return {std::sqrt(left / 100) / full, std::sqrt(right / 100) / full};
    }
    // The gain that a percent volume gives, from its hundredths of a decibel.
    static double Gain(float percent) {
        return std::pow(10.0, dsound::VolumeFromPercent(percent) / 2000.0);
    }

    // No sounds, no reported error, the reader at rest: for the next case of a table.
    static void Fresh() {
        QVSound::ReleaseAll(false);
        GetReportFlags() = QVReportFlags{};
        QVCommand::ResetReader();
    }

    std::string dir_, engineDir_;
    std::filesystem::path oldCwd_;
};
