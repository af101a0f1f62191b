// A small title converted as a build would: the four object files read back through the scramble,
// their entries and bodies checked byte for byte; the command line and its errors; the search.
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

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

// A name with a real backslash (not the second byte of 表), or without a Shift-JIS form, is one
// no file call can take: it is passed over with a warning when the search would have taken it,
// and the rest converts.
TEST_F(Project, NamesNoFileCallCanTakeAreSkippedWithAWarning) {
    Write("main.txt", "create_window;\n");
    Write("a.bmp", "a");
    Write(reinterpret_cast<const char*>(u8"表.bmp"), "b");
    Write("sub_\\back.bmp", "c");
    Write("\xFF\xFE.bmp", "d");
    Write("\xFF.psd", "not a medium: no warning");
    Write("bad\\dir/p.png", "e");
    Run({});
    ASSERT_TRUE(Succeeded()) << out_;
    EXPECT_NE(out_.find("警告 3件"), std::string::npos) << out_;
    const std::string dir = engine_dir_;
    for (const std::string& line : {
             "警告 : \"" + dir +
                 "\" の \"bad\\dir\" は名前に \\ が含まれているため読み飛ばします\n",
             "警告 : \"" + dir +
                 "\" の \"sub_\\back.bmp\" は名前に \\ が含まれているため読み飛ばします\n",
             "警告 : \"" + dir +
                 "\" の \"\\xFF\\xFE.bmp\" は名前を Shift-JIS で表せないため読み飛ばします\n",
         })
        EXPECT_NE(out_.find(line), std::string::npos) << line << out_;
    ObjectFile image;
    ASSERT_TRUE(ReadObject(dir_ + "/image.qvo", &image));
    ASSERT_EQ(image.entries.size(), 2u);
    EXPECT_EQ(image.entries[0].name, Full("a.bmp"));
    EXPECT_EQ(image.entries[1].name, Full("表.bmp"));
}

TEST_F(Project, PercentInAFolderNamePrintsAsItIs) {
    Write("100%s%d/main.txt", "create_window;\nendif;\n");
    Run({"-xd", "100%s%d", "-td", "100%s%d"});
    EXPECT_NE(out_.find(Full("100%s%d/main.txt") + " 2 行目 endif"), std::string::npos) << out_;
}

// An output that cannot be made is named, with the writer that needed it; nothing of it is
// left, and the run fails.
TEST_F(Project, UnwritableOutputFailsTheRun) {
    Write("main.txt", "create_window;\n");
    Write("p.png", "p");
    const struct {
        std::vector<std::string> args;
        const char* output;  // what stands in its place (a folder), or a path in a missing folder
        const char* tag;
    } cases[] = {
        {{"-i", "-a", "-m"}, "script.qvo", "GenScrObject(1) スクリプトオブジェクトの生成に失敗"},
        {{"-s", "-a", "-m", "-io", "none/image.qvo"},
         nullptr,
         "GenImgAdoObject(1) オブジェクトの生成に失敗"},
    };
    for (const auto& c : cases) {
        if (c.output) std::filesystem::create_directory(std::filesystem::path(dir_) / c.output);
        Run(c.args);
        EXPECT_NE(out_.find("指定した名前が間違っている可能性があります"), std::string::npos)
            << out_;
        EXPECT_NE(out_.find(c.tag), std::string::npos) << out_;
        EXPECT_EQ(out_.find("QKFile::FileClose(2)"), std::string::npos) << out_;
        EXPECT_NE(out_.find("結果 : 失敗"), std::string::npos);
        EXPECT_FALSE(Exists("none"));
        if (c.output) std::filesystem::remove(std::filesystem::path(dir_) / c.output);
    }
}

