// Saving in a whole title: the scene of every record kind (every_record_scene.h), saved at top
// level and inside a function called while the selection waits. One state saved twice gives the
// same logical bytes; the layers are read back field by field.
#include <cstring>
#include <filesystem>

#include "tests/e2e/every_record_scene.h"

namespace {

class SaveTitle : public every_record::Fixture {
  protected:
    void SetUp() override {
        Fixture::SetUp();
        remove_.insert(remove_.end(),
                       {"top.dat", "top2.dat", "choice.dat", "choice2.dat", "after.dat"});
    }
};

// Reads the first sections of a stream: the scripts, the system head and every layer record.
struct Fields {
    explicit Fields(std::string d) : data(std::move(d)) {}
    std::string data;
    size_t pos = 0;
    bool ok = true;
    std::string Take(size_t n) {
        if (data.size() - pos < n) {
            ok = false;
            return std::string(n, '\0');
        }
        pos += n;
        return data.substr(pos - n, n);
    }
    uint32_t I() {
        uint32_t v;
        std::memcpy(&v, Take(4).data(), 4);
        return v;
    }
    std::string S() { return Take(I()); }
};

TEST_F(SaveTitle, EveryRecordKindAtTopLevelAndInsideACallAtAChoice) {
    Run(every_record::Scene(3000, "save \"top.dat\"\nsave \"top2.dat\"\n",
                            "save \"choice.dat\"\nsave \"choice2.dat\"\n"));
    ASSERT_TRUE(Clean()) << log_;
    // Each pair is saved on consecutive lines of one frame.
    std::string top = Stream("top.dat"), choice = Stream("choice.dat");
    ExpectSameState(top, Stream("top2.dat"));
    ExpectSameState(choice, Stream("choice2.dat"));
    EXPECT_GT(choice.size(), top.size()) << "the running list and the call are in the stream";

    Fields f(top);
    // The development engine names its scripts below the title's folder, the release engine by
    // the keys of its script object.
#ifdef QV_RELEASE
    const std::string saved = mainName_;
#else
    const std::string saved = ".\\main.txt";
#endif
    EXPECT_EQ(f.I(), 1u);
    EXPECT_EQ(f.S(), saved);
    f.I();
    f.Take(4 + 3 + 8 + 1 + 4 + 4);
    EXPECT_EQ(f.S(), saved);
#ifdef QV_RELEASE
    for (int k = 0; k < 3; ++k) f.S();  // the error report's texts
#endif
    f.S();  // title
    uint32_t layers = f.I();
    EXPECT_GE(layers, 8u);
    uint32_t endless = 0, mosaic = 0, quake = 0;
    for (uint32_t n = 0; n < layers && f.ok; ++n) {
        f.I();
        uint32_t mask = f.I();
        f.Take(8);
        if (mask & 0x40) f.Take(20);
        f.Take(8);
        if (mask & 0x20) f.Take(20);
        f.Take(16);
        if (mask & 0x10) f.Take(36);
        f.Take(16);
        if (mask & 0x8) f.Take(36);
        if (mask & 0x4) f.Take(16 + 36);
        if (mask & 0x2) f.Take(16 + 40);
        if (mask & 0x4000) f.Take(16 + 8);
        if (mask & 0x1) f.Take(16 + 28);
        if (mask & 0x8000) f.Take(16 + 16);
        if (mask & 0x100) f.Take(16 + 16);
        if (mask & 0x200) f.Take(16 + 34);
        endless += (mask & 0xC0) == 0xC0;
        mosaic += (mask & 0x1) != 0;
        quake += (mask & 0x200) != 0;
    }
    EXPECT_EQ(endless, 1u);
    EXPECT_EQ(mosaic, 1u);
    EXPECT_EQ(quake, 1u);
    uint32_t history = f.I();
    EXPECT_GE(history, 8u);
    EXPECT_TRUE(f.ok);
}

// An animation whose layer was deleted and menus that were cleared (the system menu's copy
// with them) are written as they stand: neither makes every later save fail.
TEST_F(SaveTitle, ADeletedLayerOrClearedMenusDoNotStopSaving) {
    Run("create_window\n"
        "layer \"pic\", 0, \"e2e_scene.bmp\"\n"
        "animation \"anim\", \"pic\", 0, 0, 32, 24, 0, 0, 100, 32, 0, 100\n"
        "layer_release \"pic\"\n"
        "save \"top.dat\"\n"
        "menu_main_bar \"bar\"\n"
        "clear_menu\n"
        "save \"after.dat\"\n"
        "end\n");
    EXPECT_TRUE(Clean()) << log_;
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/top.dat"));
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/after.dat"));
}

}  // namespace
