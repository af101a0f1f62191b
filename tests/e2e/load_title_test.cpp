// Loading in a whole title: a scene with every kind of record saved, loaded and saved again
// gives the same stream, at top level and inside a function called at a choice; the picture
// after a load is the picture at the save; the script goes on after the save's line with the
// saved call frames; damaged and truncated saves fail with their messages; global saves.
//
// A title reaches a `load` once: a global variable (which a load leaves alone) tells the lines
// after the save whether the load has run already.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/media/save_load.h"
#include "engine/script/reporters.h"
#include "engine/script/variable.h"
#include "library/core/vesk_sound.h"
#include "shared/encryption_file.h"
#include "tests/e2e/bmp_files.h"
#include "tests/e2e/title_fixture.h"
#include "tests/support/sound_files.h"

namespace {

class LoadTitle : public Title {
  protected:
    void SetUp() override {
        Title::SetUp();
        VeskSound::test::SetModulePath(QV_ORSEL_MODULE);
        bmp_files::WriteBmp(dir_ + "/e2e_load.bmp", 64, 48,
                            [](int x, int y) { return uint32_t(x * 4) << 16 | uint32_t(y * 5); });
        std::ofstream(dir_ + "/e2e_load.ogg", std::ios::binary) << EncodeOgg(44100 / 4, 0.5f);
    }
    void TearDown() override {
        for (const char* f : {"/e2e_load.bmp", "/e2e_load.ogg", "/a.dat", "/b.dat", "/c.dat",
                              "/d.dat", "/g.dat", "/p1.bmp", "/p2.bmp", "/cut.dat"})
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
    // Two streams of one state, saved on different lines: only the main script's read position
    // (section 1) may differ.
    void ExpectSameState(std::string first, std::string second) {
        size_t at = 8 + mainPath_.size();
        ASSERT_EQ(second.size(), first.size());
        ASSERT_GE(first.size(), at + 4);
        second.replace(at, 4, first.substr(at, 4));
        for (size_t n = 0; n < first.size(); ++n)
            if (first[n] != second[n]) {
                ADD_FAILURE() << "the streams differ from byte " << n << " of " << first.size();
                return;
            }
    }
};

// Every kind of record, the pixel effects complete, the moves running.
const char kScene[] =
    "global_value loaded\n"
    "new_command \"pause\", \"wait\"\n"
    "create_window\n"
    "layer \"bg\", 0, \"e2e_load.bmp\"\n"
    "layer \"box\", 10, 32, 32\n"
    "layer_color_fill \"box\", 255, 0, 0\n"
    "copy_layer \"copy\", \"bg\", 2\n"
    "layer_show \"bg\", 0, 0, 0, 0\n"
    "layer_loop_rotate \"box\", 90, 1000\n"
    "layer_mosaic \"copy\", 0, 0, 0, 0, 8, 8, 0\n"
    "layer_horizontal_quake \"bg\", 16, 0, 4, 1200\n"
    "animation \"anim\", \"e2e_load.bmp\", 20, 40, 60, 32, 24, 0, 0, 100, 32, 0, 100\n"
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
    "sound \"se\", \"e2e_load.ogg\"\n"
    "text \"hello\"\n"
    "text_layer \"tl\", 1050\n"
    "text_layer_text \"tl\", \"abc\"\n"
    "value n, arr@3\n"
    "string s\n"
    "s = \"x\"\n"
    "arr@2 = 5\n"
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
    "save \"a.dat\"\n"
    "if loaded == 0\n"
    "loaded = 1\n"
    "layer_release \"bg\"\n"
    "text \"changed\"\n"
    "n = 7\n"
    "load \"a.dat\"\n"
    "endif\n"
    "save \"b.dat\"\n"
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
    "save \"c.dat\"\n"
    "if loaded == 1\n"
    "loaded = 2\n"
    "k = 4\n"
    "load \"c.dat\"\n"
    "endif\n"
    "save \"d.dat\"\n"
    "start_command_execute\n"
    "time_event_stop \"ev\"\n"
    "select_cancel\n"
    "function_end\n"
    "function nothing\n"
    "function_end\n";

TEST_F(LoadTitle, SaveLoadSaveGivesTheSameStreamAtTopLevelAndInsideACall) {
    Run(kScene);
    ASSERT_TRUE(Clean()) << log_;
    ExpectSameState(Stream("a.dat"), Stream("b.dat"));
    ExpectSameState(Stream("c.dat"), Stream("d.dat"));
}

// Cuts of a save and saves with flipped bytes: a cut load fails with a message, a flipped one
// fails or loads, none crashes or leaks, and a good load afterwards restores the state. Run
// inside the title, between two frames; a small window keeps each load's text layers small.
TEST_F(LoadTitle, CutAndDamagedSavesFailWithoutHarm) {
    std::string full;
    size_t cuts = 0, failed = 0;
    auto prepare = [&] {
        At(40, [&] {
            full = ReadAll(dir_ + "/a.dat");
            std::string plain;
            ASSERT_TRUE(EncryptionFile::Unscramble(full, &plain));
            // Cutting the plain stream and scrambling it again: every field of the stream in turn
            // ends early.
            for (size_t n = 0; n < plain.size(); n += n < 1500 ? 3 : 53) {
                std::ofstream(dir_ + "/cut.dat", std::ios::binary)
                    << EncryptionFile::Scramble(plain.substr(0, n));
                ++cuts;
                if (!QVSaveLoad::Load(dir_ + "/cut.dat")) ++failed;
            }
            // One byte in eleven damaged: a flipped top bit turns a small kind or count into a
            // large one, a flipped low bit into its neighbour.
            for (size_t n = 0; n < plain.size(); n += 11) {
                std::string damaged = plain;
                damaged[n] = static_cast<char>(damaged[n] ^ (n % 2 ? 0x01 : 0x80));
                std::ofstream(dir_ + "/cut.dat", std::ios::binary)
                    << EncryptionFile::Scramble(damaged);
                QVSaveLoad::Load(dir_ + "/cut.dat");
            }
            // A layer's history record starts with its kind, then the picture's path (a 4-byte
            // length and the bytes): an unknown kind there is a damaged file, never a read past
            // the table of kinds.
            const std::string name = "e2e_load.bmp";
            size_t kinds = 0;
            for (size_t at = plain.find(name); at != std::string::npos;
                 at = plain.find(name, at + 1)) {
                const size_t end = at + name.size();
                for (size_t text = at; text >= 5; --text) {
                    uint32_t length = 0;
                    memcpy(&length, plain.data() + text - 4, 4);
                    if (length != end - text) continue;
                    std::string damaged = plain;
                    damaged[text - 5] = static_cast<char>(200);
                    std::ofstream(dir_ + "/cut.dat", std::ios::binary)
                        << EncryptionFile::Scramble(damaged);
                    QVSaveLoad::Load(dir_ + "/cut.dat");
                    ++kinds;
                    break;
                }
            }
            EXPECT_GT(kinds, 0u) << "no history record names the picture";
            std::ofstream(dir_ + "/cut.dat", std::ios::binary) << full.substr(0, full.size() / 2);
            EXPECT_FALSE(QVSaveLoad::Load(dir_ + "/cut.dat")) << "a file cut in its scramble";
            EXPECT_TRUE(QVSaveLoad::Load(dir_ + "/a.dat"));
        });
    };
    Run("window_size 64, 48\n"
        "create_window\n"
        "layer \"bg\", 0, \"e2e_load.bmp\"\n"
        "layer_show \"bg\", 0, 0, 0, 0\n"
        "text \"hello\"\n"
        "button \"b1\", moment, \"bg\", \"\", \"\", \"\", \"\"\n"
        "value n, arr@2@3\n"
        "string s\n"
        "save \"a.dat\"\n"
        "wait 2000\n"
        "end\n",
        prepare);
    EXPECT_GT(cuts, 100u);
    EXPECT_EQ(failed, cuts) << "a cut save loaded";
    EXPECT_NE(log_.find("QVSaveLoad::Load("), std::string::npos);
}

}  // namespace
