// A small title converted as a build would: the four object files read back through the scramble,
// their entries and bodies checked byte for byte; the command line and its errors; the search.
#include <sys/stat.h>

#include "converter/qk_system.h"
#include "tests/converter/converter_fixture.h"

namespace conv {
namespace {

const char kMain[] =
    "window_size 320, 240;\n"
    "create_window;\n"
    "start:\n"
    "function 表示;\n"
    "  text \"こんにちは\";\n"
    "function_end;\n"
    "表示:\n"
    "goto start;\n";

TEST_F(Project, TitleGivesFourObjectFilesReadBackThroughTheScramble) {
    Write("main.txt", kMain);
    Write("sub/other.txt", "text \"b\";\n");
    Write("pictures/a.png", std::string("PNG\0bytes", 9));
    Write("pictures/empty.bmp", "");
    Write("sounds/b.wav", "RIFF....");
    Write("movies/c.mpg", std::string(100, 'm'));
    Run({});
    ASSERT_TRUE(Succeeded()) << out_;

    ObjectFile script;
    ASSERT_TRUE(ReadObject(dir_ + "/script.qvo", &script));
    EXPECT_EQ(script.magic, "QVS");
    ASSERT_EQ(script.entries.size(), 2u);
    EXPECT_EQ(script.entries[0].name, Full("main.txt"));  // byte order of the full paths
    EXPECT_EQ(script.entries[1].name, Full("sub/other.txt"));
    EXPECT_EQ(script.entries[0].offset, script.header);
    EXPECT_EQ(script.entries[1].offset, script.header + script.entries[0].size);
    EXPECT_EQ(script.base, engine_dir_);
    // The name 表示 has 0x5C as its second byte: it stays one word and one name.
    ASSERT_EQ(script.labels.size(), 2u);
    EXPECT_EQ(script.labels[0].name, "start");
    EXPECT_EQ(script.labels[1].name, "表示");
    EXPECT_EQ(script.labels[1].path, Full("main.txt"));
    ASSERT_EQ(script.functions.size(), 1u);
    EXPECT_EQ(script.functions[0].name, "表示");

    std::vector<Command> main;
    ASSERT_TRUE(ParseBody(script.entries[0].body, &main));
    ASSERT_EQ(main.size(), 7u);
    EXPECT_EQ(main[0].id, CMD_window_size);
    EXPECT_EQ(main[1].id, CMD_create_window);
    EXPECT_EQ(script.labels[0].index, int32_t(main[2].record));
    EXPECT_EQ(main[2].id, CMD_function);
    EXPECT_TRUE(main[2].params.empty());
    EXPECT_EQ(script.functions[0].index, int32_t(main[3].record));
    EXPECT_EQ(main[3].id, CMD_text);
    EXPECT_EQ(main[4].id, CMD_function_end);
    EXPECT_EQ(script.labels[1].index, int32_t(main[5].record));
    EXPECT_EQ(main[5].id, CMD_goto);
    EXPECT_EQ(main[6].id, CMD_end);
    EXPECT_TRUE(main[6].params.empty());

    struct Pack {
        const char* file;
        const char* magic;
        std::vector<std::string> names;
    } packs[] = {
        {"/image.qvo", "QVI", {"pictures/a.png", "pictures/empty.bmp"}},
        {"/audio.qvo", "QVA", {"sounds/b.wav"}},
        {"/movie.qvo", "QVM", {"movies/c.mpg"}},
    };
    for (const Pack& p : packs) {
        ObjectFile o;
        ASSERT_TRUE(ReadObject(dir_ + p.file, &o)) << p.file;
        EXPECT_EQ(o.magic, p.magic);
        ASSERT_EQ(o.entries.size(), p.names.size());
        int32_t next = o.header;
        for (size_t i = 0; i < p.names.size(); ++i) {
            EXPECT_EQ(o.entries[i].name, Full(p.names[i]));
            EXPECT_EQ(o.entries[i].offset, next);
            EXPECT_EQ(o.entries[i].body, ReadBytes(dir_ + "/" + p.names[i]));
            next += o.entries[i].size;
        }
        EXPECT_EQ(size_t(next), o.content.size());
    }
    ObjectFile audio;
    ASSERT_TRUE(ReadObject(dir_ + "/audio.qvo", &audio));
    EXPECT_EQ(audio.header, int32_t(Full("sounds/b.wav").size() + 23));

    EXPECT_NE(out_.find(Full("main.txt") + " をコンバート中...\n"), std::string::npos);
    EXPECT_NE(out_.find("\nイメージファイルコンバート 開始!!\n"), std::string::npos);
    EXPECT_NE(out_.find("ムービーファイルコンバート 終了!!\n"), std::string::npos);
}

TEST_F(Project, ErrorsKeepTheScriptObjectOutAndWarnOfAnOldOne) {
    Write("main.txt", "create_window;\nendif;\n");
    Write("a.png", "x");
    Write("script.qvo", "old");
    Run({});
    EXPECT_NE(out_.find("エラー : " + Full("main.txt") + " 2 行目 endif に対応する"),
              std::string::npos)
        << out_;
    EXPECT_NE(out_.find("以前のものが残っています"), std::string::npos) << out_;
    EXPECT_NE(out_.find("\n結果 : 失敗 / エラー 1件 / 警告 1件\n"), std::string::npos) << out_;
    EXPECT_EQ(ReadBytes(dir_ + "/script.qvo"), "old");
    EXPECT_TRUE(Exists("image.qvo"));  // the media packs are still written
}

TEST_F(Project, MissingMainWritesNothing) {
    Write("other.txt", "create_window;\n");
    Write("a.png", "x");
    Run({});
    EXPECT_NE(
        out_.find("メインスクリプトが \"" + engine_dir_ + "\" ディレクトリに見つかりませんでした"),
        std::string::npos)
        << out_;
    EXPECT_NE(out_.find("結果 : 失敗"), std::string::npos);
    EXPECT_FALSE(Exists("script.qvo"));
    EXPECT_FALSE(Exists("image.qvo"));
}

// Each case: arguments, then what the run must show and which object files exist after it.
struct OptionCase {
    std::vector<std::string> args;
    const char* shows;
    bool script, image, audio;
};

TEST_F(Project, CommandLineOptions) {
    Write("main.txt", "create_window;\n");
    Write("deep/sub/s.scr", "text a;\n");
    Write("deep/p.png", "p");
    Write("deep/sub/q.png", "q");
    Write("x.wav", "w");
    Write("upper.TXT", "this is no script");
    const OptionCase cases[] = {
        {{}, "結果 : 成功", true, true, true},
        {{"-sia"}, "不明なオプションです \"s\"", false, false, false},
        {{"-q"}, "不明なオプションです \"q\"", false, false, false},
        {{"main.txt"}, "不明なオプションです \"m\"", false, false, false},
        {{"-s", "-i", "-a"}, "結果 : 成功", false, false, false},
        {{"-S", "-I"}, "結果 : 成功", false, false, true},
        {{"-s", "extra"}, "不明なオプションです \"e\"", false, false, false},
        {{"-xd"}, "オプション \"-xd\" に値が指定されていません", false, false, false},
        {{"-l", "x"}, "検索する深さ \"x\" が数値ではありません", false, false, false},
        {{"-l", "0", "-a"}, "結果 : 成功", true, false, false},
        {{"-se", "txt", "scr"}, "deep\\sub\\s.scr をコンバート中...", true, true, true},
        {{"-so", "first.qvo", "out.qvo", "-i", "-a"}, "結果 : 成功", false, false, false},
        {{"-ie", "bmp"}, "結果 : 成功", true, false, true},
        {{"-h"}, "usage: QVConverter", false, false, false},
    };
    for (const OptionCase& c : cases) {
        for (const char* f : {"script.qvo", "image.qvo", "audio.qvo", "out.qvo"})
            std::filesystem::remove(std::filesystem::path(dir_) / f);
        Run(c.args);
        std::string args;
        for (const auto& a : c.args) args += a + " ";
        EXPECT_NE(out_.find(c.shows), std::string::npos) << args << "\n" << out_;
        EXPECT_EQ(Exists("script.qvo"), c.script) << args;
        EXPECT_EQ(Exists("image.qvo"), c.image) << args;
        EXPECT_EQ(Exists("audio.qvo"), c.audio) << args;
        if (c.args.size() > 1 && c.args[0] == "-so") {
            EXPECT_TRUE(Exists("out.qvo"));
            EXPECT_FALSE(Exists("first.qvo"));
        }
        if (c.args == std::vector<std::string>{"-h"}) {
            EXPECT_EQ(out_.find("結果"), std::string::npos);  // -h ends the program at once
        }
    }
}

TEST_F(Project, DepthLimitAndTheEngineDirectory) {
    Write("game/main.txt", "create_window;\n");
    Write("game/a/b/c.png", "c");
    Write("game/a/p.png", "p");
    // -l 1: the top directory and one level below it; a relative -xd is taken as a full path.
    Run({"-xd", "game", "-td", "game/", "-l", "1"});
    ASSERT_TRUE(Succeeded()) << out_;
    ObjectFile script, image;
    ASSERT_TRUE(ReadObject(dir_ + "/script.qvo", &script));
    EXPECT_EQ(script.base, Full("game/"));
    ASSERT_TRUE(ReadObject(dir_ + "/image.qvo", &image));
    ASSERT_EQ(image.entries.size(), 1u);
    EXPECT_EQ(image.entries[0].name, Full("game/a/p.png"));
}

TEST_F(Project, LinksNeitherLoopNorStopTheSearch) {
    Write("main.txt", "create_window;\n");
    Write("real/p.png", "p");
    ASSERT_EQ(::symlink(dir_.c_str(), (dir_ + "/real/loop").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere.txt", (dir_ + "/dangling.txt").c_str()), 0);
    ASSERT_EQ(::symlink("real/p.png", (dir_ + "/linked.png").c_str()), 0);
    Run({});
    ASSERT_TRUE(Succeeded()) << out_;
    ObjectFile image;
    ASSERT_TRUE(ReadObject(dir_ + "/image.qvo", &image));
    ASSERT_EQ(image.entries.size(), 2u);
    EXPECT_EQ(image.entries[0].name, Full("linked.png"));
    EXPECT_EQ(image.entries[1].name, Full("real/p.png"));
}

TEST_F(Project, PercentInAFolderNamePrintsAsItIs) {
    Write("100%s%d/main.txt", "create_window;\nendif;\n");
    Run({"-xd", "100%s%d", "-td", "100%s%d"});
    EXPECT_NE(out_.find(Full("100%s%d/main.txt") + " 2 行目 endif"), std::string::npos) << out_;
}

TEST_F(Project, UnwritableOutputFailsTheRun) {
    Write("main.txt", "create_window;\n");
    std::filesystem::create_directory(std::filesystem::path(dir_) / "script.qvo");
    Run({"-i", "-a", "-m"});
    EXPECT_NE(out_.find("QKFile::FileClose(2) ファイルへの書き込みに失敗"), std::string::npos)
        << out_;
    EXPECT_NE(out_.find("結果 : 失敗"), std::string::npos);
}

// A folder the development engine has played in holds its log beside main.txt: the log is no
// script (whatever its case), while other text files, there or in a subfolder, still are.
TEST_F(Project, TheDevelopmentEnginesLogIsNoScript) {
    Write("main.txt", "create_window;\nend;\n");
    Write("DebugLog.txt",
          "_/_/_/_/\n_/  PreMain Script Begin!!\nエラー : main.txt 3 行目 文法が間違っています\n");
    Write("notes.txt", "text \"n\";\n");
    Write("sub/DebugLog.txt", "text \"s\";\n");
    Run({"-i", "-a", "-m"});
    ASSERT_TRUE(Succeeded()) << out_;
    ObjectFile script;
    ASSERT_TRUE(ReadObject(dir_ + "/script.qvo", &script));
    ASSERT_EQ(script.entries.size(), 3u);
    EXPECT_EQ(script.entries[0].name, Full("main.txt"));
    EXPECT_EQ(script.entries[1].name, Full("notes.txt"));
    EXPECT_EQ(script.entries[2].name, Full("sub/DebugLog.txt"));

    std::filesystem::rename(std::filesystem::path(dir_) / "DebugLog.txt",
                            std::filesystem::path(dir_) / "debuglog.txt");
    Run({"-i", "-a", "-m"});
    EXPECT_TRUE(Succeeded()) << out_;
}

// A script that cannot be read to its end fails the search where it was found: its error with
// its file and line, the search's failure, and no object file at all, not even the packs.
TEST_F(Project, AScriptLeftOpenAtItsEndFailsTheSearch) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"text a;\n/* open\n", "2 行目 コメントの終端が見つかりませんでした\n"},
        {"text a;\ntext b",
         "2 行目 読み込み中にファイルの終端が見つかりました\nコマンドの最後に;がないか、"
         "endコマンドがない可能性があります\n; もしくは文字列終端(\", ')がない可能性があります\n"},
        {"text a;\ntext \"b;\n",
         "3 行目 読み込み中にファイルの終端が見つかりました\nコマンドの最後に;がないか、"},
    };
    for (const auto& c : cases) {
        Write("main.txt", "create_window;\nend;\n");
        Write("other.txt", c.text);
        Write("a.png", "x");
        Run({});
        EXPECT_NE(out_.find("エラー : " + Full("other.txt") + " " + c.error), std::string::npos)
            << c.text << "\n"
            << out_;
        EXPECT_NE(out_.find("内部エラー : main(1) ファイル検索に失敗\n"), std::string::npos)
            << out_;
        EXPECT_EQ(out_.find("コンバート 開始"), std::string::npos) << out_;
        EXPECT_NE(out_.find("結果 : 失敗"), std::string::npos);
        EXPECT_FALSE(Exists("script.qvo"));
        EXPECT_FALSE(Exists("image.qvo"));
    }
}

}  // namespace
}  // namespace conv
