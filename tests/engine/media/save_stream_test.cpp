// The save stream of the script core and the save commands: a script saved at top level and
// inside a function call read back field by field, the save flags, check_file, and saves that
// cannot be written or are cut off, which must leave the previous save as it was; loads of
// counts no file can hold, and global loads of missing and broken files.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/media/save_load.h"
#include "engine/script/command.h"
#include "engine/script/key_group.h"
#include "engine/script/system.h"
#include "fuzz/memory_file.h"
#include "shared/encryption_file.h"
#include "shared/path_resolver.h"
#include "tests/engine/script/script_run_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Reads the fields of a logical stream in order; a read past the end marks the reader bad.
class Fields {
  public:
    explicit Fields(std::string data) : data_(std::move(data)) {}
    uint8_t C() { return static_cast<uint8_t>(Take(1)[0]); }
    int32_t I() { return Get<int32_t>(); }
    float F() { return Get<float>(); }
    double D() { return Get<double>(); }
    std::string S() {
        int32_t n = I();
        return n > 0 ? Take(static_cast<size_t>(n)) : std::string();
    }
    // Passes the fields of a binary format string ("%i%c%f%d").
    void Skip(const char* format) {
        for (const char* f = format; *f; ++f) {
            if (*f != '%') continue;
            char letter = *++f;
            Take(letter == 'c' ? 1 : letter == 'd' ? 8 : 4);
        }
    }
    void SkipFont() {
        S();
        Skip("%i%c%i");
    }
    void SkipKeySet() {
        int32_t n = I();
        for (int32_t k = 0; k < n && ok_; ++k) Skip("%i%c");
    }
    bool ok() const { return ok_; }
    bool AtEnd() const { return ok_ && pos_ == data_.size(); }

  private:
    template <typename T>
    T Get() {
        T value{};
        std::string bytes = Take(sizeof(T));
        if (bytes.size() == sizeof(T)) std::memcpy(&value, bytes.data(), sizeof(T));
        return value;
    }
    std::string Take(size_t n) {
        if (!ok_ || data_.size() - pos_ < n) {
            ok_ = false;
            return std::string(n, '\0');
        }
        pos_ += n;
        return data_.substr(pos_ - n, n);
    }
    std::string data_;
    size_t pos_ = 0;
    bool ok_ = true;
};

class SaveStream : public ScriptRun {
  protected:
    void SetUp() override {
        ScriptRun::SetUp();
        dir_ = MakeTempFolder("qv_save_");
        ASSERT_FALSE(dir_.empty());
        std::string engine;
        ASSERT_TRUE(QVPath::ToEnginePath(dir_, &engine));
        QVSystem::State().savePath = engine + "\\";
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(dir_, ec);
        ScriptRun::TearDown();
    }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    // The logical stream of a save file.
    std::string Stream(const std::string& name) const {
        std::string data;
        EXPECT_TRUE(EncryptionFile::Unscramble(ReadFile(Path(name)), &data)) << name;
        return data;
    }

    std::string dir_;
};

// The stream of a script-core state with no pictures or widgets, read to its end: the
// sections of the widgets are their empty forms.
struct CoreFields {
    uint32_t mask = 0;
    std::string script;
    std::vector<uint32_t> blocks, loops;
    struct Frame {
        std::vector<uint32_t> blocks;
        std::string script;
        int32_t line = 0;
    };
    std::vector<Frame> frames;
    std::vector<std::pair<std::string, double>> numbers;  // plain number variables
    std::vector<int32_t> localCounts;
    std::vector<uint8_t> callKinds;
    std::vector<std::string> events;
    bool atEnd = false;
};

void SkipEmptyWidgets(Fields& f) {
    EXPECT_EQ(f.I(), 0);  // layers
    EXPECT_EQ(f.I(), 0);  // layer history
    f.Skip("%i%i");       // layer switches
    EXPECT_EQ(f.I(), 0);  // animations
    f.Skip("%c%i");       // mouse pointer
    EXPECT_EQ(f.I(), 0);  // key groups
    f.Skip("%c");         // input flags
    f.Skip("%c");         // key wait
    f.SkipKeySet();
    EXPECT_EQ(f.I(), 0);  // buttons
    EXPECT_EQ(f.I(), 0);  // button groups
    EXPECT_EQ(f.I(), 0);  // bars
}

