// The same titles in both engines: each is run by QuorvelD from its scripts and, converted, by
// the release engine from its object files; their screenshots (whose colours and places come
// from the titles' variables) must be the same byte for byte.
#include <set>

#include "tests/engine/release/titles/release_title.h"
#include "tests/programs/program_runner.h"

namespace {

using release_test::ReleaseTitle;
namespace fs = std::filesystem;

// A 64 x 48 picture of stripes as a 24-bit BMP.
std::string StripesBmp() {
    const int w = 64, h = 48, stride = w * 3;
    auto put = [](std::string& s, uint32_t v, int n) {
        for (int k = 0; k < n; ++k) s += static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    std::string s = "BM";
    put(s, 54 + stride * h, 4);
    put(s, 0, 4);
    put(s, 54, 4);
    put(s, 40, 4);
    put(s, w, 4);
    put(s, h, 4);
    put(s, 1, 2);
    put(s, 24, 2);
    put(s, 0, 4);
    put(s, stride * h, 4);
    for (int k = 0; k < 4; ++k) put(s, 0, 4);
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) put(s, ((x / 8) % 2) ? 0x2040C0u : (y * 5) << 8, 3);
    return s;
}

TEST_F(ReleaseTitle, BothEnginesDrawTheSameTitles) {
    const char* const titles[] = {
        // Loops, conditions and arithmetic place and colour the layers.
        "window_size 64, 48\n"
        "create_window\n"
        "stop_command_execute\n"
        "value i, x, c\n"
        "loop i < 5\n"
        "  i = i + 1\n"
        "  x = x + i * 3\n"
        "loop_end\n"
        "if x > 40\n"
        "  c = x * 5\n"
        "else\n"
        "  c = 1\n"
        "endif\n"
        "layer \"bg\", 0, \"bg.bmp\"\n"
        "layer_show \"bg\", 0, 0, 0, 0\n"
        "layer \"box\", 10, 10, 8\n"
        "layer_color_fill \"box\", c, 40, x\n"
        "layer_show \"box\", x - 20, 7, 0, 0\n"
        "layer_alpha \"box\", c / 2\n"
        "start_command_execute\n"
        "wait 100\n"
        "save_screen \"shot.bmp\", \"bmp\"\n"
        "end\n",
        // Functions, arrays, texts and labels choose what is drawn.
        "function_declaration paint, \"paint.txt\"\n"
        "window_size 64, 48\n"
        "create_window\n"
        "value v@3, n\n"
        "string s\n"
        "v@1 = 200\n"
        "v@2 = 90\n"
        "v@3 = v@1 - v@2\n"
        "s = \"abcabc\" - \"b\"\n"
        "if s == \"acac\"\n"
        "  goto draw\n"
        "endif\n"
        "v@1 = 0\n"
        "draw:\n"
        "function_call paint, v@1, v@3\n"
        "wait 100\n"
        "save_screen \"shot.bmp\", \"bmp\"\n"
        "end\n",
    };
    Write("paint.txt",
          "function paint\n"
          "  local_value r, g\n"
          "  function_valparam 1, r, 2, g\n"
          "  layer \"p\", 5, 30, 20\n"
          "  layer_color_fill \"p\", r, g, 30\n"
          "  layer_show \"p\", g / 10, r / 20, 0, 0\n"
          "function_end\n");
    Write("bg.bmp", StripesBmp(), false);
    programs::CopyQuorvelD(title_);
    const auto env = programs::Environment(
        {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "XDG_RUNTIME_DIR=" + title_.string()});
    for (const char* title : titles) {
        Clean();
        fs::remove(title_ / "shot.bmp");
        Write("main.txt", title);
        const pid_t pid = programs::Spawn(title_ / "QuorvelD", title_, env, title_ / "stderr.txt");
        ASSERT_GT(pid, 0);
        ASSERT_EQ(programs::ExitCode(pid), 0) << release_test::ReadAll(title_ / "DebugLog.txt");
        const std::string development = release_test::ReadAll(title_ / "shot.bmp");
        // Not one flat colour: the layers placed and coloured by the variables are there.
        ASSERT_GT(development.size(), 54u) << title;
        std::set<std::string> colours;
        for (size_t at = 54; at + 3 <= development.size(); at += 3)
            colours.insert(development.substr(at, 3));
        EXPECT_GT(colours.size(), 1u) << title;
        // The folder is converted as played, the development engine's log in it; the test's
        // own capture of standard error is no file of the title.
        ASSERT_TRUE(fs::exists(title_ / "DebugLog.txt"));
        fs::remove(title_ / "stderr.txt");
        ASSERT_TRUE(Convert()) << console_;
        EXPECT_EQ(Run(), 0u);
        EXPECT_EQ(errors_, "") << title;
        EXPECT_TRUE(release_test::ReadAll(program_ / "shot.bmp") == development) << title;
        fs::remove(program_ / "shot.bmp");
    }
}

}  // namespace
