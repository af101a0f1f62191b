// The scene that holds every kind of record a save writes, for the whole-title save and load
// tests: layers and their effects, an animation, the mouse pointer, key groups, buttons, a
// button group, a bar, a sound, texts, variables, a time event, menus, a tool hint and a
// running selection list. The caller's lines run twice: once at top level, once inside a
// function called while the selection waits.
#pragma once

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "library/core/vesk_sound.h"
#include "shared/encryption_file.h"
#include "tests/e2e/bmp_files.h"
#include "tests/e2e/title_fixture.h"
#include "tests/support/sound_files.h"

namespace every_record {

// The scene; `atTop` runs with command execution stopped before the selection, `inCall` inside
// the time event's function while the selection waits, also with execution stopped. A mosaic of
// `mosaicTime` ms is running at the save unless it is 0 (a running pixel effect is complete after
// a load, so a save of the loaded state differs from the first).
inline std::string Scene(int mosaicTime, const std::string& atTop, const std::string& inCall) {
    return "global_value loaded\n"
           "new_command \"pause\", \"wait\"\n"
           "create_window\n"
           "layer \"bg\", 0, \"e2e_scene.bmp\"\n"
           "layer \"box\", 10, 32, 32\n"
           "layer_color_fill \"box\", 255, 0, 0\n"
           "copy_layer \"copy\", \"bg\", 2\n"
           "layer_show \"bg\", 0, 0, 0, 0\n"
           "layer_loop_rotate \"box\", 90, 1000\n"
           "layer_mosaic \"copy\", 0, 0, 0, 0, 8, 8, " +
           std::to_string(mosaicTime) +
           "\n"
           "layer_horizontal_quake \"bg\", 16, 0, 4, 1200\n"
           "animation \"anim\", \"e2e_scene.bmp\", 20, 40, 60, 32, 24, 0, 0, 100, 32, 0, 100\n"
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
           "sound \"se\", \"e2e_scene.ogg\"\n"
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
           "stop_command_execute\n" +
           atTop +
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
           "stop_command_execute\n" +
           inCall +
           "start_command_execute\n"
           "time_event_stop \"ev\"\n"
           "select_cancel\n"
           "function_end\n"
           "function nothing\n"
           "function_end\n";
}

// A title folder with the scene's picture and sound; the files named in `remove_` go at the end.
class Fixture : public Title {
  protected:
    void SetUp() override {
        Title::SetUp();
        VeskSound::test::SetModulePath(QV_ORSEL_MODULE);
        bmp_files::WriteBmp(dir_ + "/e2e_scene.bmp", 64, 48,
                            [](int x, int y) { return uint32_t(x * 4) << 16 | uint32_t(y * 5); });
        std::ofstream(dir_ + "/e2e_scene.ogg", std::ios::binary) << EncodeOgg(44100 / 4, 0.5f);
        remove_.insert(remove_.end(), {"e2e_scene.bmp", "e2e_scene.ogg"});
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
    // (section 1) differs.
    void ExpectSameState(const std::string& first, std::string second) {
        const size_t at = 8 + mainPath_.size();
        ASSERT_EQ(second.size(), first.size());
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