CoreFields ReadCore(const std::string& stream) {
    CoreFields out;
    Fields f(stream);
    EXPECT_EQ(f.I(), 1);  // one loaded script
    EXPECT_EQ(f.S(), "t");
    f.I();
    f.Skip("%i%c%c%c%i%i%c%i");
    out.mask = static_cast<uint32_t>(f.I());
    out.script = f.S();
    f.S();  // title
    SkipEmptyWidgets(f);
    EXPECT_EQ(f.I(), 0);  // command aliases
    EXPECT_EQ(f.I(), 0);  // wait frames
    for (int32_t n = f.I(); n > 0 && f.ok(); --n) out.blocks.push_back(f.I());
    EXPECT_EQ(f.C(), 0);  // no label search
    for (int32_t n = f.I(); n > 0 && f.ok(); --n) out.loops.push_back(f.I());
    for (int32_t n = f.I(); n > 0 && f.ok(); --n) {
        CoreFields::Frame frame;
        for (int32_t b = f.I(); b > 0 && f.ok(); --b) frame.blocks.push_back(f.I());
        frame.script = f.S();
        frame.line = f.I();
        EXPECT_EQ(f.C(), 0);
        out.frames.push_back(frame);
    }
    EXPECT_EQ(f.S(), "");  // no function sought
    EXPECT_EQ(f.I(), 0);   // sounds
    f.SkipFont();          // default text style
    f.SkipFont();
    f.Skip("%c%c%f%c%i%f%f%i%f%f%i%i%i%f%f%f%i%i%f%i%f%f%c");
    EXPECT_EQ(f.I(), 0);  // texts
    for (int slot = 0; slot < 2; ++slot) {
        EXPECT_EQ(f.C(), 0);
        f.Skip("%c%i%f%f%d%d%i%i");
    }
    f.Skip("%c%i");       // text log switch and maximum
    EXPECT_EQ(f.I(), 0);  // text log entries
    for (int32_t n = f.I(); n > 0 && f.ok(); --n) {
        std::string name = f.S();
        uint8_t number = f.C();
        int32_t d = f.I();
        std::vector<int32_t> chain;
        for (int32_t k = 0; k < d && f.ok(); ++k) chain.push_back(f.I());
        int64_t values = 1;
        for (int32_t c : chain)
            if (c > 0) values *= c;
        for (int64_t k = 0; k < values && f.ok(); ++k) {
            if (!number) {
                f.S();
                continue;
            }
            double v = f.D();
            if (d == 1) out.numbers.emplace_back(name, v);
        }
    }
    for (int32_t levels = f.I(); levels > 0 && f.ok(); --levels) {
        int32_t count = f.I();
        out.localCounts.push_back(count);
        for (int32_t k = 0; k < count && f.ok(); ++k) {
            f.S();
            f.C();
            EXPECT_EQ(f.I(), 1);
            EXPECT_EQ(f.I(), 0);
            f.D();
        }
    }
    for (int motions = 0; motions < 2; ++motions) EXPECT_EQ(f.I(), 0);
    EXPECT_EQ(f.I(), 0);  // select layouts
    for (int keys = 0; keys < 3; ++keys) f.SkipKeySet();
    f.S();
    f.Skip("%f%f%i%i%c%c%f%f%f%f%i%f%f%i%i%i%i%i");
    f.S();
    f.Skip("%i%i%c%i%f%f");
    EXPECT_EQ(f.C(), 0);  // selected image
    EXPECT_EQ(f.C(), 0);  // not-selected image
    EXPECT_EQ(f.C(), 0);  // no running list
    for (int32_t n = f.I(); n > 0 && f.ok(); --n) {
        f.S();
        f.S();
    }
    for (int32_t n = f.I(); n > 0 && f.ok(); --n) out.callKinds.push_back(f.C());
    for (int32_t n = f.I(); n > 0 && f.ok(); --n)
        for (int32_t k = f.I(); k > 0 && f.ok(); --k) {
            f.Skip("%c%d");
            f.S();
            f.S();
        }
    EXPECT_EQ(f.I(), 0);  // movies
    for (int32_t n = f.I(); n > 0 && f.ok(); --n) {
        out.events.push_back(f.S());
        f.Skip("%i%i%c");
        f.S();
    }
    f.Skip("%i%i%c");
    EXPECT_EQ(f.I(), 0);  // menu bars
    EXPECT_EQ(f.I(), 0);  // accelerators
    EXPECT_EQ(f.I(), 0);  // tool hints
    out.atEnd = f.AtEnd();
    return out;
}

