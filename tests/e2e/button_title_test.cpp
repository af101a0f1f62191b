// Buttons and slide bars in whole titles, with the mouse of the test host moved and pressed at
// given frames: the pictures a button shows under the mouse, its function, and a knob dragged to
// a value. Titles check their own values with lines such as `calc 1 / (n == 1)`.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bmp_files.h"
#include "engine/widgets/input.h"
#include "platform/dinput/dinput_test.h"
#include "title_fixture.h"

namespace {

class ButtonTitle : public Title {
  protected:
    uint32_t RunWith(const std::string& script, const std::function<void()>& prepare) {
        uint32_t code = Run(script, prepare);
        if (const char* keep = getenv("QV_KEEP_LOG")) std::ofstream(keep, std::ios::binary) << log_;
        return code;
    }
    uint32_t PixelOf(const std::string& file, int x, int y) {
        int w = 0, h = 0;
        std::vector<uint32_t> px;
        if (!bmp_files::ReadBmp(dir_ + "/" + file, w, h, px) || x >= w || y >= h) return 1;
        return px[static_cast<size_t>(y) * w + x];
    }
};

// Runs `step` round after round (at most 2000) while the condition holds.
std::string While(const std::string& condition, const std::string& step) {
    return "i = 0\nloop (" + condition + ") && i < 2000\ni = i + 1\n" + step + "loop_end\n";
}

const char kPictures[] =
    "layer \"off\", 10, 40, 20\n"
    "layer_color_fill \"off\", 0, 0, 255\n"
    "layer \"pt\", 10, 40, 20\n"
    "layer_color_fill \"pt\", 255, 255, 0\n"
    "layer \"on\", 10, 40, 20\n"
    "layer_color_fill \"on\", 255, 0, 0\n";

// A momentary button: blue off, yellow under the mouse, red while pressed, its now_on function
// started once for the press; released, it is pointed again. A layer released under it leaves
// the button without that picture and the title runs on.
TEST_F(ButtonTitle, ButtonPicturesFollowTheMouse) {
    std::string script =
        std::string("value n, i\nstring s\ncreate_window\n") + kPictures +
        "button \"b\", moment, \"off\", \"pt\", \"on\", \"\", \"\"\n"
        "button_show \"b\", 100, 100, 40, 20\n"
        "key_group \"ml\", \"MOUSE_LEFT\"\n"
        "button_set_onoff_key \"b\", \"ml\", push\n"
        "button_set_func \"b\", \"pressed\", now_on\n"
        "button_check \"b\", s\n" +
        While("s # \"off\"", "button_check \"b\", s\n") + "save_screen \"b_off.bmp\", \"bmp\"\n" +
        While("s # \"off_point\"", "button_check \"b\", s\n") +
        "save_screen \"b_point.bmp\", \"bmp\"\n" + While("n == 0", "") + "button_check \"b\", s\n" +
        "calc 1 / (s == \"on\" || s == \"now_on\")\n"
        "save_screen \"b_on.bmp\", \"bmp\"\n" +
        While("s # \"off_point\"", "button_check \"b\", s\n") +
        "calc 1 / (n == 1)\n"
        "layer_release \"pt\"\n"
        "wait 100\n"
        "button_release \"b\"\n"
        "layer_release \"off\", \"on\"\n"
        "variable_release n, i, s\n"
        "end\n"
        "function pressed\nn = n + 1\nfunction_end\n";
    RunWith(script, [] {
        At(100, [] { win::test::MouseMove(110, 110); });
        At(300, [] { win::test::MouseButton(0, true, 110, 110); });
        At(500, [] { win::test::MouseButton(0, false, 110, 110); });
        At(3000, [] { win::test::UserClose(); });  // the end, should the title hang
    });
    EXPECT_EQ(log_, MainRun("スクリプトの実行を終了します\n"));
    EXPECT_EQ(PixelOf("b_off.bmp", 120, 110), 0x0000FFu);
    EXPECT_EQ(PixelOf("b_point.bmp", 120, 110), 0xFFFF00u);
    EXPECT_EQ(PixelOf("b_on.bmp", 120, 110), 0xFF0000u);
    EXPECT_EQ(PixelOf("b_on.bmp", 99, 110), 0u);
    EXPECT_LT(frames_, 2000);
}

// A slide bar of 200 pixels with a 10-pixel knob: the knob dragged from the left end to x 200
// gives 127.5 of 0..255 and starts the function once, at the release; a click in the track left
// of the knob's half width gives the minimum. The fill is cut at the knob's middle.
TEST_F(ButtonTitle, SlideBarDraggedToValues) {
    std::string script = std::string("value v, d, i\ncreate_window\n") +
                         "layer \"back\", 10, 200, 10\n"
                         "layer_color_fill \"back\", 64, 64, 64\n"
                         "layer \"fill\", 11, 200, 10\n"
                         "layer_color_fill \"fill\", 0, 255, 0\n"
                         "layer \"knob\", 12, 10, 20\n"
                         "layer_color_fill \"knob\", 255, 255, 255\n"
                         "bar \"vol\", \"back\", \"fill\", \"\", \"knob\", \"\", \"knob\", \"\"\n"
                         "bar_show \"vol\", 100, 300, 200, 10\n"
                         "bar_set_func \"vol\", \"changed\"\n" +
                         While("d == 0", "") +
                         "calc 1 / (v == 127.5)\n"
                         "save_screen \"bar.bmp\", \"bmp\"\n" +
                         While("d == 1", "") +
                         "calc 1 / (v == 0)\n"
                         "bar_release \"vol\"\n"
                         "layer_release \"back\", \"fill\", \"knob\"\n"
                         "variable_release v, d, i\n"
                         "end\n"
                         "function changed\nbar_get_value \"vol\", v\nd = d + 1\nfunction_end\n";
    RunWith(script, [] {
        At(100, [] { win::test::MouseMove(105, 315); });  // on the knob, below the track
        At(110, [] { win::test::MouseButton(0, true, 105, 315); });
        At(130, [] { win::test::MouseMove(150, 330); });
        At(140, [] { win::test::MouseMove(200, 330); });
        At(160, [] { win::test::MouseButton(0, false, 200, 330); });
        At(400, [] { win::test::MouseButton(0, true, 101, 305); });
        At(420, [] { win::test::MouseButton(0, false, 101, 305); });
        At(3000, [] { win::test::UserClose(); });
    });
    EXPECT_EQ(log_, MainRun("スクリプトの実行を終了します\n"));
    // Knob at x = 190 * 0.5 + 100 = 195; the fill shows up to its middle, 200.
    EXPECT_EQ(PixelOf("bar.bmp", 150, 305), 0x00FF00u);
    EXPECT_EQ(PixelOf("bar.bmp", 199, 302), 0xFFFFFFu);
    EXPECT_EQ(PixelOf("bar.bmp", 250, 305), 0x404040u);
    EXPECT_EQ(PixelOf("bar.bmp", 197, 315), 0xFFFFFFu);
}

// The first picture a button shows, with the mouse away: an off picture that is the button's
// only picture appears, and the on alpha holds from the first swap on (white at 128 over black),
// also when the off picture is the one made first.
TEST_F(ButtonTitle, FirstPictureAppearsAtTheOnAlpha) {
    struct Case {
        const char* what;
        const char* pictures;  // the button's five picture names
        const char* alpha;     // button_on_alpha's value
        uint32_t pixel;
    };
    const Case cases[] = {
        {"only an off picture", "\"w\", \"\", \"\", \"\", \"\"", "255", 0xFFFFFFu},
        {"only an off picture, half", "\"w\", \"\", \"\", \"\", \"\"", "128", 0x808080u},
        {"off and on pictures", "\"w\", \"\", \"r\", \"\", \"\"", "128", 0x808080u},
    };
    for (const Case& c : cases) {
        std::string script = std::string("create_window\n") +
                             "layer \"w\", 10, 64, 64\n"
                             "layer_color_fill \"w\", 255, 255, 255\n"
                             "layer \"r\", 10, 64, 64\n"
                             "layer_color_fill \"r\", 255, 0, 0\n"
                             "button \"b\", moment, " +
                             c.pictures + "\nbutton_on_alpha \"b\", " + c.alpha +
                             "\n"
                             "button_show \"b\", 300, 250, 64, 64\n"
                             "wait 100\n"
                             "save_screen \"first.bmp\", \"bmp\"\n"
                             "button_release \"b\"\n"
                             "layer_release \"w\", \"r\"\n"
                             "end\n";
        RunWith(script, [] { At(3000, [] { win::test::UserClose(); }); });
        EXPECT_EQ(log_, MainRun("スクリプトの実行を終了します\n")) << c.what;
        uint32_t got = PixelOf("first.bmp", 330, 280);
        // A tolerance of one step for the alpha's rounding.
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int(got >> shift & 0xFF), int(c.pixel >> shift & 0xFF), 1)
                << c.what << std::hex << " got " << got;
    }
}

