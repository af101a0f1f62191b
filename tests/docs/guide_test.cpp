// Runs every script of the author's guide and of the command reference as a whole title on the
// test host. A script block is fenced as "```qv NAME FILE"; the files of one NAME make one title,
// whose first block is its main.txt. The player presses DOWN and ENTER now and then (pages wait
// for ENTER, a choice is pointed with DOWN and taken with ENTER) and SPACE for the key functions.
// A title without a "```log NAME" block must end without an error or a warning; with one, each of
// its lines must stand in the log, "(folder)\" being the title's folder with its separator.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text/text_cp932.h"
#include "tests/e2e/bmp_files.h"
#include "tests/e2e/title_fixture.h"

namespace {

constexpr uint8_t kDikSpace = 57, kDikEnter = 28, kDikDown = 208;

struct Example {
    std::vector<std::pair<std::string, std::string>> files;  // name, UTF-8 text
    std::vector<std::string> logLines;                       // UTF-8
};

std::map<std::string, Example> ReadDocument(const char* path) {
    std::ifstream in(path);
    std::map<std::string, Example> out;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream head(line);
        std::string fence, name, file;
        head >> fence >> name >> file;
        if (fence != "```qv" && fence != "```log") continue;
        std::string body;
        while (std::getline(in, line) && line != "```") body += line + "\n";
        if (fence == "```qv") {
            out[name].files.emplace_back(file, body);
        } else {
            std::istringstream lines(body);
            while (std::getline(lines, line))
                if (!line.empty()) out[name].logLines.push_back(line);
        }
    }
    return out;
}

// A plain 16-bit mono PCM WAVE file of a square wave.
std::string SquareWave(uint32_t frames) {
    auto put = [](std::string& s, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
    };
    std::string w = "RIFF";
    put(w, 36 + frames * 2, 4);
    w += "WAVEfmt ";
    put(w, 16, 4);
    put(w, 1, 2);
    put(w, 1, 2);
    put(w, 44100, 4);
    put(w, 88200, 4);
    put(w, 2, 2);
    put(w, 16, 2);
    w += "data";
    put(w, frames * 2, 4);
    for (uint32_t i = 0; i < frames; ++i) put(w, uint16_t((i / 50) % 2 ? 3000 : -3000), 2);
    return w;
}

// A key pressed at `frame` and let go four frames later, as the window's key messages and as the
// keyboard state that key groups read.
void Press(int64_t frame, uint32_t vk, uint8_t dik) {
    constexpr int64_t kTicks = 10'000'000 / 60;
    win::test::RunAt(frame * kTicks, [vk, dik] {
        win::test::Key(vk, true);
        dinput::test::SetKey(dik, true);
    });
    win::test::RunAt((frame + 4) * kTicks, [vk, dik] {
        win::test::Key(vk, false);
        dinput::test::SetKey(dik, false);
    });
}

std::string Cp932(const std::string& utf8) {
    std::string s;
    EXPECT_TRUE(PlatformText::Utf8ToCp932(utf8, &s)) << utf8;
    return s;
}

class Guide : public Title {
  protected:
    void TearDown() override {
        for (const std::string& f : made_) unlink((dir_ + "/" + f).c_str());
        Title::TearDown();
    }
    void Make(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
        made_.push_back(name);
    }
    // The pictures and sounds the guide's titles name.
    void MakeMedia() {
        bmp_files::WriteBmp(dir_ + "/bg.bmp", 640, 480,
                            [](int, int y) -> uint32_t { return y < 320 ? 0x6090E0 : 0x308030; });
        bmp_files::WriteBmp(dir_ + "/chara.bmp", 96, 128, [](int x, int y) -> uint32_t {
            return (x - 48) * (x - 48) + (y - 64) * (y - 64) < 40 * 40 ? 0xF0A050 : 0;
        });
        made_.insert(made_.end(), {"bg.bmp", "chara.bmp"});
        Make("bgm.wav", SquareWave(44100));
    }
    // Boots the title whose main.txt is already written, with `prepare` scheduling input.
    uint32_t Play(const std::function<void()>& prepare) {
        win::test::Reset();
        dinput::test::Reset();
        win::test::UseVirtualClock();
        prepare();
        GetReportFlags() = QVReportFlags{};
        uint32_t code = Vesk::Boot(nullptr, 0, nullptr);
        frames_ = win::test::ClockNow() / kFrameTicks;
        log_ = ReadAll(dir_ + "/DebugLog.txt");
        dinput::test::Reset();
        return code;
    }
    std::vector<std::string> made_;
};

// Each document's scripts, named as in the document.
class Documents : public Guide, public testing::WithParamInterface<const char*> {};

TEST_P(Documents, EveryScriptRuns) {
    const std::map<std::string, Example> examples = ReadDocument(GetParam());
    ASSERT_FALSE(examples.empty()) << "no script found in " << GetParam();
    MakeMedia();
    for (const auto& [name, ex] : examples) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(ex.files.empty());
        ASSERT_EQ(ex.files[0].first, "main.txt");
        for (size_t i = 1; i < ex.files.size(); ++i)
            Make(ex.files[i].first, Cp932(ex.files[i].second));
        std::ofstream(dir_ + "/main.txt", std::ios::binary) << Cp932(ex.files[0].second);
        uint32_t code = Play([] {
            for (int64_t f = 30; f < 3000; f += 30) {
                Press(f, win::VK_RETURN, kDikEnter);
                Press(f + 8, win::VK_DOWN, kDikDown);
                Press(f + 16, win::VK_SPACE, kDikSpace);
            }
            At(3000, [] { win::test::UserClose(); });  // should the title hang
        });
        EXPECT_LT(frames_, 3000) << "the title did not end by itself";
        if (ex.logLines.empty()) {
            EXPECT_EQ(code, 0u);
            EXPECT_EQ(log_.find("エラー"), std::string::npos) << log_;
            EXPECT_EQ(log_.find("警告"), std::string::npos) << log_;
            EXPECT_NE(log_.find("スクリプトの実行を終了します"), std::string::npos) << log_;
        }
        std::string folder;
        ASSERT_TRUE(QVPath::ToEnginePath(dir_, &folder));
        for (std::string line : ex.logLines) {
            line = Cp932(line);
            for (size_t at; (at = line.find("(folder)\\")) != std::string::npos;)
                line.replace(at, 9, folder + "\\");
            EXPECT_NE(log_.find(line), std::string::npos) << line << "\n---\n" << log_;
        }
    }
}

// Named after the document's file: Docs/Documents.EveryScriptRuns/guide, .../commands.
INSTANTIATE_TEST_SUITE_P(Docs, Documents, testing::Values(QV_GUIDE, QV_COMMANDS),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             name = name.substr(name.rfind('/') + 1);
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