// A save inside a call that runs inside a loop: the caller's loop position, the call frame with
// its block stack, the local table and the call kind are in the stream; saved twice, the logical
// bytes are the same.
TEST_F(SaveStream, TopLevelAndInsideACallInALoop) {
    EXPECT_EQ(RunAll("value i, n\nvalue a@3@2\nstring s\ns = \"abc\"\nn = 4\ntime_event \"ev\"\n"
                     "loop i < 1\ni = i + 1\nfunction_call \"f\", 5\nloop_end\n"
                     "save \"top.dat\"\nend\n"
                     "function f\nlocal_value x\nfunction_valparam 1, x\n"
                     "save \"in.dat\"\nsave \"in2.dat\"\nfunction_end\n"),
              kCmdEnd)
        << Log();
    // The two saves stand on consecutive lines: only the script's read position differs.
    std::string in = Stream("in.dat"), in2 = Stream("in2.dat");
    ASSERT_GT(in.size(), 13u);
    ASSERT_EQ(in2.size(), in.size());
    in2.replace(9, 4, in.substr(9, 4));
    EXPECT_EQ(in, in2);
    EXPECT_EQ(ReadFile(Path("in.dat")).size(), in.size() + 2);

    CoreFields call = ReadCore(in);
    EXPECT_TRUE(call.atEnd);
    EXPECT_EQ(call.script, "t");
    ASSERT_EQ(call.loops.size(), 1u) << "the caller's loop position is lost";
    EXPECT_LT(call.loops[0], static_cast<uint32_t>(call.frames.at(0).line));  // the loop line
    ASSERT_EQ(call.frames.size(), 1u);
    EXPECT_EQ(call.frames[0].script, "t");
    EXPECT_EQ(call.frames[0].blocks.size(), 1u);
    EXPECT_TRUE(call.frames[0].blocks[0] & kBlockLoop);
    EXPECT_EQ(call.localCounts, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(call.callKinds.size(), 1u);
    EXPECT_EQ(call.events, std::vector<std::string>{"ev"});
    EXPECT_EQ(call.numbers, (std::vector<std::pair<std::string, double>>{{"i", 1}, {"n", 4}}));

    CoreFields top = ReadCore(Stream("top.dat"));
    EXPECT_TRUE(top.atEnd);
    EXPECT_TRUE(top.loops.empty());
    EXPECT_TRUE(top.frames.empty());
    EXPECT_EQ(top.localCounts, std::vector<int32_t>{0});
    EXPECT_TRUE(top.callKinds.empty());
}

// Variable records: a 3 x 2 array writes the chain 3, 2, 0 and six values row by row; a text
// variable its text.
TEST_F(SaveStream, VariableRecordsOfArraysAndTexts) {
    EXPECT_EQ(
        RunAll("global_value a@3@2\nglobal_string t\nt = \"x\"\nsave_global \"g.dat\"\nend\n"),
        kCmdEnd)
        << Log();
    Fields f(Stream("g.dat"));
    EXPECT_EQ(f.I(), 2);
    EXPECT_EQ(f.S(), "a");
    EXPECT_EQ(f.C(), 1);
    EXPECT_EQ(f.I(), 3);
    EXPECT_EQ(f.I(), 3);
    EXPECT_EQ(f.I(), 2);
    EXPECT_EQ(f.I(), 0);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(f.D(), 0.0);
    EXPECT_EQ(f.S(), "t");
    EXPECT_EQ(f.C(), 0);
    EXPECT_EQ(f.I(), 1);
    EXPECT_EQ(f.I(), 0);
    EXPECT_EQ(f.S(), "x");
    EXPECT_TRUE(f.AtEnd());
}

TEST_F(SaveStream, GlobalSaveWithoutGlobalsIsOneCountOfZero) {
    EXPECT_EQ(RunAll("save_global \"g.dat\"\nend\n"), kCmdEnd) << Log();
    EXPECT_EQ(Stream("g.dat"), std::string(4, '\0'));
}

// Each save flag starts off, is set and cleared by its commands, and reaches its bit of the
// system mask; so does running the commands back to back.
TEST_F(SaveStream, SaveFlags) {
    const struct {
        const char* set;
        const char* clear;
        uint32_t bit;
    } cases[] = {
        {"save_window_position", "not_save_window_position", 0x40},
        {"save_window_mode", "not_save_window_mode", 0x80},
        {"save_window_show", "not_save_window_show", 0x1},
        {"save_sound_position", "not_save_sound_position", 0x200},
        {"save_movie_position", "not_save_movie_position", 0x800},
        {"stop_command_execute", "start_command_execute", 0x10},
    };
    EXPECT_EQ(RunAll("save \"start.dat\"\nend\n"), kCmdEnd) << Log();
    uint32_t start = ReadCore(Stream("start.dat")).mask;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        EXPECT_EQ(start & c.bit, 0u);
        std::string script =
            std::string(c.set) + "\nsave \"on.dat\"\n" + c.clear + "\nsave \"off.dat\"\nend\n";
        EXPECT_EQ(RunAll(script), kCmdEnd) << Log();
        EXPECT_EQ(ReadCore(Stream("on.dat")).mask, start | c.bit);
        EXPECT_EQ(ReadCore(Stream("off.dat")).mask, start);
    }
}