// A latch button pressed and let go twice inside, by the mouse or by a keyboard key with the
// pointer resting on it: on at the first press, off at the second, and it stays off through the
// second press and after it; the second press comes soon after the first release (a double push
// of the key group) or later. The states that last a frame or more are logged as they change
// (the one-frame now_on and now_off are left out).
TEST_F(ButtonTitle, LatchButtonSecondPressTurnsItOff) {
    for (bool byKey : {false, true}) {
        std::string script =
            "value i\nstring s, last\ncreate_window\n"
            "rect_button \"l\", latch, 100, 100, 40, 20\n"
            "key_group \"ml\", \"" +
            std::string(byKey ? "KEY_ENTER" : "MOUSE_LEFT") +
            "\"\n"
            "button_set_onoff_key \"l\", \"ml\", push\n" +
            While("i < 200",
                  "button_check \"l\", s\n"
                  "if s # last && s # \"now_on\" && s # \"now_off\"\n"
                  "debug_message s + \"\\n\"\n"
                  "last = s\n"
                  "endif\n") +
            "button_release \"l\"\n"
            "variable_release i, s, last\n"
            "end\n";
        auto press = [byKey](bool down) {
            if (byKey)
                dinput::test::SetKey(28, down);  // KEY_ENTER
            else
                win::test::MouseButton(0, down, 110, 110);
        };
        for (int64_t second : {32, 60}) {
            RunWith(script, [second, press] {
                At(10, [] { win::test::MouseMove(110, 110); });
                At(20, [press] { press(true); });
                At(30, [press] { press(false); });
                At(second, [press] { press(true); });
                At(second + 10, [press] { press(false); });
                At(3000, [] { win::test::UserClose(); });
            });
            EXPECT_EQ(log_, MainRun("off\noff_point\non\non_point\noff\noff_point\n"
                                    "スクリプトの実行を終了します\n"))
                << (byKey ? "key" : "mouse") << ", second press at frame " << second;
        }
    }
}

