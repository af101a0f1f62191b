// Converted titles in the release engine: control flow, functions, labels, variables and
// expressions; the error log and the box; missing and damaged object files.
#include "engine/release/object_pack.h"
#include "shared/command_table.h"
#include "tests/engine/release/pack_fixture.h"
#include "tests/engine/release/titles/release_title.h"

namespace {

using release_test::ReleaseTitle;
namespace fs = std::filesystem;

// Each check is `calc 1 / (condition)`: a false one divides by zero and fails the run.
TEST_F(ReleaseTitle, ControlFlowFunctionsAndExpressions) {
    Write("main.txt",
          "function_declaration add, \"sub\\funcs.txt\"\n"
          "function_declaration bump, \"sub\\funcs.txt\"\n"
          "create_window\n"
          "stop_command_execute\n"
          "value i, sum, n\n"
          "string s\n"
          "value a@3@2\n"
          "loop i < 10\n"
          "  i = i + 1\n"
          "  if i == 5\n"
          "    loop_exit\n"
          "  endif\n"
          "  sum = sum + i\n"
          "loop_end\n"
          "calc 1 / (sum == 10)\n"
          "if sum > 100\n"
          "  calc 1 / 0\n"
          "elseif sum == 10\n"
          "  n = 1\n"
          "else\n"
          "  calc 1 / 0\n"
          "endif\n"
          "calc 1 / (n == 1)\n"
          "a@2@1 = 7\n"
          "calc 1 / (a@2@1 == 7)\n"
          "s = \"aXbXc\" - \"X\"\n"
          "calc 1 / (s == \"abc\")\n"
          "calc 1 / ((\"aXbXc\" / \"X\") == 2)\n"
          "calc 1 / ((\"abcdef\" / 3) == \"abc\")\n"
          "calc 1 / ((\"abcdef\" % 2) == \"cdef\")\n"
          "calc 1 / ((\"ab\" * 3) == \"ababab\")\n"
          "calc 1 / ((7 % 3) == 1)\n"
          "calc 1 / ((0 - 7) % 3 == 0 - 7)\n"
          "calc 1 / ((\"x\" + 1) == \"x1.0000000000\")\n"
          "calc 1 / ((1 + \"2\") == 3)\n"
          // an assigned variable is read again by the operator that takes it
          "calc 1 / (((i = 3) + i) == 6)\n"
          "if \"0\"\n"
          "  n = 2\n"
          "endif\n"
          "if \"\"\n"
          "  calc 1 / 0\n"
          "endif\n"
          "calc 1 / (n == 2)\n"
          "function_call add, 2, 3\n"
          "calc 1 / (n == 5)\n"
          "bump\n"
          "calc 1 / (n == 6)\n"
          // a line naming a function with arguments, as the text reader reads them
          "add n, 1\n"
          "calc 1 / (n == 7)\n"
          "add - 3, n + 1\n"
          "calc 1 / (n == 5)\n"
          "add (n + 1) * 2, 0\n"
          "calc 1 / (n == 12)\n"
          "goto skip\n"
          "calc 1 / 0\n"
          "skip:\n"
          "jump \"other.txt\", there\n");
    Write("other.txt",
          "calc 1 / 0\n"
          "there:\n"
          "calc 1 / (n == 12)\n"
          "end\n");
    Write("sub/funcs.txt",
          "function add\n"
          "  local_value x, y\n"
          "  function_valparam 1, x, 2, y\n"
          "  n = x + y\n"
          "function_end\n"
          "function bump\n"
          "  n = n + 1\n"
          "function_end\n");
    ASSERT_TRUE(Convert()) << console_;
    EXPECT_EQ(Run(), 0u);
    EXPECT_EQ(errors_, "");
    EXPECT_TRUE(boxes_.empty());
}

// A line that names a declared function calls that function, whatever a variable of the same
// name holds: a text naming another function, or a number.
TEST_F(ReleaseTitle, ALineNamingAFunctionCallsItWhateverVariablesHaveThatName) {
    Write("main.txt",
          "function_declaration hello, \"funcs.txt\"\n"
          "function_declaration other, \"funcs.txt\"\n"
          "function_declaration count, \"funcs.txt\"\n"
          "create_window\n"
          "value n\n"
          "string hello\n"
          "calc hello = \"other\"\n"
          "value count\n"
          "calc count = 7\n"
          "hello\n"
          "calc 1 / (n == 1)\n"
          "count\n"
          "calc 1 / (n == 3)\n"
          "end\n");
    Write("funcs.txt",
          "function hello\n"
          "  n = n + 1\n"
          "function_end\n"
          "function other\n"
          "  n = n + 10\n"
          "function_end\n"
          "function count\n"
          "  n = n + 2\n"
          "function_end\n");
    ASSERT_TRUE(Convert()) << console_;
    EXPECT_EQ(Run(), 0u);
    EXPECT_EQ(errors_, "");
}

// Lines run again keep what their first readings found (their handlers, their jumps, the
// variables their parameters name): a variable released and made again, or a local made anew
// by each call, is the one a kept line then takes, never the one that went away.
TEST_F(ReleaseTitle, LinesRunAgainTakeTheVariablesOfNow) {
    Write("main.txt",
          "function_declaration tally, \"funcs.txt\"\n"
          "create_window\n"
          "stop_command_execute\n"
          "value i, n, total\n"
          "loop i < 4\n"
          "  i = i + 1\n"
          "  if i == 3\n"
          "    variable_release n\n"
          "    string n\n"
          "  endif\n"
          "  n = n + 1\n"
          "  tally\n"
          "loop_end\n"
          "calc 1 / (n == \"1.00000000001.0000000000\")\n"
          "calc 1 / (total == 4)\n"
          "end\n");
    Write("funcs.txt",
          "function tally\n"
          "  local_value x\n"
          "  x = x + 1\n"
          "  total = total + x\n"
          "function_end\n");
    ASSERT_TRUE(Convert()) << console_;
    EXPECT_EQ(Run(), 0u);
    EXPECT_EQ(errors_, "");
}

// What a failure leaves: the tags of every place that reported it, in order, written scrambled
// while the system log is on, and the box unless both of its texts are empty.
TEST_F(ReleaseTitle, FailuresLeaveTheirTagsAndTheBox) {
    const std::string kDefaultText =
        "実行中にエラーが発生しました。\nエラーのログを\"Error.dmp\"ファイルへ出力しました。";
    const struct {
        const char* script;
        const char* log;    // the log's name
        const char* lines;  // its lines ("" none written)
        size_t boxes;
    } cases[] = {
        {"create_window\nvalue i\ni = 5 / 0\nend\n", "Error.dmp",
         "Calculate(3)\nSubstitution(2)\nQVCommand::ReadCommand(5)\n", 1},
        {"create_window\nsystem_log_off\nwait 1 / 0\nend\n", "Error.dmp", "", 1},
        {"release_error_message_title \"\"\nrelease_error_message \"\"\ncreate_window\n"
         "calc \"a\" | 1\nend\n",
         "Error.dmp", "Calculate(7)\nSubstitution(2)\nQVCommand::ReadCommand(5)\n", 0},
        {"release_system_log_name \"other.log\"\ncreate_window\ngoto nowhere\nend\n", "other.log",
         "ExeCmdGoto(1)\nQVCommand::ReadCommand(5)\n", 1},
    };
    for (const auto& c : cases) {
        Clean();
        Write("main.txt", c.script);
        ASSERT_TRUE(Convert()) << console_;
        EXPECT_EQ(Run(), 1u) << c.script;
        EXPECT_EQ(ErrorLog(c.log), c.lines) << c.script;
        ASSERT_EQ(boxes_.size(), c.boxes) << c.script;
        if (c.boxes) {
            EXPECT_EQ(boxes_[0].caption, "エラー");
            EXPECT_EQ(boxes_[0].text, kDefaultText);
        }
    }
}

// A failing command leaves the tag of the place that refused it, then the reader's line: a few
// commands of each kind, for a count that the converter lets through and the handler refuses, a
// getter's own check, and an object that is missing or already there; and places below the
// commands, followed by the places above them that fail in turn.
TEST_F(ReleaseTitle, FailedCommandsLeaveTheTagsOfTheirPlaces) {
    const struct {
        const char* lines;
        const char* tag;
    } cases[] = {
        // script core and the getters
        {"wait \"a\"", "QVCheckElemTypeValue(1)"},
        {"text_form SIDEWAYS", "QVFuncSet::GetTextForm(1)"},
        {"check_file \"a\", nothing", "QVFuncSet::GetVariableElement(1)"},
        // layers, animations, texts and text layers
        {"layer_show a, 1, 2, 3", "ReadCmdLayerShow(1)"},
        {"layer_hide nothing", "LayerOf(1)"},
        {"animation_set_past a, 1, 2, 3, 4, 5", "AnimationSetPC(1)"},
        {"text_hyphenation_str_set BEGIN_LINE, \"a\", END_LINE", "NDTextBEHSADHyphenStrSet(1)"},
        {"text_shadow_color 1, 2, 300", "QVFuncSet::GetColorElement(1)"},
        {"click_wait_position NEW, 1, 2, CONTINUE", "ReadCmdClickWaitPosition(1)"},
        {"text_layer \"1a\", 10", "ReadCmdTextLayer(4)"},
        {"text_layer a, 10, b", "ReadCmdTextLayer(1)"},
        {"text_layer_text nothing, \"a\"", "ReadCmdTextLayerText(4)"},
        {"text_layer_font_alpha nothing, 1", "SearchTextLayer(2)"},
        {"text_layer a, 10\ntext_layer_hyphenation_str_add a, BEGIN_LINE, \"b\", END_LINE",
         "TextLayerBEHSADHyphenStrSet(1)"},
        // widgets
        {"menu_set bar, a, b, 1, c", "ReadCmdMenuSet(1)"},
        {"bar_show nothing, 0, 0, 10, 10", "BarOfParameter(1)"},
        {"key_group g", "ReadCmdKeyGroup(1)"},
        {"key_group g, KEY_1\nkey_group g, KEY_2", "ReadCmdKeyGroup(4)"},
        // sounds
        {"sound_stop nothing", "SoundOf(1)"},
        // below the commands: menus, variables, events, sounds, movies, keys, expressions, text
        {"menu_main_bar bar\nmenu bar, a\nmenu_set bar, a, \"A\", 1\nmenu_set bar, a, \"A\", 1",
         "QVMenu::Set(1)"},
        {"menu_main_bar bar\nmenu_release_pos bar, 1", "QVMenu::Delete3(1)"},
        {"value a@2\na@3 = 1", "QVVariable::SearchArray(2)\nSubstitution(2)"},
        {"time_event_start nothing", "EventOfParameter(1)"},
        {"sound s, \"nothing.wav\"",
         "CreateMusicFromPack(2)\nQVSound::TestLoad(2)\nQVSound::Load(2)"},
        {"movie_play nothing", "SearchMovie(1)"},
        {"movie_release nothing", "ReadCmdMovieRelease(3)"},
        {"key_group g, NO_SUCH_KEY", "SetKey(3)"},
        {"calc (\"a\" * 99999) * 99999", "Calculate(1)\nSubstitution(2)"},
        {"text \"[a]\"", "QVTextLayer::SetTextSubH(1)\nReadCmdText(7)"},
        // saves: a path that would lead out of the title's folder
        {"save_path \"\\etc\\\"", "SetFilePath(3)"},
        {"save_path \"..\\saves\\\"", "SetFilePath(3)"},
    };
    for (const auto& c : cases) {
        Clean();
        Write("main.txt", std::string("create_window\n") + c.lines + "\nend\n");
        ASSERT_TRUE(Convert()) << c.lines;
        Run();
        EXPECT_EQ(ErrorLog("Error.dmp"), std::string(c.tag) + "\nQVCommand::ReadCommand(5)\n")
            << c.lines;
    }
}

// A save that cannot be written leaves the tag of the write that failed before the save's own.
TEST_F(ReleaseTitle, AFailedSaveLeavesTheTagOfItsWrite) {
    fs::create_directory(program_ / "slot");
    Write("main.txt", "create_window\nsave \"slot\"\nend\n");
    ASSERT_TRUE(Convert()) << console_;
    Run();
    fs::remove_all(program_ / "slot");
    EXPECT_EQ(errors_,
              "QVFile::EncryptionFileClose(3)\nQVSaveLoad::Save(5)\nQVCommand::ReadCommand(5)\n");
    EXPECT_EQ(boxes_.size(), 1u);
}

// A save path written as the folder the title was converted in names the folder it runs in.
TEST_F(ReleaseTitle, SavePathsUnderTheConvertedFolderLandInTheRunningOne) {
    std::string converted = title_.string();
    for (char& c : converted)
        if (c == '/') c = '\\';
    Write("main.txt",
          "save_path \"" + converted + "\\Saves\\\"\ncreate_window\nsave \"s1\"\nend\n");
    fs::create_directory(program_ / "saves");
    fs::create_directory(title_ / "Saves");
    ASSERT_TRUE(Convert()) << console_;
    Run();
    EXPECT_EQ(errors_, "");
    EXPECT_TRUE(fs::exists(program_ / "saves" / "s1"));
    EXPECT_FALSE(fs::exists(title_ / "Saves" / "s1"));
    fs::remove_all(program_ / "saves");
}

// A compiled parameter without elements (which the converter never writes) is still a
// parameter: the handler sees its count and the getter refuses it, rather than the parameters
// after it moving up into its place.
TEST_F(ReleaseTitle, AnEmptyCompiledParameterIsKept) {
    auto command = [](int32_t id, std::vector<std::string> params) {
        std::string out(1, '\x01');
        pack_test::PutInt(&out, id);
        out += '\x04';
        out += static_cast<char>(params.size());
        for (const std::string& p : params) out += p;
        return out;
    };
    const std::string empty("\x04\x00", 2);  // no elements
    const std::string one = std::string("\x04\x01\x10", 3) + std::string("\0\0\0\0\0\0\xf0\x3f", 8);
    const struct {
        std::string body;
        const char* lines;
    } cases[] = {
        {command(CMD_full_active, {empty}), "ReadCmdFullActive(1)\n"},
        {command(CMD_wait, {empty}), "QVCheckElemTypeValue(1)\n"},
        {command(CMD_window_size, {empty, one}), "QVCheckElemTypeValue(1)\n"},
    };
    for (const auto& c : cases) {
        Clean();
        const std::string object =
            pack_test::ScriptObject({{"\\T\\main.txt", c.body + command(CMD_end, {})}});
        std::ofstream(program_ / "script.qvo", std::ios::binary)
            << EncryptionFile::Scramble(object, 77, 5);
        Run();
        EXPECT_EQ(errors_, std::string(c.lines) + "QVCommand::ReadCommand(5)\n") << c.lines;
    }
}

// Without a script object there is nothing to run: the run ends at once on an error, and says
// why.
TEST_F(ReleaseTitle, NoScriptObjectEndsWithAReport) {
    EXPECT_EQ(Run(), 1u);
    EXPECT_EQ(errors_, "QVSystem::Init(1)\n");
    EXPECT_EQ(boxes_.size(), 1u);
}

// A damaged script object whose command ids lie outside the table (below it, above it): the
// run ends on an internal error, and that is reported like an error, with the box.
TEST_F(ReleaseTitle, ACommandIdOutsideTheTableEndsWithAReport) {
    for (const int32_t id : {-1, -604, INT32_MIN, 608, INT32_MAX}) {
        Clean();
        std::string body(1, '\x01');
        pack_test::PutInt(&body, id);
        body += std::string("\x04\x00", 2);
        const std::string object = pack_test::ScriptObject({{"\\T\\main.txt", body}});
        std::ofstream(program_ / "script.qvo", std::ios::binary)
            << EncryptionFile::Scramble(object, 77, 5);
        Run();
        EXPECT_EQ(errors_, "QVCommand::ReadCommand(3)\n") << id;
        EXPECT_EQ(boxes_.size(), 1u) << id;
    }
}

// A run's end closes the script object with the other packs.
TEST_F(ReleaseTitle, TheEndOfTheRunClosesTheScriptObject) {
    Write("main.txt", "create_window\nend\n");
    ASSERT_TRUE(Convert()) << console_;
    Run();
    EXPECT_EQ(errors_, "");
    EXPECT_TRUE(GetPack(kPackScript).path.empty());
    EXPECT_TRUE(GetPack(kPackScript).index.empty());
    EXPECT_EQ(GetPack(kPackScript).file, nullptr);
}

// A script object cut at every few bytes or with a byte flipped: whatever runs, the engine
// neither crashes nor reads past what it holds, and a run that cannot start says so.
TEST_F(ReleaseTitle, DamagedScriptObjectsFailCleanly) {
    Write("main.txt",
          "create_window\nvalue i\nloop i < 3\n  i = i + 1\nloop_end\n"
          "text \"ok\"\nend\n");
    ASSERT_TRUE(Convert()) << console_;
    const std::string good = release_test::ReadAll(program_ / "script.qvo");
    ASSERT_FALSE(good.empty());
    std::vector<std::string> damaged;
    for (size_t cut = 0; cut < good.size(); cut += 9) damaged.push_back(good.substr(0, cut));
    for (size_t at = 0; at < good.size(); at += 11) {
        std::string flipped = good;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x5A);
        damaged.push_back(flipped);
    }
    for (const std::string& bytes : damaged) {
        std::ofstream(program_ / "script.qvo", std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        fs::remove(program_ / "Error.dmp");
        Run([] { win::test::AnswerMessageBoxes(0); });
        if (!errors_.empty()) {
            EXPECT_EQ(boxes_.size(), 1u) << errors_;
        }
    }
}

}  // namespace
