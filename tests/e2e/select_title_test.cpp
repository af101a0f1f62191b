// Selection lists in whole titles, with keys and the mouse of the test host pressed at given
// frames: the choice taken by key and by click, the jump or the stored position, the frame the
// script goes on, the motion in, a vertical list, a cancel, and what the list leaves behind
// (nothing: the log ends without leftover lines); calls of a time event or a key around the
// choice, at every frame of the event's period.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bmp_files.h"
#include "platform/dinput/dinput_test.h"
#include "title_fixture.h"

namespace {

constexpr uint8_t kEnter = 28, kDown = 208, kA = 30;
// The frames of a 500 ms event at 60 frames a second, and the first frame of the decide keys
// pressed over one period (the list is in and pointed by then).
constexpr int64_t kPeriod = 30, kFirstPress = 40;

class SelectTitle : public Title {
  protected:
    uint32_t RunWith(const std::string& script, const std::function<void()>& prepare) {
        return Run(script, [&] {
            prepare();
            At(3000, [] { win::test::UserClose(); });  // the end, should the title hang
        });
    }
    // A key pressed at `frame` and let go four frames later.
    static void Press(int64_t frame, uint8_t code) {
        At(frame, [code] { dinput::test::SetKey(code, true); });
        At(frame + 4, [code] { dinput::test::SetKey(code, false); });
    }
    static void Click(int64_t frame, int x, int y) {
        At(frame, [x, y] { win::test::MouseMove(x, y); });
        At(frame + 4, [x, y] { win::test::MouseButton(0, true, x, y); });
        At(frame + 8, [x, y] { win::test::MouseButton(0, false, x, y); });
    }
    uint32_t PixelOf(const std::string& file, int x, int y) {
        int w = 0, h = 0;
        std::vector<uint32_t> px;
        if (!bmp_files::ReadBmp(dir_ + "/" + file, w, h, px) || x >= w || y >= h) return 1;
        return px[static_cast<size_t>(y) * w + x];
    }
    // The log of a title that ran to its end with these debug messages and nothing else: no
    // error, no warning and no leftover line.
    std::string Only(const std::string& messages) {
        return MainRun(messages + "スクリプトの実行を終了します\n");
    }
};

// Two choices of size 20 on 640 x 480: strips (0, 215, 640, 20) and (0, 245, 640, 20).
const char kTwoChoices[] =
    "create_window\n"
    "select_font_size 20\n"
    "select \"はい\", \"yes\", \"いいえ\", \"no\"\n"
    "debug_message \"after\\n\"\n"
    "end\n"
    "yes:\n"
    "debug_message \"yes\\n\"\n"
    "end\n"
    "no:\n"
    "debug_message \"no\\n\"\n"
    "end\n";

// The next key points the first choice, again the second, the decide key takes it: the script
// jumps to its label and never runs the line after select. The list holds the script until it
// has moved out: with no motion the title ends a fixed number of frames after the decide key.
TEST_F(SelectTitle, KeysChooseAndTheListJumps) {
    RunWith(kTwoChoices, [] {
        Press(20, kDown);
        Press(30, kDown);
        Press(40, kEnter);
    });
    EXPECT_EQ(log_, Only("no\n"));
    const int64_t afterEnter = frames_ - 40;
    RunWith(kTwoChoices, [] {
        Press(20, kDown);
        Press(40, kEnter);
    });
    EXPECT_EQ(log_, Only("yes\n"));
    EXPECT_EQ(frames_ - 40, afterEnter);
    // The frame of the decide key takes the result (4 -> 5), then one frame each: 5 -> 6,
    // 6 -> 7, 7 -> 8, the delivery (8 -> 9), the release; the gate opens in the next frame,
    // which finds the label, then debug_message and end take a frame each.
    EXPECT_EQ(afterEnter, 9);
}

// Keys and clicks let go before the frame that reads them choose as held ones do, a click even
// in the frame the pointer arrives on the choice.
TEST_F(SelectTitle, TapsChooseToo) {
    auto tapKey = [](int64_t frame, uint8_t code) {
        At(frame, [code] {
            dinput::test::SetKey(code, true);
            dinput::test::SetKey(code, false);
        });
    };
    auto tapClick = [](int64_t frame, int y, bool moveFirst) {
        if (moveFirst) At(frame - 4, [y] { win::test::MouseMove(320, y); });
        At(frame, [y] {
            win::test::MouseButton(0, true, 320, y);
            win::test::MouseButton(0, false, 320, y);
        });
    };
    RunWith(kTwoChoices, [&] {
        tapKey(20, kDown);
        tapKey(30, kDown);
        tapKey(40, kEnter);
    });
    EXPECT_EQ(log_, Only("no\n")) << "keys";
    for (bool moveFirst : {true, false}) {
        RunWith(kTwoChoices, [&] { tapClick(40, 255, moveFirst); });
        EXPECT_EQ(log_, Only("no\n")) << (moveFirst ? "pointer resting" : "pointer arriving");
    }
}

// A click on the second strip stores 2 in a number variable; the list is gone afterwards, and
// a second list in the same title works the same way, now with a text variable.
TEST_F(SelectTitle, ClickStoresThePosition) {
    RunWith(
        "value n\n"
        "string s\n"
        "create_window\n"
        "select_font_size 20\n"
        "var_select \"一\", \"二\", n\n"
        "calc 1 / (n == 2)\n"
        "var_select \"一\", \"二\", \"三\", s\n"
        "calc 1 / (s == \"1\")\n"
        "debug_message \"done\\n\"\n"
        "variable_release n, s\n"
        "end\n",
        [] {
            Click(20, 320, 255);
            // Three choices: total 80, strips at y 200, 230, 260.
            Click(80, 320, 205);
        });
    EXPECT_EQ(log_, Only("done\n"));
}

// Vertical form, two choices of size 30: strips x 325 and 285, 30 wide, top to bottom; a click
// at x 300 takes the second one.
TEST_F(SelectTitle, VerticalListTakesAClickOnItsColumn) {
    RunWith(
        "value n\n"
        "create_window\n"
        "select_font_size 30\n"
        "select_text_form VERTICAL\n"
        "var_select \"右\", \"左\", n\n"
        "calc 1 / (n == 2)\n"
        "var_select \"右\", \"左\", n\n"
        "calc 1 / (n == 1)\n"
        "variable_release n\n"
        "end\n",
        [] {
            Click(20, 300, 100);
            Click(60, 340, 400);
        });
    EXPECT_EQ(log_, Only(""));
}

// A key function that cancels the waiting list: the list moves out, the cancelled select jumps
// nowhere and the line after it runs; var_select stores 0. select_cancel with no list warns.
TEST_F(SelectTitle, CancelFromAKeyFunction) {
    RunWith(
        "value n\n"
        "create_window\n"
        "key_group \"esc\", \"KEY_ESC\"\n"
        "key_set_function \"esc\", \"quit\", now_push\n"
        "select \"A\", \"a\", \"B\", \"b\"\n"
        "debug_message \"after\\n\"\n"
        "n = 5\n"
        "var_select \"A\", \"B\", n\n"
        "calc 1 / (n == 0)\n"
        "key_group_release \"esc\"\n"
        "variable_release n\n"
        "end\n"
        "a:\n"
        "b:\n"
        "debug_message \"jumped\\n\"\n"
        "end\n"
        "function quit\n"
        "select_cancel\n"
        "function_end\n",
        [] {
            Press(20, 1);
            Press(60, 1);
        });
    EXPECT_EQ(log_, Only("after\n"));
}

// Pictures and motion: the choice copies the not-selected picture (red), moves in from x 0 to
// x 300 over one second and is half-way at half a second (a time event takes the screen then;
// the layers move on while the list pauses for the event). The cancel at the end moves it out.
TEST_F(SelectTitle, ChoicesMoveInFrameByFrame) {
    RunWith(
        "value n, c\n"
        "create_window\n"
        "layer \"red\", 10, 40, 20\n"
        "layer_color_fill \"red\", 255, 0, 0\n"
        "layer \"green\", 10, 40, 20\n"
        "layer_color_fill \"green\", 0, 255, 0\n"
        "not_selected_image \"red\"\n"
        "selected_image \"green\"\n"
        "select_rect 0, 100, 40, 20, 300, 100, 40, 20, 300, 100, 40, 20\n"
        "select_motion 0, 1000, 0, 0, 0, 0\n"
        "time_event \"t\"\n"
        "time_event_set \"t\", \"shot\", 500\n"
        "time_event_start \"t\"\n"
        "var_select \"X\", n\n"
        "calc 1 / (n == 0)\n"
        "time_event_release \"t\"\n"
        "layer_release \"red\", \"green\"\n"
        "variable_release n, c\n"
        "end\n"
        "function shot\n"
        "c = c + 1\n"
        "if c == 1\n"
        "save_screen \"sel_half.bmp\", \"bmp\"\n"
        "elseif c == 3\n"
        "save_screen \"sel_in.bmp\", \"bmp\"\n"
        "select_cancel\n"
        "endif\n"
        "function_end\n",
        [] {});
    EXPECT_EQ(log_, Only(""));
    // Half-way (within a few frames of motion): the strip's left edge near x 150.
    EXPECT_EQ(PixelOf("sel_half.bmp", 160, 110), 0xFF0000u);
    EXPECT_EQ(PixelOf("sel_half.bmp", 120, 110), 0u);
    EXPECT_EQ(PixelOf("sel_half.bmp", 310, 110), 0u);
    // Arrived: red at 300..340, nothing at the start place.
    EXPECT_EQ(PixelOf("sel_in.bmp", 310, 110), 0xFF0000u);
    EXPECT_EQ(PixelOf("sel_in.bmp", 10, 110), 0u);
}

// A pointer resting on the first strip when the list comes in lights that choice without any
// input, whether the list follows the mouse or not; the other choice keeps its off picture.
TEST_F(SelectTitle, TheChoiceUnderARestingPointerIsLit) {
    for (const char* follow : {"select_mouse_move_on\n", ""}) {
        RunWith(std::string("value n\n"
                            "create_window\n"
                            "layer \"red\", 640, 20, 20\n"
                            "layer_color_fill \"red\", 255, 0, 0\n"
                            "layer \"green\", 640, 20, 20\n"
                            "layer_color_fill \"green\", 0, 255, 0\n"
                            "not_selected_image \"red\"\n"
                            "selected_image \"green\"\n"
                            "select_font_size 20\n") +
                    follow +
                    "set_mouse_x 320\n"
                    "set_mouse_y 225\n"
                    "time_event \"t\"\n"
                    "time_event_set \"t\", \"shot\", 500\n"
                    "time_event_start \"t\"\n"
                    "var_select \"一\", \"二\", n\n"
                    "time_event_release \"t\"\n"
                    "layer_release \"red\", \"green\"\n"
                    "variable_release n\n"
                    "end\n"
                    "function shot\n"
                    "save_screen \"sel_rest.bmp\", \"bmp\"\n"
                    "select_cancel\n"
                    "function_end\n",
                [] {});
        EXPECT_EQ(log_, Only("")) << follow;
        EXPECT_EQ(PixelOf("sel_rest.bmp", 600, 225), 0x00FF00u) << follow;
        EXPECT_EQ(PixelOf("sel_rest.bmp", 600, 255), 0xFF0000u) << follow;
    }
}

// A cursor key during the move-in (the choice's button still disabled) leaves the choice as it
// was: once in, the next key points it and the decide key takes it, without an error.
TEST_F(SelectTitle, KeyDuringTheMoveIn) {
    RunWith(
        "value n\n"
        "create_window\n"
        "layer \"red\", 10, 40, 20\n"
        "layer_color_fill \"red\", 255, 0, 0\n"
        "not_selected_image \"red\"\n"
        "select_rect 0, 100, 40, 20, 300, 100, 40, 20, 300, 100, 40, 20\n"
        "select_motion 0, 1000, 0, 0, 0, 0\n"
        "var_select \"X\", n\n"
        "calc 1 / (n == 1)\n"
        "debug_message \"done\\n\"\n"
        "layer_release \"red\"\n"
        "variable_release n\n"
        "end\n",
        [] {
            Press(10, kDown);
            Press(150, kDown);
            Press(160, kEnter);
        });
    EXPECT_EQ(log_, Only("done\n"));
}

// The text offset places a choice's text inside its strip, also when the list comes in at once
// after its text was first drawn at the strip's corner.
TEST_F(SelectTitle, TextOffsetPlacesTheText) {
    RunWith(
        "value n\n"
        "create_window\n"
        "select_font_size 20\n"
        "select_text_offset_x 300\n"
        "time_event \"t\"\n"
        "time_event_set \"t\", \"shot\", 500\n"
        "time_event_start \"t\"\n"
        "var_select \"■■\", n\n"
        "time_event_release \"t\"\n"
        "variable_release n\n"
        "end\n"
        "function shot\n"
        "save_screen \"sel_text.bmp\", \"bmp\"\n"
        "select_cancel\n"
        "function_end\n",
        [] {});
    EXPECT_EQ(log_, Only(""));
    // One choice of size 20 on 640 x 480: the strip (0, 230, 640, 20).
    EXPECT_NE(PixelOf("sel_text.bmp", 310, 240), 0u);
    EXPECT_EQ(PixelOf("sel_text.bmp", 10, 240), 0u);
}

// Bad input: an odd count fails on the missing label and makes no list; a label that does not
// exist stops the title with the label search's error once the choice is taken.
TEST_F(SelectTitle, BadChoicesFailVisibly) {
    RunWith(
        "create_window\n"
        "select \"A\", \"a\", \"B\"\n"
        "end\n",
        [] {});
    EXPECT_NE(log_.find("select コマンドの実行に失敗しました"), std::string::npos) << log_;
    RunWith(
        "create_window\n"
        "select \"A\", \"nowhere\"\n"
        "end\n",
        [] {
            Press(20, kDown);
            Press(30, kEnter);
        });
    EXPECT_NE(log_.find("nowhere"), std::string::npos) << log_;
    EXPECT_LT(frames_, 200);
}

// clear_select from a function while a list waits: the list and every object it made go, the
// script goes on after the select line, and nothing is left over at the end.
TEST_F(SelectTitle, ClearWhileAListWaits) {
    RunWith(
        "create_window\n"
        "key_group \"esc\", \"KEY_ESC\"\n"
        "key_set_function \"esc\", \"clear\", now_push\n"
        "select \"A\", \"a\"\n"
        "debug_message \"after\\n\"\n"
        "key_group_release \"esc\"\n"
        "end\n"
        "a:\n"
        "end\n"
        "function clear\n"
        "clear_select\n"
        "function_end\n",
        [] { Press(20, 1); });
    EXPECT_EQ(log_, Only("after\n"));
}

// A function run while a list waits clears the tables the list is made of (texts, buttons and
// groups, layers, variables): the list keeps only names of what it made and looks them up each
// frame, so it moves out over nothing, writes no variable that has gone, and the title ends
// cleanly.
TEST_F(SelectTitle, ClearsOfWhatTheListIsMadeOf) {
    RunWith(
        "value n\n"
        "create_window\n"
        "key_group \"esc\", \"KEY_ESC\"\n"
        "key_set_function \"esc\", \"wipe\", now_push\n"
        "var_select \"A\", \"B\", n\n"
        "debug_message \"after\\n\"\n"
        "key_group_release \"esc\"\n"
        "end\n"
        "function wipe\n"
        "clear_text\n"
        "clear_button\n"
        "clear_layer\n"
        "clear_variable\n"
        "select_cancel\n"
        "function_end\n",
        [] { Press(20, 1); });
    EXPECT_EQ(log_, Only("after\n"));
}

// The taken choice fades out over its disappear time: the button turns invalid at the choice,
// and its invalid look (it has no invalid picture) must not hide the picture at once. A time
// event takes the screen a few frames into the one-second fade.
TEST_F(SelectTitle, TheTakenChoiceFadesOut) {
    RunWith(
        "value n, c\n"
        "create_window\n"
        "layer \"red\", 10, 40, 20\n"
        "layer_color_fill \"red\", 255, 0, 0\n"
        "not_selected_image \"red\"\n"
        "select_rect 0, 100, 40, 20, 0, 100, 40, 20, 0, 100, 40, 20\n"
        "select_motion 0, 0, 0, 0, 0, 1000\n"
        "time_event \"t\"\n"
        "time_event_set \"t\", \"shot\", 600\n"
        "time_event_start \"t\"\n"
        "var_select \"X\", n\n"
        "calc 1 / (n == 1 && c >= 1)\n"
        "time_event_release \"t\"\n"
        "layer_release \"red\"\n"
        "variable_release n, c\n"
        "end\n"
        "function shot\n"
        "c = c + 1\n"
        "if c == 1\n"
        "save_screen \"sel_out.bmp\", \"bmp\"\n"
        "endif\n"
        "function_end\n",
        [] {
            Press(20, kDown);
            Press(26, kEnter);
        });
    EXPECT_EQ(log_, Only(""));
    const uint32_t p = PixelOf("sel_out.bmp", 20, 110);
    EXPECT_GE(p >> 16, 100u) << std::hex << p;
    EXPECT_LT(p >> 16, 255u) << std::hex << p;
    EXPECT_EQ(p & 0xFFFFu, 0u) << std::hex << p;
}

// Where the called function's body lies: after the label's lines, between the select and the
// label (a search from the top meets it first), or in a script of its own.
enum class Body { kAfterLabel, kBeforeLabel, kOtherFile };

const char kTick[] =
    "function tick\n"
    "ticks = ticks + 1\n"
    "function_end\n";

// The choice's jump, and a call started by the 500 ms event "c" or by the key A around it. The
// event "d" ends the title at 3 s: by then "c" has fired 6 times, the key once; a call lost
// leaves the count short, a call that returns to the top fails at `time_event`.
std::string ChoiceTitle(bool byKey, Body body) {
    // "stop" may be called while "tick"'s script is current.
    std::string s = "value ticks, done\nfunction_declaration \"stop\", \"main.txt\"\n";
    if (body == Body::kOtherFile) s += "function_declaration \"tick\", \"call_tick.txt\"\n";
    s += "create_window\n";
    if (byKey) {
        s += "key_group \"k\", \"KEY_A\"\n"
             "key_set_function \"k\", \"tick\", now_push\n"
             "time_event \"c\", \"d\"\n";
    } else {
        s += "time_event \"c\", \"d\"\n"
             "time_event_set \"c\", \"tick\", 500\n";
    }
    s += "time_event_set \"d\", \"stop\", 3000\n"
         "time_event_start \"c\", \"d\"\n"
         "select_font_size 20\n"
         "select \"A\", \"a\"\n"
         "end\n";
    if (body == Body::kBeforeLabel) s += kTick;
    s += "a:\n"
         "debug_message \"at a\\n\"\n"
         "loop done == 0\n"
         "loop_end\n";
    s += byKey ? "calc 1 / (ticks == 1)\nkey_group_release \"k\"\n" : "calc 1 / (ticks == 6)\n";
    if (body == Body::kOtherFile) s += "script_release \"call_tick.txt\"\n";
    s += "time_event_release \"c\", \"d\"\n"
         "variable_release ticks, done\n"
         "end\n";
    if (body == Body::kAfterLabel) s += kTick;
    s += "function stop\n"
         "time_event_all_stop\n"
         "done = 1\n"
         "function_end\n";
    return s;
}

// The decide key at each frame of the event's period, so that the jump meets the event's call
// at every distance, before it and after it; with the key form, the decide key stays and the
// key A comes at each of those frames after it, the jump's frame and the two after among them.
TEST_F(SelectTitle, ACallAroundAChoiceFindsTheScriptAtItsLabel) {
    for (bool byKey : {false, true}) {
        for (Body body : {Body::kAfterLabel, Body::kBeforeLabel, Body::kOtherFile}) {
            if (body == Body::kOtherFile) WriteScript(dir_, "call_tick.txt", kTick);
            const std::string title = ChoiceTitle(byKey, body);
            for (int64_t k = 0; k < kPeriod; ++k) {
                const uint32_t code = RunWith(title, [=] {
                    Press(20, kDown);
                    Press(byKey ? kFirstPress : kFirstPress + k, kEnter);
                    if (byKey) Press(kFirstPress + k, kA);
                });
                EXPECT_EQ(code, 0u) << byKey << " " << int(body) << " " << k;
                EXPECT_EQ(log_, Only("at a\n")) << byKey << " " << int(body) << " " << k;
            }
        }
    }
}

// The event's call holds the list for the frames its body runs; a decide key pressed in one of
// them takes the choice when the list goes on, at whichever frame of the period it comes.
TEST_F(SelectTitle, ADecidePressWhileACallHoldsTheListIsKept) {
    const std::string title =
        "value n, ticks\n"
        "create_window\n"
        "time_event \"c\"\n"
        "time_event_set \"c\", \"tick\", 500\n"
        "time_event_start \"c\"\n"
        "select_font_size 20\n"
        "var_select \"A\", n\n"
        "calc 1 / (n == 1)\n"
        "debug_message \"chosen\\n\"\n"
        "time_event_release \"c\"\n"
        "variable_release n, ticks\n"
        "end\n" +
        std::string(kTick);
    for (int64_t k = 0; k < kPeriod; ++k) {
        const uint32_t code = RunWith(title, [=] {
            Press(20, kDown);
            Press(kFirstPress + k, kEnter);
        });
        EXPECT_EQ(code, 0u) << k;
        EXPECT_EQ(log_, Only("chosen\n")) << k;
    }
}

// A choice whose label is missing stops the title with the reader's own report of the label,
// as when the reader sought it, and no report of a failed jump.
TEST_F(SelectTitle, AChoiceOfAMissingLabelStopsAtTheReader) {
    const uint32_t code = RunWith(
        "create_window\n"
        "select \"A\", \"nowhere\"\n"
        "end\n",
        [] {
            Press(20, kDown);
            Press(kFirstPress, kEnter);
        });
    EXPECT_EQ(code, 1u);
    EXPECT_NE(log_.find("ラベル \"nowhere\" が見つかりませんでした"), std::string::npos) << log_;
    EXPECT_EQ(log_.find("QVSelect::Execute"), std::string::npos) << log_;
}

}  // namespace
