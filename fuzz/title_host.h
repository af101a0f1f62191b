// The test host around whole runs of a title for the main-phase fuzz targets: the program's
// folder is a scratch folder of the target's own, filled afresh before each run with the title's
// files, so that everything a script writes (its log, saves, screenshots) stays there; each run
// boots the engine headless on the virtual clock, plays a few hundred frames with keys and
// clicks, and ends on a quit signal.
#pragma once
#include <dlfcn.h>
#include <fcntl.h>
#include <sanitizer/lsan_interface.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/script/reporters.h"
#include "library/core/vesk.h"
#include "library/core/vesk_sound.h"
#include "platform/dinput/dinput.h"
#include "platform/dinput/dinput_test.h"
#include "platform/gdi/gdi_font.h"
#include "platform/win/win.h"
#include "platform/win/win_test.h"
#include "tests/support/bmp_write.h"
#include "tests/support/fresh_boot.h"
#include "tests/support/ogg_write.h"

namespace title_host {

namespace fs = std::filesystem;

// A title's files by name (relative to its folder) and content.
using Files = std::map<std::string, std::string>;

inline constexpr int64_t kFrameTicks = 10'000'000 / 60;
// Frames a run plays before its quit signal.
inline constexpr int kFrames = 300;
// A run that has not ended this long after its boot (commands run back to back without end) is
// sent its quit signal at once; the engine answers it after the command under way.
inline constexpr auto kRunBudget = std::chrono::seconds(5);

// fontconfig reads its configuration when the first font is made and loses a few hundred bytes
// of it inside expat, whatever the title. That first font is made here, before the first run,
// with the leak check looking away from what is allocated meanwhile.
inline void StartFonts() {
    __lsan_disable();
    gdi::DeleteObject(gdi::CreateFontA(16, 0, 0, 0, gdi::FW_NORMAL, 0, 0, 0, gdi::SHIFTJIS_CHARSET,
                                       0, 0, 0, 0, "ＭＳ ゴシック"));
    __lsan_enable();
}

// The target's folder under TMPDIR: `title` is the program's folder as the engine sees it,
// `run` holds the single-instance lock. Made by the first call, removed when the process ends.
struct Folders {
    std::string work, title;
};

inline const Folders& Scratch() {
    static const Folders* const folders = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv_title_fuzz_XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        auto* f = new Folders{pattern, pattern + "/title"};
        std::error_code ec;
        fs::create_directory(f->title, ec);
        fs::create_directory(f->work + "/run", ec);
        fs::permissions(f->work + "/run", fs::perms::owner_all, ec);
        if (ec) std::abort();
        setenv("XDG_RUNTIME_DIR", (f->work + "/run").c_str(), 1);
        StartFonts();
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(Scratch().work, ignored);
        });
        return f;
    }();
    return *folders;
}

// Empties the folder (whatever the last run wrote there), or makes it, and writes `files` into it.
inline void Refill(const std::string& title, const Files& files) {
    std::error_code ec;
    fs::create_directories(title, ec);
    for (const fs::directory_entry& e : fs::directory_iterator(title, ec))
        fs::remove_all(e.path(), ec);
    for (const auto& [name, content] : files) {
        std::ofstream out(title + "/" + name, std::ios::binary);
        out.write(content.data(), std::streamsize(content.size()));
        if (!out.flush()) std::abort();
    }
}

