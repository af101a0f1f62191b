// After a load a title goes on from the line after the save on the state that was saved: the
// screen transitions of the layer history, played before the save, do not hold that line back
// while the layers' moves and the time events run on, and a selection that waited at the save
// takes the player's keys as it did then.
//
// A title reaches a `load` once: a global variable (which a load leaves alone) tells the lines
// after the save whether the load has run already.
#include <functional>
#include <string>
#include <vector>

#include "platform/dinput/dinput_test.h"
#include "tests/e2e/bmp_files.h"
#include "tests/e2e/every_record_scene.h"

namespace {

class LoadResume : public every_record::Fixture {
  protected:
    void SetUp() override {
        Fixture::SetUp();
        remove_.insert(remove_.end(), {"p.dat", "a.dat", "b.dat", "shot0.bmp", "shot1.bmp",
                                       "a0.bmp", "a1.bmp", "b0.bmp", "b1.bmp"});
    }
    // The end, should the title hang.
    uint32_t RunTitle(const std::string& script, const std::function<void()>& input = {}) {
        return Run(script, [&] {
            if (input) input();
            At(1500, [] { win::test::UserClose(); });
        });
    }
    // The down key pressed at frame `down`, then the decide key at frame `decide`, three frames
    // each: the first choice is pointed, then taken.
    static void TakeTheFirst(int64_t down, int64_t decide) {
        constexpr uint8_t kDown = 208, kEnter = 28;
        At(down, [] { dinput::test::SetKey(kDown, true); });
        At(down + 3, [] { dinput::test::SetKey(kDown, false); });
        At(decide, [] { dinput::test::SetKey(kEnter, true); });
        At(decide + 3, [] { dinput::test::SetKey(kEnter, false); });
    }
    std::vector<uint32_t> Shot(const std::string& name) {
        int w = 0, h = 0;
        std::vector<uint32_t> px;
        EXPECT_TRUE(bmp_files::ReadBmp(dir_ + "/" + name, w, h, px)) << name;
        return px;
    }
};

// Transitions of each kind, 800 ms each: the fade keeps its pictures (held), the others end.
const char* const kTransitions[] = {
    "screen_fade 800",
    "screen_circle_in 80, 60, 800",
    "screen_circle_fade_out 80, 60, 800",
    "screen_wave_in 20, 40, 0, 800",
    "screen_mosaic_out 16, 16, 800",
    "screen_blur_in 5, 800",
    "screen_mapping \"e2e_scene.bmp\", 800, 200",
};

// Each transition is over before the save; a square moves across the screen meanwhile. The
// line after the save takes a screenshot in both passes: after the load the square stands
// where it stood after the save (a replay of the transition at its own pace would keep the
// script waiting while the square moves on), and the screen is the one the save was taken of.
TEST_F(LoadResume, ATransitionOverBeforeTheSaveIsNotPlayedAgain) {
    for (const char* transition : kTransitions) {
        SCOPED_TRACE(transition);
        RunTitle(std::string("global_value loaded\n"
                             "string shot\n"
                             "window_size 160, 120\n"
                             "create_window\n"
                             "layer \"bg\", 0, \"e2e_scene.bmp\"\n"
                             "layer_show \"bg\", 0, 0, 160, 120\n"
                             "wait 50\n"
                             "screen_start_effect\n"
                             "layer \"sq\", 1, 10, 10\n"
                             "layer_color_fill \"sq\", 0, 200, 0\n"
                             "layer_show \"sq\", 0, 50, 0, 0\n") +
                 transition +
                 "\n"
                 "layer_move_position \"sq\", 150, 50, 10, 10, 3000\n"
                 "wait 500\n"
                 "save \"p.dat\"\n"
                 "text_string \"shot%v.bmp\", loaded, shot\n"
                 "save_screen shot, \"bmp\"\n"
                 "layer_hide \"sq\"\n"
                 "if loaded == 1\n"
                 "end\n"
                 "endif\n"
                 "loaded = 1\n"
                 "wait 200\n"
                 "load \"p.dat\"\n");
        ASSERT_TRUE(Clean()) << log_;
        const std::vector<uint32_t> saved = Shot("shot0.bmp"), loaded = Shot("shot1.bmp");
        ASSERT_EQ(saved.size(), 160u * 120u);
        EXPECT_TRUE(loaded == saved) << "the screen after the load is not the one saved";
    }
}

// The load rebuilds the transitions at once but keeps their times in the history: a save right
// after it is the save it was loaded from.
TEST_F(LoadResume, ASaveAfterTheLoadKeepsTheTransitionsTimes) {
    for (const char* transition : kTransitions) {
        SCOPED_TRACE(transition);
        RunTitle(std::string("global_value loaded\n"
                             "window_size 160, 120\n"
                             "create_window\n"
                             "layer \"bg\", 0, \"e2e_scene.bmp\"\n"
                             "layer_show \"bg\", 0, 0, 160, 120\n"
                             "screen_start_effect\n"
                             "layer_show \"bg\", 20, 20, 0, 0\n") +
                 transition +
                 "\n"
                 "save \"a.dat\"\n"
                 "if loaded == 0\n"
                 "loaded = 1\n"
                 "load \"a.dat\"\n"
                 "endif\n"
                 "save \"b.dat\"\n"
                 "end\n");
        ASSERT_TRUE(Clean()) << log_;
        ExpectSameState(Stream("a.dat"), Stream("b.dat"));
    }
}

// A time event counts while the script waits for it in a loop; the fade before is long over at
// the save: the line after the save sees the count that the save holds.
TEST_F(LoadResume, TimeEventsDoNotRunOnBeforeTheLineAfterTheSave) {
    RunTitle(
        "global_value loaded, seen\n"
        "value counter\n"
        "create_window\n"
        "screen_start_effect\n"
        "layer \"bg\", 0, \"e2e_scene.bmp\"\n"
        "layer_show \"bg\", 0, 0, 0, 0\n"
        "screen_fade 800\n"
        "time_event \"t\"\n"
        "time_event_set \"t\", \"tick\", 200\n"
        "time_event_start \"t\"\n"
        "loop counter < 5\n"
        "wait 50\n"
        "loop_end\n"
        "save \"p.dat\"\n"
        "seen = counter\n"
        "if loaded == 1\n"
        "debug_message \"seen %v\\n\", seen\n"
        "end\n"
        "endif\n"
        "loaded = 1\n"
        "loop counter < 20\n"
        "wait 50\n"
        "loop_end\n"
        "load \"p.dat\"\n"
        "function tick\n"
        "counter = counter + 1\n"
        "function_end\n");
    ASSERT_TRUE(Clean()) << log_;
    EXPECT_NE(log_.find("seen 5\r\n"), std::string::npos) << log_;
}

// The save is taken in a time event's function while a selection waits for its choices to come
// in (they wait half a second, then show at once): after the load the list goes on from there
// and takes the keys pressed once it is shown (a fade played again at its own pace by the load
// would keep the function from returning, and with it the list from coming in, until after the
// keys).
TEST_F(LoadResume, ASelectionWaitingAtTheSaveTakesTheKeysAfterTheLoad) {
    // The list is shown from frame 100 or so; a fade played again by the load keeps it back until
    // frame 150.
    constexpr int64_t kPress = 120;
    RunTitle(
        "global_value loaded\n"
        "value v\n"
        "create_window\n"
        "screen_start_effect\n"
        "layer \"bg\", 0, \"e2e_scene.bmp\"\n"
        "layer_show \"bg\", 0, 0, 0, 0\n"
        "screen_fade 800\n"
        "select_motion 500, 0, 0, 0, 0, 0, 500, 0, 0, 0, 0, 0\n"
        "time_event \"ev\"\n"
        "time_event_set \"ev\", \"at_choice\", 100\n"
        "time_event_start \"ev\"\n"
        "var_select \"one\", \"two\", v\n"
        "debug_message \"took %v\\n\", v\n"
        "end\n"
        "function at_choice\n"
        "time_event_stop \"ev\"\n"
        "save \"p.dat\"\n"
        "if loaded == 0\n"
        "loaded = 1\n"
        "load \"p.dat\"\n"
        "endif\n"
        "function_end\n",
        [] { TakeTheFirst(kPress, kPress + 6); });
    ASSERT_TRUE(Clean()) << log_;
    EXPECT_NE(log_.find("took 1\r\n"), std::string::npos) << log_;
}

// Two time events fall due in the same frame; the save is made in the later one's function,
// while the earlier one's call waits below it for its `function` line to be found: after the
// load both calls run, the later first, and the title goes on where it waited for them. The
// save is written again at the end, where both engines' states agree (the development engine
// makes a call's local table at its head, the release engine at the call).
TEST_F(LoadResume, ACallWaitingBelowTheSaveForItsHeadRunsAfterTheLoad) {
    RunTitle(
        "global_value loaded\n"
        "value n\n"
        "create_window\n"
        "time_event \"a\", \"z\"\n"
        "time_event_set \"a\", \"first\", 200\n"
        "time_event_set \"z\", \"second\", 200\n"
        "time_event_start \"a\", \"z\"\n"
        "loop n < 2\n"
        "wait 10\n"
        "loop_end\n"
        "debug_message \"n %v\\n\", n\n"
        "time_event_release \"a\", \"z\"\n"
        "variable_release loaded, n\n"
        "save \"p.dat\"\n"
        "end\n"
        "function first\n"
        "time_event_stop \"a\"\n"
        "debug_message \"first\\n\"\n"
        "n = n + 1\n"
        "function_end\n"
        "function second\n"
        "time_event_stop \"z\"\n"
        "save \"p.dat\"\n"
        "if loaded == 0\n"
        "loaded = 1\n"
        "load \"p.dat\"\n"
        "endif\n"
        "debug_message \"second\\n\"\n"
        "n = n + 1\n"
        "function_end\n");
    EXPECT_EQ(log_, MainRun("second\nfirst\nn 2\nスクリプトの実行を終了します\n"));
}

// A decide key pressed while a time event's call holds the waiting list is kept for the list's
// next step; the save is made in that call after the press: after the load the list takes the
// press when the call returns, as it would have without the load.
TEST_F(LoadResume, ADecidePressHeldByACallAtTheSaveIsTakenAfterTheLoad) {
    RunTitle(
        "global_value loaded\n"
        "value v\n"
        "create_window\n"
        "time_event \"ev\"\n"
        "time_event_set \"ev\", \"hold\", 500\n"
        "time_event_start \"ev\"\n"
        "var_select \"one\", \"two\", v\n"
        "debug_message \"took %v\\n\", v\n"
        "end\n"
        "function hold\n"
        "time_event_stop \"ev\"\n"
        "wait 500\n"
        "save \"p.dat\"\n"
        "if loaded == 0\n"
        "loaded = 1\n"
        "load \"p.dat\"\n"
        "endif\n"
        "function_end\n",
        // The list is shown at once; the call holds it from frame 30 to frame 60.
        [] { TakeTheFirst(10, 40); });
    ASSERT_TRUE(Clean()) << log_;
    EXPECT_NE(log_.find("took 1\r\n"), std::string::npos) << log_;
}

// A transition that is not held ends by itself; a second `screen_start_effect` still holds at
// the save. The line after the save, and the middle of an out-transition after it (which shows
// the held capture opening onto the screen), take a screenshot in both passes: after the load
// neither shows the first transition's after-screen picture over them.
TEST_F(LoadResume, AnEndedTransitionBeforeAHeldCaptureLeavesNoPictureAfterTheLoad) {
    RunTitle(
        "global_value loaded\n"
        "string shot\n"
        "window_size 160, 120\n"
        "create_window\n"
        "layer \"bg\", 0, \"e2e_scene.bmp\"\n"
        "layer_show \"bg\", 0, 0, 160, 120\n"
        "layer \"sq\", 1, 20, 20\n"
        "layer_color_fill \"sq\", 0, 200, 0\n"
        "wait 50\n"
        "screen_start_effect\n"
        "layer_show \"sq\", 20, 20, 0, 0\n"
        "screen_circle_in 80, 60, 200\n"
        "wait 300\n"
        "screen_start_effect\n"
        "layer_show \"sq\", 100, 60, 0, 0\n"
        "save \"p.dat\"\n"
        "text_string \"a%v.bmp\", loaded, shot\n"
        "save_screen shot, \"bmp\"\n"
        "screen_circle_out 80, 60, 400\n"
        "wait 200\n"
        "text_string \"b%v.bmp\", loaded, shot\n"
        "save_screen shot, \"bmp\"\n"
        "if loaded == 1\n"
        "end\n"
        "endif\n"
        "loaded = 1\n"
        "layer_hide \"bg\"\n"
        "layer_hide \"sq\"\n"
        "wait 100\n"
        "load \"p.dat\"\n");
    ASSERT_TRUE(Clean()) << log_;
    for (const char* shot : {"a", "b"}) {
        SCOPED_TRACE(shot);
        const std::vector<uint32_t> saved = Shot(std::string(shot) + "0.bmp");
        ASSERT_EQ(saved.size(), 160u * 120u);
        EXPECT_TRUE(Shot(std::string(shot) + "1.bmp") == saved)
            << "the screen after the load is not the one saved";
    }
}

}  // namespace
