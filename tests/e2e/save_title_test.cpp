// Saving in a whole title: a scene with layers and their effects, an animation, the mouse
// pointer, key groups, buttons, a button group, a bar, a sound, texts, variables, a time event,
// menus, a tool hint and a running selection list, saved at top level and inside a function
// called while the selection waits. One state saved twice gives the same logical bytes; the
// layers are read back field by field.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "library/core/vesk_sound.h"
#include "shared/encryption_file.h"
#include "tests/e2e/bmp_files.h"
#include "tests/e2e/title_fixture.h"
#include "tests/support/sound_files.h"

namespace {

class SaveTitle : public Title {
  protected:
    void SetUp() override {
        Title::SetUp();
        VeskSound::test::SetModulePath(QV_ORSEL_MODULE);
        bmp_files::WriteBmp(dir_ + "/e2e_save.bmp", 64, 48,
                            [](int x, int y) { return uint32_t(x * 4) << 16 | uint32_t(y * 5); });
        std::ofstream(dir_ + "/e2e_save.ogg", std::ios::binary) << EncodeOgg(44100 / 4, 0.5f);
    }
    void TearDown() override {
        for (const char* f : {"/e2e_save.bmp", "/e2e_save.ogg", "/top.dat", "/top2.dat",
                              "/choice.dat", "/choice2.dat", "/after.dat"})
            unlink((dir_ + f).c_str());
        VeskSound::test::SetModulePath(nullptr);
        Title::TearDown();
    }
    std::string Stream(const char* name) {
        std::string data;
        EXPECT_TRUE(EncryptionFile::Unscramble(ReadAll(dir_ + "/" + name), &data)) << name;
        return data;
    }
    bool Clean() const { return log_.find("エラー") == std::string::npos; }
};

const char kScene[] =
    "new_command \"pause\", \"wait\"\n"
    "create_window\n"
    "layer \"bg\", 0, \"e2e_save.bmp\"\n"
    "layer \"box\", 10, 32, 32\n"
    "layer_color_fill \"box\", 255, 0, 0\n"
    "copy_layer \"copy\", \"bg\", 2\n"
    "layer_show \"bg\", 0, 0, 0, 0\n"
    "layer_loop_rotate \"box\", 90, 1000\n"
    "layer_mosaic \"copy\", 0, 0, 0, 0, 8, 8, 3000\n"
    "layer_horizontal_quake \"bg\", 16, 0, 4, 1200\n"
    "animation \"anim\", \"e2e_save.bmp\", 20, 40, 60, 32, 24, 0, 0, 100, 32, 0, 100\n"
    "animation_play \"anim\", 0, 300\n"
    "set_mouse_pointer \"box\"\n"
    "key_group \"go\", \"KEY_SPACE\", \"MOUSE_LEFT\"\n"
    "key_set_function \"go\", \"nothing\", now_push\n"
    "layer \"b_off\", 20, 40, 20\n"
    "button \"b1\", moment, \"b_off\", \"\", \"\", \"\", \"\"\n"
    "button \"b2\", latch, \"b_off\", \"\", \"\", \"\", \"\"\n"
    "button_set_onoff_key \"b1\", \"go\", push\n"
    "button_group \"grp\"\n"
    "button_group_set_button \"grp\", \"b1\", 0, \"b2\", 0\n"
    "bar \"vol\", \"b_off\", \"b_off\", \"\", \"b_off\", \"\", \"b_off\", \"\"\n"
    "sound \"se\", \"e2e_save.ogg\"\n"
    "text \"hello\"\n"
    "text_layer \"tl\", 1050\n"
    "text_layer_text \"tl\", \"abc\"\n"
    "value n, arr@3\n"
    "string s\n"
    "s = \"x\"\n"
    "time_event \"ev\"\n"
    "time_event_set \"ev\", \"at_choice\", 200\n"
    "menu_main_bar \"bar\"\n"
    "menu \"bar\", \"file\", \"quit\"\n"
    "menu_set \"bar\", \"file\", \"File\", 1\n"
    "menu_sub_set \"bar\", \"file\", \"quit\", \"Quit\", 1\n"
    "menu_main_bar_set \"bar\"\n"
    "tool_hint \"hint\"\n"
    "tool_hint_text \"hint\", \"tip\"\n"
    "layer \"sel_off\", 900, 640, 26\n"
    "layer \"sel_on\", 900, 640, 26\n"
    "not_selected_image \"sel_off\"\n"
    "selected_image \"sel_on\"\n"
    "stop_command_execute\n"
    "save \"top.dat\"\n"
    "save \"top2.dat\"\n"
    "start_command_execute\n"
    "time_event_start \"ev\"\n"
    "select \"one\", \"l1\", \"two\", \"l2\"\n"
    "l1:\n"
    "l2:\n"
    "tool_hint_release \"hint\"\n"
    "end\n"
    "function at_choice\n"
    "local_value k\n"
    "k = 3\n"
    "stop_command_execute\n"
    "save \"choice.dat\"\n"
    "save \"choice2.dat\"\n"
    "start_command_execute\n"
    "time_event_stop \"ev\"\n"
    "select_cancel\n"
    "function_end\n"
    "function nothing\n"
    "function_end\n";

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
    Run(kScene);
    ASSERT_TRUE(Clean()) << log_;
    // Each pair is saved on consecutive lines of one frame: only the script's read position
    // (section 1) differs.
    std::string top = Stream("top.dat"), choice = Stream("choice.dat");
    for (auto [first, second] :
         {std::pair{top, Stream("top2.dat")}, std::pair{choice, Stream("choice2.dat")}}) {
        size_t at = 8 + mainPath_.size();
        ASSERT_EQ(second.size(), first.size());
        EXPECT_NE(second.substr(at, 4), first.substr(at, 4));
        second.replace(at, 4, first.substr(at, 4));
        EXPECT_EQ(second, first) << "one state saved twice gave different bytes";
    }
    EXPECT_GT(choice.size(), top.size()) << "the running list and the call are in the stream";

    Fields f(top);
    EXPECT_EQ(f.I(), 1u);
    EXPECT_EQ(f.S(), mainPath_);
    f.I();
    f.Take(4 + 3 + 8 + 1 + 4 + 4);
    EXPECT_EQ(f.S(), mainPath_);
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
        "layer \"pic\", 0, \"e2e_save.bmp\"\n"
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