// Pictures and sounds under the names the sample title and the seeds use, small enough to cost
// little to write before every run, and the sample title's second script.
inline void AddMedia(Files& files) {
    struct Picture {
        const char* name;
        int w, h;
    };
    static const Picture kPictures[] = {
        {"bg.bmp", 64, 48},      {"night.bmp", 64, 48},     {"chara.bmp", 24, 32},
        {"bird.bmp", 128, 24},   {"btn_off.bmp", 40, 20},   {"btn_point.bmp", 40, 20},
        {"btn_on.bmp", 40, 20},  {"bar_back.bmp", 64, 8},   {"bar_fill.bmp", 64, 8},
        {"bar_knob.bmp", 8, 12}, {"e2e_scene.bmp", 64, 48},
    };
    static const Files kMedia = [] {
        Files media;
        uint32_t n = 0;
        for (const Picture& p : kPictures) {
            ++n;
            // Colours that differ from picture to picture, and black to key out on a diagonal.
            media[p.name] = bmp_files::Bmp(p.w, p.h, [n](int x, int y) {
                return (x + y) % 7 == 0 ? 0u
                                        : uint32_t(x * 4 * n) << 16 | uint32_t(y * 5) << 8 | 40u;
            });
        }
        std::string ogg;
        if (!SineOgg(44100 / 4, 0.5f, 441.0f, &ogg)) std::abort();
        media["bgm.ogg"] = media["voice.ogg"] = media["e2e_scene.ogg"] = ogg;
        // A tenth of a second of 16-bit mono PCM at 22.05 kHz.
        std::string wav = "RIFF....WAVEfmt ";
        auto put = [&wav](uint32_t v, int bytes) {
            for (int k = 0; k < bytes; ++k) wav += char((v >> (8 * k)) & 0xFF);
        };
        put(16, 4), put(1, 2), put(1, 2), put(22050, 4), put(44100, 4), put(2, 2), put(16, 2);
        wav += "data";
        put(2205 * 2, 4);
        for (int k = 0; k < 2205; ++k) put(uint32_t(int16_t((k % 50) * 400 - 10000)), 2);
        const uint32_t riff = uint32_t(wav.size() - 8);
        for (int k = 0; k < 4; ++k) wav[size_t(4 + k)] = char((riff >> (8 * k)) & 0xFF);
        media["click.wav"] = wav;
        media["voice.mp3"] = wav;  // FFmpeg reads a sound by its content, whatever its name
        std::ifstream clock(QV_FUZZ_SCRIPT_SEEDS "/title_clock.txt", std::ios::binary);
        media["clock.txt"].assign(std::istreambuf_iterator<char>(clock), {});
        if (media["clock.txt"].empty()) std::abort();
        return media;
    }();
    files.insert(kMedia.begin(), kMedia.end());
}

// Sends the quit signal of a run once: at its last frame, or from the guard's thread when the run
// is over its budget (a second signal would end the process).
class Ender {
  public:
    static Ender& Get() {
        static Ender* const ender = new Ender;  // never destroyed: its thread runs to the exit
        return *ender;
    }
    void Arm() {
        std::lock_guard<std::mutex> hold(lock_);
        armed_ = true;
        sent_ = false;
        deadline_ = std::chrono::steady_clock::now() + kRunBudget;
        wake_.notify_all();
    }
    void Disarm() {
        std::lock_guard<std::mutex> hold(lock_);
        armed_ = false;
    }
    void End() {
        std::lock_guard<std::mutex> hold(lock_);
        SendLocked();
    }

  private:
    Ender() {
        std::thread([this] {
            std::unique_lock<std::mutex> hold(lock_);
            for (;;) {
                if (!armed_ || sent_) {
                    wake_.wait(hold);
                } else if (wake_.wait_until(hold, deadline_) == std::cv_status::timeout && armed_ &&
                           std::chrono::steady_clock::now() >= deadline_) {
                    SendLocked();
                }
            }
        }).detach();
    }
    void SendLocked() {
        if (!armed_ || sent_) return;
        sent_ = true;
        win::test::Signal(SIGTERM);
    }
    std::mutex lock_;
    std::condition_variable wake_;
    bool armed_ = false, sent_ = false;
    std::chrono::steady_clock::time_point deadline_;
};

// A key goes down at `frame` and up two frames later, for the key groups (DirectInput) and for
// the window's own keys (menus and shortcuts) alike.
inline void Press(int64_t frame, uint8_t dik, uint32_t vk) {
    win::test::RunAt(frame * kFrameTicks, [dik, vk] {
        dinput::test::SetKey(dik, true);
        win::test::Key(vk, true);
    });
    win::test::RunAt((frame + 2) * kFrameTicks, [dik, vk] {
        dinput::test::SetKey(dik, false);
        win::test::Key(vk, false);
    });
}