// The start of the run after a reset keeps what the save commands chose.
TEST_F(SaveStream, ResetKeepsTheSaveFlags) {
    auto& s = QVSystem::State();
    for (bool& flag : s.saveFlags) flag = true;
    s.saveFlags[kSaveWindowMode] = false;
    s.resetFlag = true;
    s.systemLog = false;
    QVSystem::Init();
    EXPECT_EQ(std::vector<bool>(std::begin(s.saveFlags), std::end(s.saveFlags)),
              (std::vector<bool>{true, false, true, true, true}));
    QVDebugLog::Open();
}

// check_file asks only whether the name exists under the save path.
TEST_F(SaveStream, CheckFile) {
    std::ofstream(Path("present.dat")) << "x";
    std::ofstream(Path("locked.dat")) << "x";
    chmod(Path("locked.dat").c_str(), 0);
    const struct {
        const char* name;
        double number;
        const char* text;
    } cases[] = {
        {"present.dat", 1, "exist"},
        {"locked.dat", 1, "exist"},
        {"missing.dat", 0, "absent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QVVariable::ReleaseNormalAll(false);
        std::string script = std::string("value v\nstring s\ncheck_file \"") + c.name +
                             "\", v\ncheck_file \"" + c.name + "\", s\nend\n";
        EXPECT_EQ(RunAll(script), kCmdEnd) << Log();
        EXPECT_EQ(Number("v"), c.number);
        EXPECT_EQ(Text("s"), c.text);
    }
    QVVariable::ReleaseNormalAll(false);
    EXPECT_EQ(RunAll("value v\ncheck_file \"present.dat\", w\n"), kCmdError);
}

// Without a current script the save fails after section 1 and nothing reaches the disk.
TEST_F(SaveStream, NoCurrentScriptFailsAndWritesNothing) {
    Load("end\n");
    QVScriptList::SetCurrent(nullptr);
    std::string path = QVSystem::State().savePath + "x.dat";
    EXPECT_FALSE(QVSaveLoad::Save(path));
    EXPECT_TRUE(Logged("QVSaveLoad::Save(2-2) 実行中スクリプトが無効\n"));
    EXPECT_TRUE(Logged("QVSaveLoad::Save(4) ファイルへの書き出しに失敗\n"));
    EXPECT_FALSE(std::filesystem::exists(Path("x.dat")));
}

// Saves that cannot be written fail with the close's messages and leave what the path held.
TEST_F(SaveStream, UnwritableSaveKeepsThePreviousOne) {
    EXPECT_EQ(RunAll("save \"slot.dat\"\nend\n"), kCmdEnd) << Log();
    const std::string before = ReadFile(Path("slot.dat"));
    ASSERT_FALSE(before.empty());
    std::filesystem::create_directory(Path("folder.dat"));
    const struct {
        const char* what;
        const char* name;
        bool sizeLimit;
        const char* cause;  // the line under the close's message
    } cases[] = {
        {"a folder in the file's place", "folder.dat", false, "同じ名前のフォルダがあります"},
        {"a missing folder", "none\\slot.dat", false, "書き込み先のフォルダがありません"},
        {"a full disk", "slot.dat", true, "ファイルの大きさの上限を超えました"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QVDebugLog::Close(false);
        QVDebugLog::Open();
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
        if (c.sizeLimit) {
            rlimit small = old;
            small.rlim_cur = 16;
            setrlimit(RLIMIT_FSIZE, &small);
        }
        QVVariable::ReleaseNormalAll(false);
        QVCommandId r = RunAll(std::string("value v\nv = 1\nsave \"") + c.name + "\"\nend\n");
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, oldHandler);
        EXPECT_EQ(r, kCmdError);
        EXPECT_TRUE(Logged("QVFile::EncryptionFileClose(4) ファイルへの書き込みに失敗\n原因 : " +
                           std::string(c.cause) + "\n"));
        EXPECT_TRUE(Logged("QVSaveLoad::Save(6) ファイルクローズに失敗\n"));
        EXPECT_TRUE(Logged(Error(3, "save コマンドの実行に失敗しました\n")));
        EXPECT_EQ(ReadFile(Path("slot.dat")), before);
        EXPECT_TRUE(std::filesystem::is_directory(Path("folder.dat")));
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
        std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "slot.dat" || name == "folder.dat") << name << " left behind";
    }
}

