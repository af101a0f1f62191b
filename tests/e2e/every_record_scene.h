// The fixture of the whole-title save and load tests around the scene that holds every kind of
// record a save writes (tests/support/every_record.h).
#pragma once

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "library/core/vesk_sound.h"
#include "shared/encryption_file.h"
#include "tests/e2e/title_fixture.h"
#include "tests/support/every_record.h"

namespace every_record {

// A title folder with the scene's picture and sound; the files named in `remove_` go at the end.
class Fixture : public Title {
  protected:
    void SetUp() override {
        Title::SetUp();
        VeskSound::test::SetModulePath(QV_ORSEL_MODULE);
        ASSERT_TRUE(WriteMedia(dir_));
        remove_.insert(remove_.end(), std::begin(kMedia), std::end(kMedia));
    }
    void TearDown() override {
        for (const std::string& f : remove_) unlink((dir_ + "/" + f).c_str());
        VeskSound::test::SetModulePath(nullptr);
        Title::TearDown();
    }
    // The unscrambled stream of a save beside the title.
    std::string Stream(const std::string& name) {
        std::string data;
        EXPECT_TRUE(EncryptionFile::Unscramble(ReadAll(dir_ + "/" + name), &data)) << name;
        return data;
    }
    bool Clean() const { return log_.find("エラー") == std::string::npos; }
    // Two streams of one state saved on different lines: only the main script's read position
    // (section 1, after the script count and name) differs.
    void ExpectSameState(const std::string& first, std::string second) {
        ASSERT_EQ(second.size(), first.size());
        ASSERT_GE(first.size(), 8u);
        uint32_t name = 0;
        std::memcpy(&name, first.data() + 4, 4);
        const size_t at = 8 + size_t(name);
        ASSERT_GE(first.size(), at + 4);
        EXPECT_NE(second.substr(at, 4), first.substr(at, 4)) << "the read position";
        second.replace(at, 4, first.substr(at, 4));
        for (size_t n = 0; n < first.size(); ++n)
            if (first[n] != second[n]) {
                ADD_FAILURE() << "the streams differ from byte " << n << " of " << first.size();
                return;
            }
    }

    std::vector<std::string> remove_;
};

}  // namespace every_record
