// Where a load looks for the files a save names: ".\" names below the title's folder, and the
// full paths of an old save below the folder its main script was in, taken below the title's
// folder as it is now; every other name as it is.
#include "engine/script/title_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shared/path_resolver.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class TitlePath : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string dir = MakeTempFolder("qv_title_path_");
        ASSERT_FALSE(dir.empty());
        old_ = fs::current_path();
        fs::current_path(dir);
        for (char c : fs::current_path().string()) here_ += c == '/' ? '\\' : c;
    }
    void TearDown() override {
        QVTitlePath::ClearSavedIn();
        fs::current_path(old_);
    }
    fs::path old_;
    std::string here_;  // the title's folder, engine form
};

TEST_F(TitlePath, OldSavesAreReadBelowTheFolderOfTheirMainScript) {
    const std::string here = "(here)";  // stands for the title's folder in the answers
    const struct {
        const char* what;
        std::vector<std::string> scripts;
        const char* saved;
        std::string read;
    } cases[] = {
        {"a script below the old folder",
         {"\\x\\A\\main.txt", "\\x\\A\\sub\\p.txt"},
         "\\x\\A\\sub\\p.txt",
         here + "\\sub\\p.txt"},
        {"a picture below the old folder",
         {"\\x\\A\\main.txt"},
         "\\x\\A\\bg.bmp",
         here + "\\bg.bmp"},
        {"a deeper main.txt listed first",
         {"\\x\\A\\sub\\main.txt", "\\x\\A\\main.txt"},
         "\\x\\A\\bg.bmp",
         here + "\\bg.bmp"},
        {"a name outside the old folder", {"\\x\\A\\main.txt"}, "\\x\\O\\p.txt", "\\x\\O\\p.txt"},
        {"a folder that only begins alike",
         {"\\x\\A\\main.txt"},
         "\\x\\AB\\p.txt",
         "\\x\\AB\\p.txt"},
        {"a climb out of the old folder",
         {"\\x\\A\\main.txt"},
         "\\x\\A\\..\\..\\p.txt",
         here + "\\..\\..\\p.txt"},
        {"no main script", {"\\x\\A\\p.txt"}, "\\x\\A\\p.txt", "\\x\\A\\p.txt"},
        {"a script whose name ends alike",
         {"\\x\\A\\submain.txt"},
         "\\x\\A\\p.txt",
         "\\x\\A\\p.txt"},
        {"a save of the form written now",
         {".\\main.txt", "\\x\\A\\main.txt"},
         "\\x\\A\\p.txt",
         "\\x\\A\\p.txt"},
        {"a name below the title's folder",
         {".\\main.txt"},
         ".\\sub\\p.txt",
         here + "\\sub\\p.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QVTitlePath::SetSavedIn(c.scripts);
        std::string want = c.read;  // with ".." folded, as in any full path
        if (want.starts_with(here)) {
            ASSERT_TRUE(QVPath::FullPath(here_ + want.substr(here.size()), &want));
        }
        EXPECT_EQ(QVTitlePath::FromSaved(c.saved), want);
    }
    // The old folder holds for one load only.
    QVTitlePath::ClearSavedIn();
    EXPECT_EQ(QVTitlePath::FromSaved("\\x\\A\\p.txt"), "\\x\\A\\p.txt");
}

}  // namespace
