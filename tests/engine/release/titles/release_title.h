// Whole titles in the release engine: the title's scripts are written into a folder of their
// own, converted there by the converter, and the object files are put beside this program (the
// engine runs from the object files of its own folder); the engine is then booted and run to its
// end on the virtual clock, and its error log ("Error.dmp", unscrambled) and boxes are kept.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "converter/qk_system.h"
#include "engine/script/reporters.h"
#include "library/core/vesk.h"
#include "platform/dinput/dinput_test.h"
#include "platform/win/win_test.h"
#include "shared/encryption_file.h"
#include "tests/support/temp_folder.h"

namespace release_test {

namespace fs = std::filesystem;

inline std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline fs::path ProgramDir() {
    return fs::read_symlink("/proc/self/exe").parent_path();
}

const char* const kObjectNames[] = {"script.qvo", "image.qvo", "audio.qvo", "movie.qvo"};

class ReleaseTitle : public ::testing::Test {
  protected:
    void SetUp() override {
        program_ = ProgramDir();
        title_ = MakeTempFolder("qvtitle");
        ASSERT_FALSE(title_.empty());
        Clean();
    }
    void TearDown() override {
        Clean();
        fs::remove_all(title_);
    }
    void Clean() {
        for (const char* name : kObjectNames) fs::remove(program_ / name);
        for (const auto& e : fs::directory_iterator(program_)) {
            const std::string n = e.path().filename().string();
            if (n == "Error.dmp" || n.ends_with(".log")) fs::remove(e.path());
        }
    }

    // A file of the title (Shift-JIS literal); each line of a script gets its ";".
    void Write(const std::string& rel, const std::string& text, bool script = true) {
        fs::path p = title_ / rel;
        fs::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary);
        for (char c : text) {
            if (script && c == '\n') out << ';';
            out << c;
        }
    }

    // Converts the title and moves its object files beside the program; false when the
    // converter did not succeed.
    bool Convert(const std::vector<std::string>& options = {}) {
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd) || ::chdir(title_.c_str()) != 0) return false;
        console_.clear();
        QKSystem::SetOutput([this](std::string_view s) { console_ += s; });
        std::vector<const char*> argv{"QVConverter"};
        for (const std::string& o : options) argv.push_back(o.c_str());
        QKSystem::Run(static_cast<int>(argv.size()), argv.data(), false);
        QKSystem::SetOutput(nullptr);
        const bool ok =
            ::chdir(cwd) == 0 && console_.find("\n結果 : 成功 / エラー 0件") != std::string::npos;
        for (const char* name : kObjectNames) {
            if (fs::exists(title_ / name)) fs::rename(title_ / name, program_ / name);
        }
        return ok;
    }

    // Boots the release engine and runs it to its end; the error log and the boxes are kept.
    uint32_t Run(const std::function<void()>& prepare = {}) {
        win::test::Reset();
        dinput::test::Reset();
        win::test::UseVirtualClock();
        if (prepare) prepare();
        GetReportFlags() = QVReportFlags{};
        const uint32_t code = Vesk::Boot(nullptr, 0, nullptr);
        errors_ = ErrorLog("Error.dmp");
        boxes_ = win::test::MessageBoxes();
        dinput::test::Reset();
        return code;
    }

    // An error log as its lines were written ("" when there is none).
    std::string ErrorLog(const std::string& name) {
        if (!fs::exists(program_ / name)) return "";
        std::string text;
        if (!EncryptionFile::Unscramble(ReadAll(program_ / name), &text)) return "<not scrambled>";
        std::string out;
        for (char c : text)
            if (c != '\r') out += c;
        return out;
    }

    fs::path program_, title_;
    std::string console_, errors_;
    std::vector<win::test::Box> boxes_;
};

}  // namespace release_test
