// The scene that holds every kind of record a save writes: layers and their effects, an
// animation, the mouse pointer, key groups, buttons, a button group, a bar, a sound, texts,
// variables, a time event, menus, a tool hint and a running selection list. The caller's lines
// run twice: once at top level, once inside a function called while the selection waits. Used by
// the whole-title save and load tests, the load fuzz target and the save benchmark, which play it
// on the test host.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "engine/script/reporters.h"
#include "library/core/vesk.h"
#include "platform/dinput/dinput_test.h"
#include "platform/win/win_test.h"
#include "tests/support/bmp_write.h"
#include "tests/support/ogg_write.h"
#include "tests/support/title_files.h"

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

// The files the scene reads, beside its main.txt.
inline const char* const kMedia[] = {"e2e_scene.bmp", "e2e_scene.ogg"};

// Writes the scene's picture and sound into the folder `dir`; false when the sound cannot be
// encoded.
inline bool WriteMedia(const std::string& dir) {
    bmp_files::WriteBmp(dir + "/" + kMedia[0], 64, 48,
                        [](int x, int y) { return uint32_t(x * 4) << 16 | uint32_t(y * 5); });
    std::string ogg;
    if (!SineOgg(44100 / 4, 0.5f, 441.0f, &ogg)) return false;
    return bool(std::ofstream(dir + "/" + kMedia[1], std::ios::binary) << ogg);
}

// Lays the scene out as the title beside the program (its main.txt holds `script`), plays it
// headless on the virtual clock and gives the boot's exit code. `action` runs at the end of each
// frame of the first `frames` until it answers true. The caller removes the files.
inline uint32_t PlayBesideProgram(const std::string& script, const std::function<bool()>& action,
                                  int64_t frames = 600) {
    const std::string dir = ProgramDir();
    if (!WriteMain(dir, script) || !WriteMedia(dir)) return 1;
    win::test::Reset();
    dinput::test::Reset();
    win::test::UseVirtualClock();
    constexpr int64_t kFrameTicks = 10'000'000 / 60;
    auto done = std::make_shared<bool>(false);
    for (int64_t f = 1; f <= frames; ++f)
        win::test::RunAt(f * kFrameTicks, [done, action] {
            if (!*done) *done = action();
        });
    GetReportFlags() = QVReportFlags{};
    return Vesk::Boot(nullptr, 0, nullptr);
}

}  // namespace every_record
