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

}  // namespace
