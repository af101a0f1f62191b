// Scenes of every kind that a picture can hold, for whole-title tests that disturb a scene
// (a mode change, a lost device, a save and load) and compare its pictures with the untouched
// run: each scene sets itself up and then holds (a wait, a text, a selection) for seconds.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/bmp_files.h"
#include "tests/e2e/title_fixture.h"

namespace picture_scenes {

// Couples a fragment of title script with the host input it needs, so that one scene can be played
// several times and its pictures compared between runs. WriteFiles puts the source bitmaps beside
// the title first, Script then wraps the scene's lines into a whole title, and input goes through
// At onto the test clock. A test that takes one run per disturbance calls input again before each
// boot, so it must schedule the same events every time. RemoveFiles clears the bitmaps afterwards.
struct Scene {
    const char* name;
    // Must end in a newline, because Script appends its closing wait directly. The lines run with
    // "bg" already shown, so they may copy it, cut from it or hide it.
    std::string lines;
    // Input scheduled on the test host before the boot (frames of 1/60 s); may be empty.
    std::function<void()> input = {};
    // Why a save cannot hold the scene's pictures, when it cannot.
    const char* notSaved = nullptr;
};

// For 64 x 48 no channel wraps: red reaches 63 * 4 = 252 and green 47 * 5 = 235. Red alone tells
// the column and green the row, so no two pixels share a colour and a shift of even one pixel
// shows in a comparison. Pixel (10, 20) gives 40, 100 and (10 ^ 20) * 4 = 120, that is 0x286478.
inline uint32_t Background(int x, int y) {
    return static_cast<uint32_t>(x * 4 & 0xFF) << 16 | static_cast<uint32_t>(y * 5 & 0xFF) << 8 |
           static_cast<uint32_t>((x ^ y) * 4 & 0xFF);
}

// bg.bmp (64 x 48), map.bmp (red rising along the diagonal) and strip.bmp (three 20 x 10
// frames of an animation: red, green, blue), beside the title.
inline void WriteFiles(const std::string& dir) {
    bmp_files::WriteBmp(dir + "/bg.bmp", 64, 48, Background);
    // Needs no mask at this size: the far corner gives (63 + 47) * 2 = 220, still within eight
    // bits. A larger picture would need one above 255.
    bmp_files::WriteBmp(dir + "/map.bmp", 64, 48,
                        [](int x, int y) { return static_cast<uint32_t>((x + y) * 2) << 16; });
    bmp_files::WriteBmp(dir + "/strip.bmp", 60, 10, [](int x, int) {
        const uint32_t colours[3] = {0xFF0000u, 0x00FF00u, 0x0000FFu};
        // The width of 60 keeps the index within 0 to 2; a wider strip needs more colours, or this
        // reads past the array.
        return colours[x / 20];
    });
}
inline void RemoveFiles(const std::string& dir) {
    // The names must match those in WriteFiles. The result of unlink is ignored, so a file already
    // gone does no harm.
    for (const char* f : {"/bg.bmp", "/map.bmp", "/strip.bmp"}) unlink((dir + f).c_str());
}

// The whole title of a scene: a window, a background picture, the scene, then a long wait.
inline std::string Script(const Scene& scene) {
    // The closing wait keeps the scene on screen well past the frames at which pictures are taken;
    // without it the title would reach its end first.
    return "create_window\n"
           "screen_clear_color 0, 0, 120\n"
           "layer \"bg\", 0, \"bg.bmp\"\n"
           "layer_show \"bg\", 0, 0, 0, 0\n" +
           scene.lines + "wait 5000\nend\n";
}

inline void At(int64_t frame, std::function<void()> action) {
    // RunAt takes a time on the test clock in units of 100 ns. The division is done first and
    // drops its fraction, giving 166666 per frame, so frame 40 falls at 6666640, slightly ahead of
    // the exact 40/60 s.
    win::test::RunAt(frame * (10'000'000 / 60), std::move(action));
}

// Tests only ask whether notSaved is null; the text tells the reader why the scene is left out of
// saving and loading.
inline constexpr char kEffectRunning[] =
    "a pixel effect or a transition running at a save is complete after its load";

inline const std::vector<Scene>& Scenes() {
    // Built on the first call and kept until the program ends, so references to a scene stay
    // valid. A new scene has to finish its setup before the first picture, at frame 40 in
    // PictureKeep, or the runs compare a half-built screen. Effects of 3000 ms are still moving at
    // the last picture, at frame 56, which lies under a second into the run.
    static const std::vector<Scene> scenes = {
        {"fills and file pictures",
         "layer \"f\", 1, 40, 30\nlayer_color_fill \"f\", 200, 50, 50\n"
         "layer_color_fill \"f\", 0, 0, 255, 128, 5, 5, 10, 10\nlayer_show \"f\", 80, 20, 0, 0\n"
         "layer \"pic\", 2, \"bg.bmp\"\nlayer_show \"pic\", 200, 100, 128, 96\n"},
        {"rect and copy layers",
         "rect_layer \"r\", \"bg\", 1, 10, 10, 20, 20\nlayer_show \"r\", 100, 0, 0, 0\n"
         "copy_layer \"c\", \"bg\", 2, 5, 5, 30, 20\nlayer_show \"c\", 150, 60, 0, 0\n"
         "copy_layer \"rot\", \"bg\", 3\nlayer_rotate \"rot\", 30\n"
         "layer_show \"rot\", 300, 200, 0, 0\n"},
        {"a screen copy of a square hidden since",
         "layer \"sq\", 1, 30, 30\nlayer_color_fill \"sq\", 255, 0, 0\n"
         "layer_show \"sq\", 10, 10, 0, 0\nwait 50\nscreen_copy_layer \"shot\", 5\n"
         "layer_hide \"sq\"\nlayer_hide \"bg\"\nlayer_show \"shot\", 200, 150, 320, 240\n",
         {},
         "a load takes a screen copy again from the screen it has rebuilt so far"},
        {"a copy and a mask made in the middle of effects",
         "copy_layer \"m\", \"bg\", 1\nlayer_mosaic \"m\", 0, 0, 0, 0, 12, 12, 1000\n"
         "layer \"k\", 1, 64, 48\nlayer_color_fill \"k\", 255, 0, 0\n"
         "layer_color_reverse \"k\", 0, 0, 32, 48, 1000\nwait 300\n"
         "copy_layer \"mc\", \"m\", 2\nlayer_show \"mc\", 100, 0, 0, 0\n"
         "copy_layer \"masked\", \"bg\", 3\nlayer_alpha_mask \"masked\", \"k\"\n"
         "layer_show \"masked\", 200, 0, 0, 0\n",
         {},
         kEffectRunning},
        {"a mapping from a layer released since, and one from a file before the image path moved",
         "layer \"src\", 1, \"map.bmp\"\ncopy_layer \"mp\", \"bg\", 2\n"
         "layer_mapping \"mp\", \"src\", 0, 0, 0, 0, 3000, 1000\nlayer_release \"src\"\n"
         "layer_show \"mp\", 100, 0, 0, 0\n"
         "copy_layer \"mf\", \"bg\", 3\nlayer_mapping \"mf\", \"map.bmp\", 0, 0, 0, 0, 400, 100\n"
         "image_path \"elsewhere\\\\\"\nlayer_show \"mf\", 200, 0, 0, 0\n",
         {},
         kEffectRunning},
        {"running effects",
         "copy_layer \"mo\", \"bg\", 1\nlayer_mosaic \"mo\", 0, 0, 0, 0, 12, 12, 3000\n"
         "copy_layer \"bl\", \"bg\", 2\nlayer_blur \"bl\", 0, 0, 0, 0, 9, 3000\n"
         "copy_layer \"cr\", \"bg\", 3\nlayer_color_reverse \"cr\", 0, 0, 30, 48, 3000\n"
         "layer_show \"mo\", 100, 0, 0, 0\nlayer_show \"bl\", 200, 0, 0, 0\n"
         "layer_show \"cr\", 300, 0, 0, 0\n"
         "copy_layer \"q\", \"bg\", 4\nlayer_show \"q\", 400, 100, 0, 0\n"
         "layer_move_position \"q\", 500, 300, 64, 48, 3000\n",
         {},
         kEffectRunning},
        {"a running transition",
         "layer \"sq\", 1, 200, 100\nlayer_color_fill \"sq\", 0, 200, 0\n"
         "layer_show \"sq\", 100, 100, 0, 0\nwait 50\nscreen_start_effect\n"
         "layer_hide \"sq\"\nscreen_circle_in 320, 240, 3000\n",
         {},
         kEffectRunning},
        {"an animation",
         "animation \"a\", \"strip.bmp\", 5, 100, 50, 20, 10, 0, 0, 0, 20, 0, 34, 40, 0, 17\n"
         "animation_play \"a\", 0\n"},
        {"a text page in the middle of its typewriter",
         "screen_clear_color 255, 0, 0\ntext_font \"ＭＳ ゴシック\", 20\ntext_speed 100\n"
         "text \"吾輩は猫である。名前はまだ無い。\", 40, 300\n"},
        {"a proportional page with ruby, in two outputs",
         "text_font \"ＭＳ Ｐ明朝\", 20\ntext_proportional\ntext_speed 0\n"
         "text \"[吾輩/わがはい]は猫である。\\n\", next\n"
         "text \"　I am a cat. As yet I have no name.\", wait\n"},
        {"a click-wait mark",
         "layer \"icon\", 1100, 10, 10\nlayer_color_fill \"icon\", 255, 224, 96\n"
         "click_wait_image NEW, \"icon\"\ntext_wait_key \"KEY_SPACE\", push\n"
         "text_wait_key_on\ntext_speed 0\ntext \"待つ\", 40, 300\n"},
        {"a selection waiting",
         "select_font_size 20\nselect \"はい\", \"yes\", \"いいえ\", \"no\"\nend\nyes:\nno:\n"},
        {"buttons off and pressed",
         "layer \"off\", 10, 40, 20\nlayer_color_fill \"off\", 0, 0, 255\n"
         "layer \"pt\", 10, 40, 20\nlayer_color_fill \"pt\", 255, 255, 0\n"
         "layer \"on\", 10, 40, 20\nlayer_color_fill \"on\", 255, 0, 0\n"
         "button \"b1\", moment, \"off\", \"pt\", \"on\", \"\", \"\"\n"
         "button_show \"b1\", 100, 100, 40, 20\n"
         "button \"b2\", moment, \"off\", \"pt\", \"on\", \"\", \"\"\n"
         "button_show \"b2\", 200, 100, 40, 20\n"
         "key_group \"ml\", \"MOUSE_LEFT\"\nbutton_set_onoff_key \"b2\", \"ml\", push\n",
         [] {
             // The point lies inside "b2", which covers x 200 to 240 and y 100 to 120, and outside
             // "b1", which keeps its off picture.
             At(10, [] { win::test::MouseMove(210, 110); });
             // No release follows, so the button is still held when the pictures are taken.
             At(20, [] { win::test::MouseButton(0, true, 210, 110); });
         }},
    };
    return scenes;
}

}  // namespace picture_scenes