// A save whose process dies while the file is written, at cut points from the first byte to
// the last: the previous save is still there, byte for byte.
TEST_F(SaveStream, InterruptedWriteKeepsThePreviousSave) {
    EXPECT_EQ(RunAll("value a@50\nsave \"slot.dat\"\nend\n"), kCmdEnd) << Log();
    const std::string before = ReadFile(Path("slot.dat"));
    Load("value b@60\nend\n");
    ASSERT_EQ(QVCommand::ReadCommand(), kCmdDone);
    std::string path = QVSystem::State().savePath + "slot.dat";
    ASSERT_TRUE(QVSaveLoad::Save(QVSystem::State().savePath + "probe.dat")) << Log();
    const size_t size = ReadFile(Path("probe.dat")).size();
    for (size_t cut : {size_t{0}, size_t{1}, size_t{33}, size_t{34}, size / 2, size - 1}) {
        SCOPED_TRACE(cut);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            rlimit limit{static_cast<rlim_t>(cut), static_cast<rlim_t>(cut)};
            signal(SIGXFSZ, SIG_DFL);
            setrlimit(RLIMIT_FSIZE, &limit);
            QVSaveLoad::Save(path);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
        EXPECT_EQ(ReadFile(Path("slot.dat")), before);
    }
    EXPECT_TRUE(QVSaveLoad::Save(path)) << Log();
    EXPECT_EQ(ReadFile(Path("slot.dat")).size(), size);
}

