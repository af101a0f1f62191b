// Loading in a whole title: a scene with every kind of record saved, loaded and saved again
// gives the same stream, at top level and inside a function called at a choice, and the script
// goes on after the save's line with the saved call frames; damaged and truncated saves fail
// with their messages; a paused sound and movie, a bar's knob and the window's position are as
// they were at the save. (The pictures: picture_keep_title_test.cpp.)
//
// A title reaches a `load` once: a global variable (which a load leaves alone) tells the lines
// after the save whether the load has run already.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/media/save_load.h"
#include "engine/script/system.h"
#include "engine/widgets/button.h"
#include "tests/e2e/bmp_files.h"
#include "tests/e2e/every_record_scene.h"
#include "tests/platform/media_fixture.h"
#include "tests/platform/movie_fixture.h"

namespace {

class LoadTitle : public every_record::Fixture {
  protected:
    void SetUp() override {
        Fixture::SetUp();
        remove_.insert(remove_.end(), {"a.dat", "b.dat", "c.dat", "d.dat", "cut.dat", "p.dat",
                                       "p.bmp", "e2e_tone.wav", "e2e_movie.avi"});
    }
    // A title that saves "p.dat" after `before`, runs `change` and loads it; after the load the
    // lines `after` run from the line after the save, and the title ends.
    void SaveChangeLoad(const std::string& before, const std::string& change,
                        const std::string& after, const std::function<void()>& prepare = {}) {
        Run("global_value loaded\ncreate_window\n" + before +
                "save \"p.dat\"\n"
                "if loaded == 1\n" +
                after +
                "end\n"
                "endif\n"
                "loaded = 1\n" +
                change + "load \"p.dat\"\n",
            prepare);
    }
};

// The scene with its pixel effects complete, saved, changed, loaded and saved again at top level
// and inside the call.
const std::string kAtTop =
    "save \"a.dat\"\n"
    "if loaded == 0\n"
    "loaded = 1\n"
    "layer_release \"bg\"\n"
    "text \"changed\"\n"
    "n = 7\n"
    "load \"a.dat\"\n"
    "endif\n"
    "save \"b.dat\"\n";
const std::string kInCall =
    "save \"c.dat\"\n"
    "if loaded == 1\n"
    "loaded = 2\n"
    "k = 4\n"
    "load \"c.dat\"\n"
    "endif\n"
    "save \"d.dat\"\n";

TEST_F(LoadTitle, SaveLoadSaveGivesTheSameStreamAtTopLevelAndInsideACall) {
    Run(every_record::Scene(0, kAtTop, kInCall));
    ASSERT_TRUE(Clean()) << log_;
    ExpectSameState(Stream("a.dat"), Stream("b.dat"));
    ExpectSameState(Stream("c.dat"), Stream("d.dat"));
}

// A layer and an animation released before the rest were made leave gaps in the ids; the load
// rebuilds every layer and animation under its saved id, so the save after it is the same.
TEST_F(LoadTitle, SaveLoadSaveKeepsTheIdsAfterAReleasedLayer) {
    std::string scene = every_record::Scene(0, kAtTop, kInCall);
    const std::string window = "create_window\n";
    scene.insert(
        scene.find(window) + window.size(),
        "layer \"gone\", 0, 8, 8\n"
        "layer_release \"gone\"\n"
        "animation \"agone\", \"e2e_scene.bmp\", 20, 40, 60, 32, 24, 0, 0, 100, 32, 0, 100\n"
        "animation_release \"agone\"\n");
    Run(scene);
    ASSERT_TRUE(Clean()) << log_;
    ExpectSameState(Stream("a.dat"), Stream("b.dat"));
    ExpectSameState(Stream("c.dat"), Stream("d.dat"));
}

// A save taken at a selection list loads back whatever the list's size and however little
// follows it in the file: a list of one or of ten (the most a list holds) one-letter choices,
// with the menus as they start (the system menu's copy saved) and cleared (almost nothing after
// the list).
TEST_F(LoadTitle, ASelectionOfShortChoicesLoadsBack) {
    for (int choices : {1, 10}) {
        for (const char* menus : {"", "clear_menu\n"}) {
            SCOPED_TRACE(std::to_string(choices) + " choices" + (*menus ? ", menus cleared" : ""));
            std::string select = "select ";
            for (int k = 0; k < choices; ++k)
                select += std::string(k ? ", " : "") + "\"" + char('a' + k) + "\", \"l\"";
            Run(std::string("global_value loaded\ncreate_window\n") + menus +
                "time_event \"ev\"\n"
                "time_event_set \"ev\", \"at_choice\", 100\n"
                "time_event_start \"ev\"\n" +
                select +
                "\n"
                "l:\n"
                "end\n"
                "function at_choice\n"
                "time_event_stop \"ev\"\n"
                "save \"p.dat\"\n"
                "if loaded == 1\n"
                "debug_message \"loaded back\\n\"\n"
                "endif\n"
                "if loaded == 0\n"
                "loaded = 1\n"
                "load \"p.dat\"\n"
                "endif\n"
                "select_cancel\n"
                "function_end\n");
            EXPECT_TRUE(Clean()) << log_;
            EXPECT_NE(log_.find("loaded back"), std::string::npos) << log_;
        }
    }
}

// Forty buttons with short names in a group, the menus cleared, load back in their group.
TEST_F(LoadTitle, ManyShortButtonsInAGroupLoadBack) {
    size_t members = 0;
    SaveChangeLoad(
        "clear_menu\n"
        "layer \"p\", 0, 8, 8\n"
        "button_group \"g\"\n"
        "value i\n"
        "string n\n"
        "stop_command_execute\n"
        "loop i < 40\n"
        "i = i + 1\n"
        "text_string \"b%v\", i, n\n"
        "button n, moment, \"p\", \"\", \"\", \"\", \"\"\n"
        "button_group_set_button \"g\", n, 0\n"
        "loop_end\n"
        "start_command_execute\n",
        "", "wait 2000\n", [&] {
            At(60, [&] {
                auto g = QVButton::ButtonGroups().find("g");
                if (g != QVButton::ButtonGroups().end()) members = g->second->members.size();
            });
        });
    ASSERT_TRUE(Clean()) << log_;
    EXPECT_EQ(members, 40u);
}

// History records of a kind that no operation records are passed over, whatever ids they name:
// the depth change recorded after the picture's layer is turned into such a record.
TEST_F(LoadTitle, HistoryRecordsOfUnknownKindsArePassedOver) {
    std::vector<int> loaded;
    auto prepare = [&] {
        At(40, [&] {
            std::string plain;
            ASSERT_TRUE(EncryptionFile::Unscramble(ReadAll(dir_ + "/a.dat"), &plain));
            auto number = [&plain](size_t at) {
                uint32_t v = 0;
                memcpy(&v, plain.data() + at, 4);
                return v;
            };
            // The picture's record: its kind, then the path's length and bytes, the first id,
            // the layer's name "bg", its id, two RECTs and five values.
            const std::string name = "e2e_scene.bmp";
            const size_t end = plain.find(name) + name.size();
            ASSERT_EQ(plain.substr(end + 8, 2), "bg");
            const size_t depth = end + 4 + 4 + 2 + 4 + 32 + 20;
            ASSERT_EQ(plain[depth], char(7)) << "the depth record follows";
            const size_t secondName = depth + 1 + 4 + number(depth + 1) + 4;
            const size_t secondId = secondName + 4 + number(secondName);
            for (int k : {0, 27, 255}) {
                std::string changed = plain;
                changed[depth] = char(k);
                const uint32_t unknown = 77;
                memcpy(&changed[secondId], &unknown, 4);
                std::ofstream(dir_ + "/cut.dat", std::ios::binary)
                    << EncryptionFile::Scramble(changed);
                loaded.push_back(QVSaveLoad::Load(dir_ + "/cut.dat"));
            }
            std::remove((dir_ + "/cut.dat").c_str());
        });
    };
    Run("create_window\n"
        "layer \"bg\", 0, \"e2e_scene.bmp\"\n"
        "layer_change_depth \"bg\", 5\n"
        "save \"a.dat\"\n"
        "wait 2000\n"
        "end\n",
        prepare);
    EXPECT_EQ(loaded, (std::vector<int>{1, 1, 1})) << log_;
    EXPECT_EQ(log_.find("内部エラー"), std::string::npos) << log_;
}

// Saves are read only inside the title's folder tree, as they are written: a name through ".."
// or through a folder that is a link out of it is neither found by check_file nor loaded.
TEST_F(LoadTitle, SavesAreReadOnlyInsideTheTitlesFolder) {
    const std::string outside = std::filesystem::path(dir_).parent_path().string();
    const std::string file = "qv_e2e_outside.sav";
    Run("create_window\nsave \"p.dat\"\nend\n");
    std::filesystem::copy_file(dir_ + "/p.dat", outside + "/" + file,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::create_directory_symlink(outside, dir_ + "/up");
    remove_.push_back("up");
    Run("create_window\n"
        "string a, b, c\n"
        "check_file \"p.dat\", a\n"
        "check_file \"..\\" +
        file +
        "\", b\n"
        "check_file \"up\\" +
        file +
        "\", c\n"
        "debug_message \"%s %s %s\\n\", a, b, c\n"
        "end\n");
    EXPECT_NE(log_.find("exist absent absent"), std::string::npos) << log_;
    for (const std::string& name : {"..\\" + file, "up\\" + file}) {
        SCOPED_TRACE(name);
        uint32_t code =
            Run("create_window\nload \"" + name + "\"\ndebug_message \"went on\\n\"\nend\n");
        EXPECT_NE(code, 0u);
        EXPECT_EQ(log_.find("went on"), std::string::npos) << log_;
#ifndef QV_RELEASE
        EXPECT_NE(log_.find("原因 : タイトルのフォルダの外やリンクの先は読み込めません"),
                  std::string::npos)
            << log_;
#endif
    }
    std::filesystem::remove(outside + "/" + file);
}

// Cuts of a save and saves with flipped bytes: a cut load fails with a message, a flipped one
// fails or loads, none crashes or leaks, and a good load afterwards restores the state. Run
// inside the title, between two frames; a small window keeps each load's text layers small.
TEST_F(LoadTitle, CutAndDamagedSavesFailWithoutHarm) {
    std::string full;
    size_t cuts = 0, failed = 0;
    auto prepare = [&] {
        At(40, [&] {
            [[maybe_unused]] const TestsOwnCalls own;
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
            const std::string name = "e2e_scene.bmp";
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
            // The damaged copies are this test's, not a file the title wrote.
            std::remove((dir_ + "/cut.dat").c_str());
        });
    };
    Run("window_size 64, 48\n"
        "create_window\n"
        "layer \"bg\", 0, \"e2e_scene.bmp\"\n"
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

// A sound and a movie paused at the save come back paused at their positions, and the next
// pause of the sound and play of the movie resume them from there.
TEST_F(LoadTitle, APausedSoundAndMovieResumeWhereTheyWere) {
    std::ofstream(dir_ + "/e2e_tone.wav", std::ios::binary)
        << media_fixture::SineWave(44100 * 2, 0.3f);
    ASSERT_TRUE(movie_fixture::MakeMovie(dir_ + "/e2e_movie.avi", 30, "-c:v mjpeg -q:v 2",
                                         "-c:a pcm_s16le"));
    const std::string report =
        "sound_state \"w\", ss\n"
        "movie_state ms, \"m\"\n"
        "sound_get_position \"w\", sq\n"
        "movie_get_position \"m\", mq\n";
    SaveChangeLoad(
        "value sp, mp, sq, mq\n"
        "string ss, ms\n"
        "save_sound_position\n"
        "save_movie_position\n"
        "sound \"w\", \"e2e_tone.wav\"\n"
        "movie \"m\", \"e2e_movie.avi\", 0, 0, 64, 48\n"
        "sound_play \"w\"\n"
        "movie_play \"m\"\n"
        "wait 400\n"
        "sound_pause \"w\"\n"
        "movie_pause \"m\"\n"
        "sound_get_position \"w\", sp\n"
        "movie_get_position \"m\", mp\n",
        "sound_pause \"w\"\n"
        "movie_play \"m\"\n"
        "wait 300\n",
        report +
            "debug_message \"loaded %s %s %s %s %s %s\\n\", ss, ms, sp, sq, mp, mq\n"
            "sound_pause \"w\"\n"
            "movie_play \"m\"\n"
            "wait 200\n" +
            report +
            "debug_message \"resumed %s %s %s %s\\n\", ss, ms, sq - sp, mq - mp\n"
            "sound_release \"w\"\n"
            "movie_release \"m\"\n");
    ASSERT_TRUE(Clean()) << log_;
    const size_t loaded = log_.find("loaded "), resumed = log_.find("resumed ");
    ASSERT_NE(resumed, std::string::npos) << log_;
    double sp = 0, sq = 0, mp = 0, mq = 0;
    char a[16], b[16];
    ASSERT_EQ(std::sscanf(log_.c_str() + loaded, "loaded %15s %15s %lf %lf %lf %lf", a, b, &sp, &sq,
                          &mp, &mq),
              6)
        << log_;
    EXPECT_EQ(std::string(a) + " " + b, "pause pause");
    EXPECT_GT(sp, 200);
    EXPECT_GT(mp, 200);
    // Within the decoders' seek steps.
    EXPECT_NEAR(sq, sp, 2) << "the sound's position";
    EXPECT_NEAR(mq, mp, 2) << "the movie's position";
    double soundMoved = 0, movieMoved = 0;
    ASSERT_EQ(std::sscanf(log_.c_str() + resumed, "resumed %15s %15s %lf %lf", a, b, &soundMoved,
                          &movieMoved),
              4)
        << log_;
    EXPECT_EQ(std::string(a) + " " + b, "play play");
    EXPECT_GT(soundMoved, 100) << "the sound goes on from where it was paused";
    EXPECT_LT(soundMoved, 400);
    EXPECT_GT(movieMoved, 100) << "the movie goes on from where it was paused";
    EXPECT_LT(movieMoved, 400);
}

// A layer whose alpha moves at the save goes on from where it was after the load: the picture
// after the load is the one the untouched fade shows as many frames after the save.
TEST_F(LoadTitle, ALayerFadingAtTheSaveGoesOnFromThereAfterTheLoad) {
    const std::string fade =
        "layer \"g\", 1, 64, 67\n"
        "layer_color_fill \"g\", 255, 255, 255\n"
        "layer_show \"g\", 0, 0, 0, 0\n"
        "layer_alpha \"g\", 0\n"
        "layer_alpha \"g\", 255, 2000\n"
        "wait 500\n";
    SaveChangeLoad(fade, "layer_alpha \"g\", 0\nwait 100\n",
                   "wait 300\nsave_screen \"p.bmp\", \"bmp\"\n");
    ASSERT_TRUE(Clean()) << log_;
    int w = 0, h = 0;
    std::vector<uint32_t> loaded;
    ASSERT_TRUE(bmp_files::ReadBmp(dir_ + "/p.bmp", w, h, loaded));
    // The same frames without the load: the save's frame, the test of `loaded`, then the wait.
    Run("create_window\n" + fade +
        "no_operation\nno_operation\nwait 300\n"
        "save_screen \"p.bmp\", \"bmp\"\nend\n");
    std::vector<uint32_t> untouched;
    ASSERT_TRUE(bmp_files::ReadBmp(dir_ + "/p.bmp", w, h, untouched));
    ASSERT_EQ(untouched.size(), loaded.size());
    ASSERT_GT(untouched.size(), size_t(64));
    EXPECT_GT(untouched[0], 0u);
    EXPECT_LT(untouched[0], 0xFFFFFFu);
    EXPECT_EQ(loaded[0], untouched[0]);
}

// A bar's knob is a button of the bar's own: after a load, releasing the bar releases it.
TEST_F(LoadTitle, ABarLoadedTakesItsKnobWithItWhenReleased) {
    size_t before = 0, after = 0;
    SaveChangeLoad(
        "layer \"t\", 10, 100, 10\n"
        "layer \"k\", 20, 10, 10\n"
        "bar \"vol\", \"t\", \"t\", \"\", \"k\", \"\", \"k\", \"\"\n",
        "", "wait 1000\nbar_release \"vol\"\nwait 1000\n", [&] {
            At(40, [&] { before = QVButton::Buttons().size(); });
            At(120, [&] { after = QVButton::Buttons().size(); });
        });
    ASSERT_TRUE(Clean()) << log_;
    EXPECT_EQ(before, 1u) << "the loaded bar has its knob";
    EXPECT_EQ(after, 0u) << "the knob stayed when its bar went";
}

// With the window's position, mode and shown state saved, a load puts the window back where it
// was, whatever moved, changed or hid it since, and no later step of the load or frame moves it.
TEST_F(LoadTitle, TheSavedWindowPositionHoldsAfterALoad) {
    const struct {
        const char* what;
        const char* change;
    } cases[] = {
        {"moved", "set_window_position_x 300\nset_window_position_y 200\n"},
        {"moved, then full screen",
         "set_window_position_x 300\nset_window_position_y 200\nwindow_mode \"full_screen\"\n"},
        {"moved and hidden", "set_window_position_x 300\nwindow_hide\n"},
        {"moved and minimised", "set_window_position_y 200\nwindow_minimize\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SaveChangeLoad(
            "value x, y\n"
            "save_window_position\n"
            "save_window_mode\n"
            "save_window_show\n"
            "set_window_position_x 100\n"
            "set_window_position_y 80\n",
            std::string(c.change) +
                "wait 50\n"
                "get_window_position x, y\n"
                "debug_message \"changed %s %s\\n\", x, y\n",
            "get_window_position x, y\n"
            "debug_message \"at once %s %s\\n\", x, y\n"
            "wait 100\n"
            "get_window_position x, y\n"
            "debug_message \"later %s %s\\n\", x, y\n");
        EXPECT_TRUE(Clean()) << log_;
        for (const char* when : {"changed", "at once", "later"}) {
            SCOPED_TRACE(when);
            double x = 0, y = 0;
            const size_t at = log_.find(std::string(when) + " ");
            ASSERT_NE(at, std::string::npos) << log_;
            ASSERT_EQ(std::sscanf(log_.c_str() + at + std::strlen(when), "%lf %lf", &x, &y), 2);
            if (when == std::string("changed")) {
                EXPECT_NE(std::pair(x, y), std::pair(100.0, 80.0)) << "nothing moved the window";
            } else {
                EXPECT_EQ(std::pair(x, y), std::pair(100.0, 80.0));
            }
        }
    }
}

// Mappings from an image file, on a layer and on the screen, made before the image path moved:
// the load maps from the same file (once it looked for it under the new path and failed).
TEST_F(LoadTitle, AMappingFromAFileLoadsAfterTheImagePathMoved) {
    SaveChangeLoad(
        "layer \"pic\", 0, \"e2e_scene.bmp\"\n"
        "copy_layer \"c\", \"pic\", 1\n"
        "layer_mapping \"c\", \"e2e_scene.bmp\", 0, 0, 0, 0, 0\n"
        "screen_start_effect\n"
        "screen_mapping \"e2e_scene.bmp\", 0\n"
        "wait 100\n"
        "image_path \"elsewhere\\\\\"\n",
        "", "debug_message \"loaded\\n\"\n");
    EXPECT_TRUE(Clean()) << log_;
    EXPECT_NE(log_.find("loaded"), std::string::npos) << log_;
}

// A load makes an empty layer as big as a text's whole picture small while it may be a text's:
// one that no text takes, and that no record after its creation used, comes back whole.
TEST_F(LoadTitle, AnEmptyLayerAsBigAsATextsPictureComesBackWhole) {
    SaveChangeLoad(
        "layer \"plain\", 1, 1024, 512\n"
        "layer_show \"plain\", -900, -400, 0, 0\n"
        "text_speed 0\n"
        "text \"猫\", 40, 300\n",
        "",
        "layer_color_fill \"plain\", 255, 0, 0, 255, 1000, 500, 10, 10\n"
        "wait 100\n"
        "save_screen \"p.bmp\", \"bmp\"\n");
    ASSERT_TRUE(Clean()) << log_;
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(bmp_files::ReadBmp(dir_ + "/p.bmp", w, h, px));
    ASSERT_EQ(px.size(), 640u * 480u);
    EXPECT_EQ(px[size_t(105) * 640 + 105], 0xFF0000u)
        << "the fill at the far corner of the picture";
    EXPECT_EQ(px[size_t(50) * 640 + 50], 0u) << "the picture's black";
}

// The window's system menu as "caption:id:type:state" per item, sub-menus in brackets.
std::string SystemMenuItems(win::HMENU menu = nullptr, int depth = 0) {
    if (!menu) menu = win::GetSystemMenu(QVSystem::State().window, false);
    std::string out;
    for (int i = 0; depth < 8 && i < win::GetMenuItemCount(menu); ++i) {
        char text[64] = {};
        win::MENUITEMINFO info;
        info.mask =
            win::MIIM_STRING | win::MIIM_ID | win::MIIM_FTYPE | win::MIIM_STATE | win::MIIM_SUBMENU;
        info.typeData = text;
        info.cch = sizeof text;
        win::GetMenuItemInfoA(menu, uint32_t(i), true, &info);
        out += std::string(text) + ":" + std::to_string(info.id) + ":" + std::to_string(info.type) +
               ":" + std::to_string(info.state);
        if (info.subMenu) out += "[" + SystemMenuItems(info.subMenu, depth + 1) + "]";
        out += " ";
    }
    return out;
}

// Items added to the window's system menu, through an alias and by its own name, at the front, in
// the middle with a sub-menu and at the end, with one of its own items deleted first, with
// functions, a shortcut, a check and a radio group: after a load the copy holds the same items
// (the two saves are the same), the window's system menu shows what it showed before, and the
// functions, the shortcut and the last choice work. (The menus are built anew: the system menu
// was given back its default items before the load.)
TEST_F(LoadTitle, ASystemMenuWithItemsOfItsOwnComesBack) {
    std::string before, after;
    Run("global_value loaded\n"
        "value f, t, c, i\n"
        "string s\n"
        "create_window\n"
        "menu_system_bar \"sys\"\n"
        "menu_release_pos \"sys\", 2\n"
        "menu \"sys\", \"front\", \"mid\", \"child\"\n"
        "menu \"#sys_menu_cpy\", \"tail\"\n"
        "menu_set \"sys\", \"front\", \"Front\", 1, \"mid\", \"Mid\", 3\n"
        "menu_set \"#sys_menu_cpy\", \"tail\", \"Tail\", 99\n"
        "menu_sub_set \"sys\", \"mid\", \"child\", \"Child\", 1\n"
        "menu_function_set \"sys\", \"front\", \"on_front\", \"tail\", \"on_tail\", \"child\", "
        "\"on_child\"\n"
        "menu_shortcut_key \"sys\", \"front\", \"KEY_LCTRL\", \"KEY_F\"\n"
        "menu_check \"sys\", \"tail\"\n"
        "menu_radio_group \"sys\", \"front\", \"child\"\n"
        "menu_radio_check \"sys\", \"front\"\n"
        "wait 30\n"
        "save \"a.dat\"\n"
        "if loaded == 0\n"
        "loaded = 1\n"
        "menu_system_menu_reset\n"
        "load \"a.dat\"\n"
        "endif\n"
        "save \"b.dat\"\n"
        "loop (f == 0 || t == 0 || c == 0) && i < 600\n"
        "i = i + 1\n"
        "loop_end\n"
        "menu_before_name \"sys\", s\n"
        "calc 1 / (f == 1 && t == 1 && c == 1)\n"
        "debug_message \"last \" + s + \"\\n\"\n"
        "variable_release i\n"
        "end\n"
        "function on_front\nf = f + 1\nfunction_end\n"
        "function on_tail\nt = t + 1\nfunction_end\n"
        "function on_child\nc = c + 1\nfunction_end\n",
        [&] {
            At(35, [&] { before = SystemMenuItems(); });
            At(100, [&] { after = SystemMenuItems(); });
            // Ids: six copied items from 4096, then front, mid, tail, child and the shortcut.
            PostAtFrame(110, win::WM_SYSCOMMAND, 4104, 0);
            PostAtFrame(115, win::WM_SYSCOMMAND, 4105, 0);
            At(120, [] { win::test::Key(win::VK_LCONTROL, true); });
            PostAtFrame(121, win::WM_KEYDOWN, 'F', 1);
            At(125, [] { win::test::Key(win::VK_LCONTROL, false); });
        });
    ASSERT_TRUE(Clean()) << log_;
    ExpectSameState(Stream("a.dat"), Stream("b.dat"));
    EXPECT_EQ(after, before);
    EXPECT_EQ(before.rfind("Front:4102:512:8 ", 0), 0u) << before;
    for (const char* item : {"Mid:4103:0:0[Child:4105:0:0 ]", "Tail:4104:0:8 "})
        EXPECT_NE(after.find(item), std::string::npos) << item << "\n" << after;
    EXPECT_NE(log_.find("last front"), std::string::npos) << log_;
}

}  // namespace

namespace {

// A damaged save that names one layer for two texts, or for a text's picture and its shadow,
// fails where the ids are read: loaded, the layer would be deleted twice when the texts go.
TEST_F(LoadTitle, ALayerNamedByTwoTextsOrTwiceByOneFails) {
    std::vector<bool> loaded;
    auto prepare = [&] {
        At(40, [&] {
            [[maybe_unused]] const TestsOwnCalls own;
            std::string plain;
            ASSERT_TRUE(EncryptionFile::Unscramble(ReadAll(dir_ + "/a.dat"), &plain));
            // A text record (the last place that names the text: the layer history names its
            // layers after it before): its name, two fonts (a face name, then size, style and
            // colour), then its save index and the ids of its main and shadow layers.
            auto ids = [&plain](const char* name) {
                const std::string head = std::string("\2\0\0\0", 4) + name;
                size_t at = plain.rfind(head);
                EXPECT_NE(at, std::string::npos) << name;
                at += head.size();
                for (int font = 0; font < 2; ++font) {
                    uint32_t face = 0;
                    memcpy(&face, plain.data() + at, 4);
                    at += 4 + face + 9;
                }
                return at + 4;
            };
            const size_t a = ids("ta"), b = ids("tb");
            const std::string aMain = plain.substr(a, 4);
            std::string shadowIsMain = plain, sharedMain = plain;
            shadowIsMain.replace(a + 4, 4, aMain);
            sharedMain.replace(b, 4, aMain);
            for (const std::string& damaged : {shadowIsMain, sharedMain, plain}) {
                std::ofstream(dir_ + "/cut.dat", std::ios::binary)
                    << EncryptionFile::Scramble(damaged);
                loaded.push_back(QVSaveLoad::Load(dir_ + "/cut.dat"));
            }
            std::remove((dir_ + "/cut.dat").c_str());  // the test's, not the title's
        });
    };
    Run("window_size 64, 48\n"
        "create_window\n"
        "text_layer \"ta\", 1050\n"
        "text_layer_text \"ta\", \"abc\"\n"
        "text_layer \"tb\", 1060\n"
        "text_layer_text \"tb\", \"def\"\n"
        "save \"a.dat\"\n"
        "wait 2000\n"
        "end\n",
        prepare);
    EXPECT_EQ(loaded, (std::vector<bool>{false, false, true}))
        << "the shadow named as the main layer, a main layer shared, the save as written";
    for (const char* tag : {"QVSaveLoad::Load(12-14)", "QVSaveLoad::Load(12-12)"})
        EXPECT_NE(log_.find(tag), std::string::npos) << tag << "\n" << log_;
}

}  // namespace

// [SECTION] states that load back as they were saved

namespace {

// A save taken, loaded and taken again on the lines that follow `state`: "a.dat" before the
// load, "b.dat" after it.
std::string SaveLoadSave(const std::string& state, const std::string& rest = "end\n") {
    return "global_value loaded\ncreate_window\n" + state +
           "save \"a.dat\"\n"
           "if loaded == 0\n"
           "loaded = 1\n"
           "load \"a.dat\"\n"
           "endif\n"
           "save \"b.dat\"\n" +
           rest;
}

// Menus cleared, the system menu's copy with them: the load leaves the state without a copy
// (no bar "#sys_menu_cpy" for a script to use), so the save after it is the same.
TEST_F(LoadTitle, ClearedMenusComeBackWithoutACopyOfTheSystemMenu) {
    const uint32_t code = Run(SaveLoadSave("clear_menu\n",
                                           "menu \"#sys_menu_cpy\", \"x\"\n"
                                           "end\n"));
    ExpectSameState(Stream("a.dat"), Stream("b.dat"));
    EXPECT_EQ(log_.find("QVSaveLoad::Load"), std::string::npos) << log_;
    EXPECT_NE(code, 0u);
    EXPECT_NE(log_.find("メニューバー \"#sys_menu_cpy\" は未定義です"), std::string::npos) << log_;
}

// A save taken while a var_select waits, from a function that has released what the list
// refers to (its result variable, the choices' buttons or texts): the list goes on without it,
// and so it does after a load. Cancelled afterwards, the list ends and the script goes on.
TEST_F(LoadTitle, AWaitingListWhosePartsWereReleasedLoadsBack) {
    for (const char* release : {"variable_release v\n", "clear_button\n", "clear_text\n",
                                "variable_release v\nclear_button\nclear_text\n"}) {
        SCOPED_TRACE(release);
        Run(std::string("global_value loaded\n"
                        "value v\n"
                        "create_window\n"
                        "time_event \"ev\"\n"
                        "time_event_set \"ev\", \"at_choice\", 100\n"
                        "time_event_start \"ev\"\n"
                        "var_select \"one\", \"two\", v\n"
                        "debug_message \"after the list\\n\"\n"
                        "end\n"
                        "function at_choice\n"
                        "time_event_stop \"ev\"\n") +
            release +
            "save \"a.dat\"\n"
            "if loaded == 0\n"
            "loaded = 1\n"
            "load \"a.dat\"\n"
            "endif\n"
            "save \"b.dat\"\n"
            "select_cancel\n"
            "function_end\n");
        EXPECT_TRUE(Clean()) << log_;
        EXPECT_NE(log_.find("after the list"), std::string::npos) << log_;
        ExpectSameState(Stream("a.dat"), Stream("b.dat"));
    }
}

// A var_select whose result goes to an array element keeps the element across a save and a
// load: the cancelled list writes 0 there, not into the array.
TEST_F(LoadTitle, AListsResultElementComesBack) {
    Run("global_value loaded\n"
        "value v@3\n"
        "create_window\n"
        "v@2 = 5\n"
        "time_event \"ev\"\n"
        "time_event_set \"ev\", \"at_choice\", 100\n"
        "time_event_start \"ev\"\n"
        "var_select \"one\", \"two\", v@2\n"
        "if v@2 == 0\n"
        "debug_message \"the element took the result\\n\"\n"
        "endif\n"
        "end\n"
        "function at_choice\n"
        "time_event_stop \"ev\"\n"
        "save \"a.dat\"\n"
        "if loaded == 0\n"
        "loaded = 1\n"
        "load \"a.dat\"\n"
        "endif\n"
        "save \"b.dat\"\n"
        "select_cancel\n"
        "function_end\n");
    EXPECT_TRUE(Clean()) << log_;
    EXPECT_NE(log_.find("the element took the result"), std::string::npos) << log_;
    ExpectSameState(Stream("a.dat"), Stream("b.dat"));
}

// Sub-menus as deep as a bar's menus may go (64 levels) save, load back the same and are
// released with their top item; one level more is refused when it is made, with its message.
TEST_F(LoadTitle, MenusAsDeepAsAllowedLoadBackAndOneLevelMoreIsRefused) {
    // The same chain in two bars: one is released, the other made deeper.
    const std::string chains =
        "value i, j\n"
        "string a, b\n"
        "menu_popup_bar \"p\", \"q\"\n"
        "menu \"p\", \"m0\"\n"
        "menu \"q\", \"m0\"\n"
        "menu_set \"p\", \"m0\", \"M\", 1\n"
        "menu_set \"q\", \"m0\", \"M\", 1\n"
        "stop_command_execute\n"
        "loop i < 63\n"
        "j = i\n"
        "i = i + 1\n"
        "text_string \"m%v\", j, a\n"
        "text_string \"m%v\", i, b\n"
        "menu \"p\", b\n"
        "menu \"q\", b\n"
        "menu_sub_set \"p\", a, b, \"M\", 1\n"
        "menu_sub_set \"q\", a, b, \"M\", 1\n"
        "loop_end\n"
        "start_command_execute\n";
    const uint32_t code = Run(SaveLoadSave(chains,
                                           "menu_release \"p\", \"m0\"\n"
                                           "debug_message \"released\\n\"\n"
                                           "menu \"q\", \"deep\"\n"
                                           "menu_sub_set \"q\", \"m63\", \"deep\", \"D\", 1\n"
                                           "debug_message \"made too deep\\n\"\n"
                                           "end\n"));
    EXPECT_NE(code, 0u);
    ExpectSameState(Stream("a.dat"), Stream("b.dat"));
    EXPECT_NE(log_.find("released"), std::string::npos) << log_;
    EXPECT_EQ(log_.find("made too deep"), std::string::npos) << log_;
    EXPECT_EQ(log_.find("QVSaveLoad::Load"), std::string::npos) << log_;
    EXPECT_EQ(log_.find("QVMenu::Delete"), std::string::npos) << log_;
    EXPECT_NE(log_.find("メニューは 64 階層までです"), std::string::npos) << log_;
}

}  // namespace
