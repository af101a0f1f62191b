// Whole titles written with the short and the long forms of commands: a button without
// pictures, the key and member commands with their group alone, the menu commands with their bar
// alone, a layer cut from its picture, the text layer switches, and the selection motions of six
// and ten choices. Each runs without an error, converts, and plays the same in both engines.
#include <gtest/gtest.h>

#include <string>

#include "bmp_files.h"
#include "platform/dinput/dinput_test.h"
#include "title_fixture.h"

namespace {

class ShortFormsTitle : public Title {
  protected:
    uint32_t PixelOf(const std::string& file, int x, int y) {
        int w = 0, h = 0;
        std::vector<uint32_t> px;
        if (!bmp_files::ReadBmp(dir_ + "/" + file, w, h, px) || x >= w || y >= h) return 1;
        return px[static_cast<size_t>(y) * w + x];
    }
    // `count` motion values: choice k (from 0) comes in after k * 100 ms over 200 ms.
    static std::string Motions(int choices) {
        std::string out;
        for (int k = 0; k < choices; ++k) {
            out += (k == 0 ? "" : ", ") + std::to_string(k * 100) + ", 200, 0, 0, 0, 0";
        }
        return out;
    }
};

// The picture's columns 24 to 39 of its top 8 rows: red up to column 31, blue from 32.
TEST_F(ShortFormsTitle, WidgetsMenusLayersAndTextLayers) {
    bmp_files::WriteBmp(dir_ + "/pic.bmp", 64, 48,
                        [](int x, int) { return x < 32 ? 0xFF0000u : 0x0000FFu; });
    Run("create_window\n"
        "layer \"part\", 10, \"pic.bmp\", 24, 0, 16, 8\n"
        "layer_show \"part\", 0, 0, 0, 0\n"
        "text_layer \"tw\", 20, \"v\", 30\n"
        "text_layer_skip_space_off \"tw\"\n"
        "text_layer_auto_line_resize_off \"v\"\n"
        "text_layer_auto_line_resize_on \"v\"\n"
        "button \"b\", moment, \"\"\n"
        "rect_button \"r\", moment, 0\n"
        "button_group \"g\", \"b\", \"r\"\n"
        "button_group_set_button \"g\"\n"
        "button_group_set_prev_key \"g\"\n"
        "button_group_set_next_key \"g\"\n"
        "key_group \"k\", \"KEY_A\", \"KEY_B\"\n"
        "delete_key \"k\"\n"
        "menu_main_bar \"m\"\n"
        "menu \"m\", \"top\", \"sub\"\n"
        "menu_set \"m\"\n"
        "menu_set \"m\", \"top\", \"T\", 1\n"
        "menu_sub_set \"m\", \"top\"\n"
        "menu_sub_set \"m\", \"top\", \"sub\", \"S\", 1\n"
        "menu_caption \"m\"\n"
        "menu_function_set \"m\"\n"
        "menu_separator_sub_set \"m\"\n"
        "menu_release_sub_pos \"m\"\n"
        "wait 100\n"
        "save_screen \"cut.bmp\", \"bmp\"\n"
        "menu_bar_release \"m\"\n"
        "key_group_release \"k\"\n"
        "button_group_release \"g\"\n"
        "button_release \"b\", \"r\"\n"
        "text_layer_release \"tw\", \"v\"\n"
        "layer_release \"part\"\n"
        "end\n");
    EXPECT_EQ(log_.find("エラー"), std::string::npos) << log_;
    EXPECT_EQ(PixelOf("cut.bmp", 2, 2), 0xFF0000u);
    EXPECT_EQ(PixelOf("cut.bmp", 12, 6), 0x0000FFu);
    EXPECT_EQ(PixelOf("cut.bmp", 20, 2), 0u);
    EXPECT_EQ(PixelOf("cut.bmp", 2, 10), 0u);
}

// The motions of six and of ten choices are taken, and with the decide keys emptied neither
// Enter nor a click takes a choice of the six that move in one after another: the list still
// waits when the window is closed.
TEST_F(ShortFormsTitle, SelectionMotionsAndEmptiedKeys) {
    Run("value n\n"
        "create_window\n"
        "select_font_size 20\n"
        "select_motion " +
            Motions(6) +
            "\n"
            "select_motion " +
            Motions(10) +
            "\n"
            "select_motion " +
            Motions(6) +
            "\n"
            "select_prev_key\n"
            "select_next_key\n"
            "select_key\n"
            "var_select \"1\", \"2\", \"3\", \"4\", \"5\", \"6\", n\n"
            "end\n",
        [] {
            At(60, [] { dinput::test::SetKey(28, true); });
            At(64, [] { dinput::test::SetKey(28, false); });
            At(70, [] { win::test::MouseMove(320, 240); });
            At(74, [] { win::test::MouseButton(0, true, 320, 240); });
            At(78, [] { win::test::MouseButton(0, false, 320, 240); });
            At(120, [] { win::test::UserClose(); });
        });
    EXPECT_EQ(log_.find("エラー"), std::string::npos) << log_;
    EXPECT_GE(frames_, 120);
}

}  // namespace