// A disk that fills while an object file is written: the step that met it is named, and the
// file written before stays as it was.
TEST_F(Project, AWriteThatFailsNamesItsStep) {
    Write("main.txt", "create_window;\nstart:\nfunction f;\nfunction_end;\n");
    Write("p.png", std::string(40, 'p'));
    Run({"-a", "-m"});
    ASSERT_TRUE(Succeeded()) << out_;
    ObjectFile script, image;
    ASSERT_TRUE(ReadObject(dir_ + "/script.qvo", &script));
    ASSERT_TRUE(ReadObject(dir_ + "/image.qvo", &image));
    const std::string before = ReadBytes(dir_ + "/script.qvo") + ReadBytes(dir_ + "/image.qvo");
    // Where each part of the script object begins, in its logical bytes.
    auto records = [](const std::vector<Record>& list) {
        size_t n = 4;
        for (const Record& r : list) n += r.name.size() + r.path.size() + 12;
        return n;
    };
    const size_t labels = 11 + script.entries[0].name.size() + 12;
    const size_t functions = labels + records(script.labels);
    const size_t base = functions + records(script.functions);
    const struct {
        std::vector<std::string> args;
        size_t at;  // the logical byte at which the disk is full
        const char* tag;
    } cases[] = {
        {{"-i", "-a", "-m"}, 3, "GenScrObject(2) ファイル識別記号出力に失敗"},
        {{"-i", "-a", "-m"}, 9, "GenScrObject(3) ファイルリスト出力に失敗"},
        {{"-i", "-a", "-m"}, labels + 1, "GenScrObject(4) ラベル出力に失敗"},
        {{"-i", "-a", "-m"}, functions + 1, "GenScrObject(5) 関数出力に失敗"},
        {{"-i", "-a", "-m"}, base + 1, "GenScrObject(6) 実行ファイルパス出力に失敗"},
        {{"-i", "-a", "-m"},
         size_t(script.header) + 1,
         "GenScrObject(8) オブジェクトへの出力に失敗"},
        {{"-s", "-a", "-m"}, 3, "GenImgAdoObject(2) ファイル識別記号出力に失敗"},
        {{"-s", "-a", "-m"}, 12, "GenImgAdoObject(4) ファイルリスト出力に失敗"},
        {{"-s", "-a", "-m"},
         size_t(image.header) + 1,
         "GenImgAdoObject(5) オブジェクトへの出力に失敗"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        // The stored file holds the two key bytes at logical byte 32.
        const rlim_t stored = c.at < 32 ? c.at : c.at + 2;
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        sighandler_t handler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        small.rlim_cur = stored;
        ::setrlimit(RLIMIT_FSIZE, &small);
        Run(c.args);
        ::setrlimit(RLIMIT_FSIZE, &old);
        ::signal(SIGXFSZ, handler);
        EXPECT_NE(out_.find(c.tag), std::string::npos) << out_;
        EXPECT_EQ(out_.find("QKFile::FileClose(2)"), std::string::npos) << out_;
        EXPECT_NE(out_.find("結果 : 失敗"), std::string::npos);
        EXPECT_EQ(ReadBytes(dir_ + "/script.qvo") + ReadBytes(dir_ + "/image.qvo"), before);
    }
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

// A block comment left open fails the search where it was found: its error with its file and
// line, the search's failure, and no object file at all, not even the packs.
TEST_F(Project, AnOpenBlockCommentFailsTheSearch) {
    Write("main.txt", "create_window;\nend;\n");
    Write("other.txt", "text a;\n/* open\n");
    Write("a.png", "x");
    Run({});
    EXPECT_NE(out_.find("エラー : " + Full("other.txt") +
                        " 2 行目 コメントの終端が見つかりませんでした\n"),
              std::string::npos)
        << out_;
    EXPECT_NE(out_.find("内部エラー : main(1) ファイル検索に失敗\n"), std::string::npos) << out_;
    EXPECT_EQ(out_.find("コンバート 開始"), std::string::npos) << out_;
    EXPECT_NE(out_.find("結果 : 失敗"), std::string::npos);
    EXPECT_FALSE(Exists("script.qvo"));
    EXPECT_FALSE(Exists("image.qvo"));
}

// A file that ends inside a command (no ";" after its last one, or a text left open) is that
// file's error at its last line, reported when the file is compiled, after its other errors; the
// other files are compiled and their errors counted too, the script object is not written and
// the packs are.
TEST_F(Project, AFileEndingInsideACommandIsItsOwnErrorAndTheOthersAreCompiled) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"layer 1;\ntext b",
         "2 行目 読み込み中にファイルの終端が見つかりました\nコマンドの最後に;がないか、"
         "endコマンドがない可能性があります\n; もしくは文字列終端(\", ')がない可能性があります\n"},
        {"layer 1;\ntext \"b;\n",
         "3 行目 読み込み中にファイルの終端が見つかりました\nコマンドの最後に;がないか、"},
    };
    for (const auto& c : cases) {
        Write("main.txt", "create_window;\nlayer 2;\nend;\n");
        Write("other.txt", c.text);
        Write("zz.txt", "layer 3;\n");
        Write("a.png", "x");
        Run({});
        const std::string count_error = " 行目 コマンドパラメータの指定数が間違っています\n";
        const std::string errors[] = {
            Full("main.txt") + " 2" + count_error,
            Full("other.txt") + " 1" + count_error,
            Full("other.txt") + " " + c.error,
            Full("zz.txt") + " 1" + count_error,
        };
        size_t at = 0;
        for (const std::string& e : errors) {
            const size_t found = out_.find("エラー : " + e, at);
            EXPECT_NE(found, std::string::npos) << c.text << "\n" << e << "\n" << out_;
            if (found != std::string::npos) at = found;
        }
        EXPECT_EQ(out_.find("ファイル検索に失敗"), std::string::npos) << out_;
        EXPECT_NE(out_.find("結果 : 失敗 / エラー 4件"), std::string::npos) << out_;
        EXPECT_FALSE(Exists("script.qvo"));
        EXPECT_TRUE(Exists("image.qvo"));
    }
}