// Clicks let go before the frame that reads them press a button whose key waits for push, once
// each, as a click held longer does.
TEST_F(ButtonTitle, TappedClicksPressAButtonOnceEach) {
    std::string script =
        "value n, i\ncreate_window\n"
        "rect_button \"b\", moment, 100, 100, 40, 20\n"
        "key_group \"ml\", \"MOUSE_LEFT\"\n"
        "button_set_onoff_key \"b\", \"ml\", push\n"
        "button_set_func \"b\", \"pressed\", now_on\n" +
        While("i < 200", "") +
        "calc 1 / (n == 3)\n"
        "button_release \"b\"\n"
        "variable_release n, i\n"
        "end\n"
        "function pressed\nn = n + 1\nfunction_end\n";
    RunWith(script, [] {
        At(10, [] { win::test::MouseMove(110, 110); });
        for (int64_t frame : {20, 60, 100})
            At(frame, [] {
                win::test::MouseButton(0, true, 110, 110);
                win::test::MouseButton(0, false, 110, 110);
            });
        At(3000, [] { win::test::UserClose(); });  // the end, should the title hang
    });
    EXPECT_EQ(log_, MainRun("スクリプトの実行を終了します\n"));
}

// A knob dragged past the window's right edge keeps dragging: the value is the maximum out
// there, follows the mouse back in, and the drag ends (its function once) only at the release.
TEST_F(ButtonTitle, DragGoesOnPastTheWindowEdge) {
    std::string script = std::string("value v, d, i\ncreate_window\n") +
                         "layer \"back\", 10, 200, 10\n"
                         "layer \"knob\", 12, 10, 20\n"
                         "bar \"vol\", \"back\", \"\", \"\", \"knob\", \"\", \"knob\", \"\"\n"
                         "bar_show \"vol\", 100, 300, 200, 10\n"
                         "bar_set_func \"vol\", \"changed\"\n" +
                         While("d == 0", "") +
                         "calc 1 / (v == 127.5)\n"
                         "bar_release \"vol\"\n"
                         "layer_release \"back\", \"knob\"\n"
                         "variable_release v, d, i\n"
                         "end\n"
                         "function changed\nbar_get_value \"vol\", v\nd = d + 1\nfunction_end\n";
    RunWith(script, [] {
        At(100, [] { win::test::MouseMove(105, 315); });
        At(110, [] { win::test::MouseButton(0, true, 105, 315); });
        At(130, [] { win::test::MouseMove(700, 330); });  // past the right edge (640)
        At(150, [] { win::test::MouseMove(200, 330); });
        At(170, [] { win::test::MouseButton(0, false, 200, 330); });
        At(3000, [] { win::test::UserClose(); });
    });
    EXPECT_EQ(log_, MainRun("スクリプトの実行を終了します\n"));
}

}  // namespace