TEST_F(SaveStream, CountErrors) {
    for (const char* line : {"save\n", "save \"a\", \"b\"\n", "save_global\n",
                             "save_window_show 1\n", "check_file \"a\"\n"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(RunAll(line), kCmdError);
        EXPECT_TRUE(Logged("コマンドパラメータの指定数が間違っています\n"));
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

}  // namespace

// The bytes of a little-endian 32-bit field.
std::string Int32(uint32_t v) {
    std::string s(4, '\0');
    std::memcpy(s.data(), &v, 4);
    return s;
}

// A section reader with a fresh index of the objects a load has made.
template <bool (*read)(QVFile&, QVSaveLoad::LoadIndex&)>
bool WithIndex(QVFile& file) {
    QVSaveLoad::LoadIndex index;
    return read(file, index);
}
template <bool (*read)(QVFile&, const QVSaveLoad::LoadIndex&)>
bool WithIndex(QVFile& file) {
    return read(file, QVSaveLoad::LoadIndex{});
}

// A count field of 2^31 (negative as a signed field) or of 2^31 - 1 (more entries than the
// bytes left could hold) fails where it is read, with that field's message: no loop runs over
// it and nothing is made for its entries.
TEST_F(SaveStream, ACountOfTwoToTheThirtyFirstFailsAtOnce) {
    Load("end\n");
    using Reader = bool (*)(QVFile&);
    const struct {
        const char* field;
        std::string before;  // the fields ahead of the count
        Reader read;
        const char* message;
    } cases[] = {
        {"scripts", "", QVSaveLoad::LoadScripts, "QVSaveLoad::Load(1-2) スクリプト数"},
        {"layers", "", WithIndex<QVSaveLoad::LoadLayers>, "QVSaveLoad::Load(3-1-2) レイヤー数"},
        {"layer history", Int32(0), WithIndex<QVSaveLoad::LoadLayers>,
         "QVSaveLoad::Load(3-3-2) レイヤーヒストリ数"},
        {"animations", "", WithIndex<QVSaveLoad::LoadAnimations>,
         "QVSaveLoad::Load(4-2) アニメーション数"},
        {"key groups", "", WithIndex<QVSaveLoad::LoadKeyGroups>,
         "QVSaveLoad::Load(5-2) キーグループ数"},
        {"a key set", "",
         [](QVFile& f) {
             QVSaveLoad::LoadIndex i;
             QVKeySet keys;
             return QVSaveLoad::LoadQVKeyGroupSet(f, i, keys);
         },
         "QVSaveLoad::LoadQVKeyGroupSet(2) キーグループリスト数"},
        {"buttons", "", WithIndex<QVSaveLoad::LoadButtons>, "QVSaveLoad::Load(7-2) ボタン数"},
        {"button groups", Int32(0), WithIndex<QVSaveLoad::LoadButtons>,
         "QVSaveLoad::Load(7-22) ボタングループ数"},
        {"bars", "", WithIndex<QVSaveLoad::LoadBars>, "QVSaveLoad::Load(8-2) バー数"},
        {"command aliases", "", QVSaveLoad::LoadCommandAliases, "QVSaveLoad::Load(9-1) コマンド数"},
        {"blocks", Int32(0), QVSaveLoad::LoadExecution, "QVSaveLoad::Load(10-3) スキップフラグ数"},
        {"loop stack", Int32(0) + Int32(0) + '\0', QVSaveLoad::LoadExecution,
         "QVSaveLoad::Load(10-7) ループスタック数"},
        {"call frames", Int32(0) + Int32(0) + '\0' + Int32(0), QVSaveLoad::LoadExecution,
         "QVSaveLoad::Load(10-10) 関数スタック数"},
        {"sounds", "", QVSaveLoad::LoadSounds, "QVSaveLoad::Load(11-2) サウンド数"},
        {"text log", std::string(1, '\1') + Int32(10), QVSaveLoad::LoadTextLog,
         "QVSaveLoad::Load(13-4) テキストログ数"},
        {"variables", "", [](QVFile& f) { return QVSaveLoad::LoadVariable(f, true); },
         "QVSaveLoad::LoadVariable(2) 変数数"},
        {"an array's size", Int32(1) + Int32(1) + "a" + '\1' + Int32(2),
         [](QVFile& f) { return QVSaveLoad::LoadVariable(f, true); },
         "QVSaveLoad::LoadVariableData(8) 次元数"},
        {"local levels", "", QVSaveLoad::LoadLocalVariable,
         "QVSaveLoad::LoadLocalVariable(2) ネスト数"},
        {"declared functions", "", QVSaveLoad::LoadFunctions,
         "QVSaveLoad::Load(16-1) 関数マップ数"},
        {"movies", "", QVSaveLoad::LoadMovies, "QVSaveLoad::Load(17-2) ムービー数"},
        {"time events", "", QVSaveLoad::LoadTimeEvents, "QVSaveLoad::Load(20-2) イベント数"},
        {"menu bars", Int32(0) + Int32(0) + '\0', QVSaveLoad::LoadMenus,
         "QVSaveLoad::Load(21-4) メニューバー数"},
        {"tool hints", "", QVSaveLoad::LoadToolHints, "QVSaveLoad::Load(22-2) ツールヒント数"},
        {"a string's length", "",
         [](QVFile& f) {
             std::string s;
             return QVSaveLoad::LoadString(f, s);
         },
         "QVSaveLoad::LoadString(4) 文字列の取得に失敗"},
    };
    for (const auto& c : cases)
        for (uint32_t count : {0x80000000u, 0x7FFFFFFFu}) {
            SCOPED_TRACE(std::string(c.field) + " " + std::to_string(count));
            QVDebugLog::Close(false);
            QVDebugLog::Open();
            MemoryFile file;
            // A few entries' worth of bytes follow: the count, not the data, must stop the read.
            file.Load(c.before + Int32(count) + std::string(256, '\1'), kFileRead | kFileBinary);
            EXPECT_FALSE(c.read(file));
            const std::string log = Log();
            const size_t first = log.find("QVSaveLoad::");
            ASSERT_NE(first, std::string::npos) << log;
            EXPECT_EQ(log.compare(first, std::strlen(c.message), c.message), 0)
                << "the first failure is not the count's:\n"
                << log;
        }
}

// load_global: a missing file reports its name and leaves the globals as they were; a file cut
// inside its records keeps the globals read before the cut and none of the older ones.
TEST_F(SaveStream, LoadGlobalOfAMissingAndOfABrokenFile) {
    EXPECT_EQ(RunAll("global_value g1, g2\ng1 = 1\ng2 = 2\nsave_global \"g.dat\"\nend\n"), kCmdEnd)
        << Log();
    const std::string plain = Stream("g.dat");
    // Cut inside the second record: the first (count, "g1", type, chain, value) is whole.
    const size_t firstRecord = 4 + 4 + 2 + 1 + 4 + 4 + 8;
    ASSERT_GT(plain.size(), firstRecord + 4);
    std::ofstream(Path("cut.dat"), std::ios::binary)
        << EncryptionFile::Scramble(plain.substr(0, firstRecord + 4));
    // Not in the scrambled layout: its key byte is 0.
    std::ofstream(Path("noise.dat"), std::ios::binary) << std::string(6, '\0');

    const struct {
        const char* what;
        const char* name;
        const char* message;  // the line that says why
        double g1;            // g1 afterwards
        bool released;        // the globals went before the file was read
    } cases[] = {
        {"missing", "none.dat", "none.dat\" 指定した名前が間違っている可能性があります", 5, false},
        {"not scrambled", "noise.dat", "QVSaveLoad::LoadGlobal(3) グローバル変数のロードに失敗", 5,
         false},
        {"cut", "cut.dat", "QVSaveLoad::LoadVariableData(2) 変数名のロードに失敗", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QVDebugLog::Close(false);
        QVDebugLog::Open();
        QVVariable::ReleaseGlobalAll(false);
        EXPECT_EQ(RunAll(std::string("global_value g1, g3\ng1 = 5\nload_global \"") + c.name +
                         "\"\nend\n"),
                  kCmdError);
        EXPECT_TRUE(Logged(c.message));
        EXPECT_TRUE(Logged(Error(3, "load_global コマンドの実行に失敗しました\n")));
        // A file that cannot be opened is reported without an internal error's line.
        if (c.name == std::string("none.dat")) {
            EXPECT_EQ(Log().find("QVSaveLoad::"), std::string::npos) << Log();
        }
        QVVariable* v = nullptr;
        EXPECT_EQ(QVVariable::Search("g3", &v), !c.released);
        EXPECT_FALSE(QVVariable::Search("g2", &v));
        EXPECT_EQ(Number("g1"), c.g1);
    }
}
