// A temporary folder that is the current directory for one test, and object files written into
// it from logical contents through the scramble, as the converter writes them.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/script/reporters.h"
#include "shared/encryption_file.h"
#include "tests/support/temp_folder.h"

namespace pack_test {

inline void PutInt(std::string* out, int32_t v) {
    out->append(reinterpret_cast<const char*>(&v), 4);
}
inline void PutText(std::string* out, const std::string& s) {
    PutInt(out, static_cast<int32_t>(s.size()));
    out->append(s);
}

// A media pack's logical content: the header, then the bodies in entry order.
inline std::string MediaPack(const char* magic,
                             const std::vector<std::pair<std::string, std::string>>& files) {
    int32_t h = 11;
    for (const auto& [name, body] : files) h += static_cast<int32_t>(name.size()) + 12;
    std::string out(magic, 3);
    PutInt(&out, h);
    PutInt(&out, static_cast<int32_t>(files.size()));
    int32_t offset = h;
    for (const auto& [name, body] : files) {
        PutText(&out, name);
        PutInt(&out, offset);
        PutInt(&out, static_cast<int32_t>(body.size()));
        offset += static_cast<int32_t>(body.size());
    }
    for (const auto& f : files) out += f.second;
    return out;
}

class Folder : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = MakeTempFolder("qvpack");
        ASSERT_FALSE(dir_.empty());
        char buf[4096];
        ASSERT_NE(::getcwd(buf, sizeof buf), nullptr);
        old_ = buf;
        ASSERT_EQ(::chdir(dir_.c_str()), 0);
        GetReportFlags() = QVReportFlags{};
    }
    void TearDown() override {
        EXPECT_EQ(::chdir(old_.c_str()), 0);
        std::filesystem::remove_all(dir_);
    }
    void WriteRaw(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ + "/" + name, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // Writes `content` scrambled (key and step given, so cases are repeatable).
    void WriteObject(const std::string& name, const std::string& content, uint8_t key = 77,
                     uint8_t step = 5) {
        WriteRaw(name, EncryptionFile::Scramble(content, key, step));
    }
    std::string dir_, old_;
};

}  // namespace pack_test