// A picture, sound or movie that a script names as a constant and that no pack takes in (by the
// extension lists as the options leave them, compared exactly) is warned of once for each name,
// with the option that would pack it; an ogg left out is told that QuorvelR cannot play it at
// all. Names the packs take in, layer names, names of no media kind and names made at run time
// are let be.
TEST_F(Project, MediaTheConverterDoesNotPackAreWarnedOfOnceEach) {
    const std::string kReadAside =
        " に入りません。QuorvelR は実行するフォルダから同じ名前で読みます (";
    struct Case {
        std::vector<std::string> args;
        const char* lines;
        std::vector<std::string> warnings;  // in order; none other
    } const cases[] = {
        {{},
         "layer \"a\", 1, \"pict\\a.tga\";\nlayer \"b\", 2, \"pict\\a.tga\";\n"
         "layer \"c\", 3, \"pict\\b.png\";\nlayer \"d\", 4, \"pict\\C.PNG\";\n"
         "layer \"e\", 5, 10, 10;\nlayer_alpha_mask \"c\", \"mask.dds\";\n"
         "animation \"n\", \"strip.jpeg\", 5, 100, 50, 20, 10, 0, 0, 0, 20, 0, 34, 40, 0, 17;\n"
         "animation \"o\", \"c\", 100, 50, 20, 10, 0, 0, 0, 20, 0, 34;\n"
         "screen_mapping \"rule.tga\", 100;\nlayer \"f\", 6, \"pict\\old.gif\";\n"
         "string p\np = \"pict\\z.tga\"\nlayer \"g\", 7, p;\n",
         {"画像 \"pict\\a.tga\" は image.qvo" + kReadAside + "-ie に \"tga\" を加えると入ります)\n",
          "画像 \"pict\\C.PNG\" は image.qvo" + kReadAside + "-ie に \"PNG\" を加えると入ります)\n",
          "画像 \"mask.dds\" は image.qvo" + kReadAside + "-ie に \"dds\" を加えると入ります)\n",
          "画像 \"strip.jpeg\" は image.qvo" + kReadAside + "-ie に \"jpeg\" を加えると入ります)\n",
          "画像 \"rule.tga\" は image.qvo" + kReadAside + "-ie に \"tga\" を加えると入ります)\n"}},
        {{"-ie", "bmp", "tga", "-ae", "wav", "-mo", "films.qvo", "-me", "avi"},
         "layer \"a\", 1, \"pict\\a.tga\";\nsound \"s\", \"bgm.ogg\";\nsound \"t\", \"se.wav\";\n"
         "sound_load \"t\", \"se.mp3\";\ntext \"hi\", 10, 20, \"voice.ogg\";\n"
         "movie \"m\", \"op.mpg\";\nmovie \"n\", \"op.avi\";\n",
         {"サウンド \"bgm.ogg\" は audio.qvo に入りません。QuorvelR は ogg "
          "をパックからしか再生できません (-ae に \"ogg\" を加えると入ります)\n",
          "サウンド \"se.mp3\" は audio.qvo" + kReadAside + "-ae に \"mp3\" を加えると入ります)\n",
          "サウンド \"voice.ogg\" は audio.qvo に入りません。QuorvelR は ogg "
          "をパックからしか再生できません (-ae に \"ogg\" を加えると入ります)\n",
          "ムービー \"op.mpg\" は films.qvo" + kReadAside +
              "-me に \"mpg\" を加えると入ります)\n"}},
        {{}, "sound \"s\", \"bgm.ogg\";\nmovie \"m\", \"op.wmv\";\ntext \"hi\", \"v.wav\";\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        Write("main.txt", std::string("create_window;\n") + c.lines + "end;\n");
        Run(c.args);
        EXPECT_NE(out_.find("\n結果 : 成功 / エラー 0件 / 警告 " +
                            std::to_string(c.warnings.size()) + "件\n"),
                  std::string::npos)
            << out_;
        size_t at = 0;
        for (const std::string& w : c.warnings) {
            const size_t found = out_.find(" 行目 " + w, at);
            ASSERT_NE(found, std::string::npos) << w << "\n" << out_;
            at = found + 1;
        }
    }
}

}  // namespace
}  // namespace conv
