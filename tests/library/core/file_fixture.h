// A private folder for the file layer's tests: made current and the library's base directory, and
// the temporary folder of the run; the search table is emptied before and after each test.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "library/core/log.h"
#include "library/core/vesk_app.h"
#include "library/core/vesk_file.h"
#include "shared/path_resolver.h"

class FileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        old_cwd_ = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "qv_files_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        const char* tmp = std::getenv("TMPDIR");
        had_tmpdir_ = tmp != nullptr;
        if (had_tmpdir_) old_tmpdir_ = tmp;
        temp_ = dir_ / "temp";
        std::filesystem::create_directory(temp_);
        ::setenv("TMPDIR", temp_.c_str(), 1);
        std::filesystem::current_path(dir_);
        ASSERT_TRUE(QVPath::ToEnginePath(dir_.string(), &engine_dir_));
        std::snprintf(Vesk::App().baseDirectory, sizeof Vesk::App().baseDirectory, "%s",
                      engine_dir_.c_str());
        ClearTable();
        ASSERT_TRUE(VeskFile::Initialize());
    }
    void TearDown() override {
        VeskFile::Finalize();
        ClearTable();
        VeskFile::test::SetTempNameSource(nullptr);
        Vesk::App().baseDirectory[0] = 0;
        std::filesystem::current_path(old_cwd_);
        if (had_tmpdir_)
            ::setenv("TMPDIR", old_tmpdir_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        std::filesystem::remove_all(dir_);
    }
    static void ClearTable() {
        for (uint32_t i = 0; i < VeskFile::kEntryCount; ++i) VeskFile::SetDirectory(i, "");
        VeskFile::SetSubDirectory("");
    }

    // Writes bytes to a path below the folder, making its directories.
    void Write(const std::string& relative, const std::string& bytes) {
        const std::filesystem::path path = dir_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string ReadFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The library log's file while `body` runs.
    std::string CaptureLog(const std::function<void()>& body) {
        const std::filesystem::path log = dir_ / "log.html";
        Vesk::SetLogFileName(log.c_str());
        EXPECT_TRUE(Vesk::LogOpen("test"));
        body();
        Vesk::LogClose();
        Vesk::SetLogFileName("");
        return ReadFile(log);
    }

    std::filesystem::path dir_;
    std::filesystem::path temp_;
    std::string engine_dir_;

  private:
    std::filesystem::path old_cwd_;
    std::string old_tmpdir_;
    bool had_tmpdir_ = false;
};

// A coded LZSS stream of literals only: a flag byte of ones before every eight bytes.
inline std::string LzssLiterals(const std::string& bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 8) {
        out += '\xFF';
        out += bytes.substr(i, 8);
    }
    return out;
}

inline std::string U32(uint32_t v) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(v >> (8 * i));
    return out;
}