// The player's part: every twelfth frame Enter, Down, Space, a left click (at a point of a
// round over the window) or F10, which opens the menu bar, where Down and Enter take the first
// item once.
inline void ScheduleInput(int frames) {
    static const int kPoints[][2] = {{320, 240}, {110, 110}, {60, 320}, {600, 450},
                                     {10, 10},   {320, 20},  {200, 400}};
    using Step = win::test::MenuStep;
    win::test::QueueMenuInput({{Step::KeyUp, win::VK_F1 + 9},
                               {Step::Key, win::VK_DOWN},
                               {Step::KeyUp, win::VK_DOWN},
                               {Step::Key, win::VK_RETURN}});
    int n = 0;
    for (int64_t f = 10; f + 2 < frames; f += 12, ++n) {
        switch (n % 5) {
            case 0:
                Press(f, dinput::DIK_RETURN, win::VK_RETURN);
                break;
            case 1:
                Press(f, dinput::DIK_DOWN, win::VK_DOWN);
                break;
            case 2:
                Press(f, dinput::DIK_SPACE, win::VK_SPACE);
                break;
            case 3: {
                const int* p = kPoints[(n / 5) % (sizeof kPoints / sizeof kPoints[0])];
                const int x = p[0], y = p[1];
                win::test::RunAt(f * kFrameTicks, [x, y] {
                    win::test::MouseMove(x, y);
                    win::test::MouseButton(0, true, x, y);
                });
                win::test::RunAt((f + 2) * kFrameTicks,
                                 [x, y] { win::test::MouseButton(0, false, x, y); });
                break;
            }
            default:
                Press(f, dinput::DIK_F10, win::VK_F1 + 9);
                break;
        }
    }
    win::test::RunAt(int64_t(frames) * kFrameTicks, [] { Ender::Get().End(); });
}

// True unless the fuzzer was given single inputs to run (a crash to reproduce).
inline bool Fuzzing(int argc, char** argv) {
    bool fuzzing = true;
    for (int n = 1; n < argc; ++n)
        if (argv[n][0] != '-') fuzzing = fs::is_directory(argv[n]);
    return fuzzing;
}

// Gives the fuzzer `folder` as one more corpus, after the folders of its command line.
inline void AddCorpus(int* argc, char*** argv, const std::string& folder) {
    static std::vector<char*> args;
    static std::string kept;
    args.assign(*argv, *argv + *argc);
    kept = folder;
    args.push_back(kept.data());
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size()) - 1;
    *argv = args.data();
}

// One run of the title in the scratch folder, as a new process of the program named `program`
// would start it there, with the sound module at `orselModule` (null: none); the boot's exit
// code.
inline uint32_t Play(const char* program, const char* orselModule) {
    if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
    win::test::SetProgramPath(Scratch().title + "/" + program);
    VeskSound::test::SetModulePath(orselModule);
    // The engine loads the sound module at each boot and unloads it at the end; held loaded
    // here, it keeps its coverage counters, which libFuzzer goes on clearing, mapped.
    static void* const held = orselModule ? dlopen(orselModule, RTLD_NOW) : nullptr;
    if (orselModule && !held) std::abort();
    ResetForBoot();
    ScheduleInput(kFrames);
    GetReportFlags() = QVReportFlags{};
    // The boot makes the program's folder the current one: the fuzzer's own paths, given relative
    // to where it started, work again after the run.
    const int start = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (start < 0) std::abort();
    Ender::Get().Arm();
    const uint32_t code = Vesk::Boot(nullptr, 0, nullptr);
    Ender::Get().Disarm();
    if (::fchdir(start) != 0) std::abort();
    ::close(start);
    win::test::Reset();
    dinput::test::Reset();
    return code;
}

}  // namespace title_host
